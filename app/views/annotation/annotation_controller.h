#pragma once
// The annotated image of the case photo viewer: the drawing editor's canvas
// captured as PNG at the window's scale, or none. It lives only while a
// page watches it, so leaving the viewer discards the drawing.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/async/future.h"
#include "platform/state/async_notifier_provider.h"

namespace Gtk {
class Widget;
}

namespace quorvane {

using AnnotatedImage = std::optional<std::vector<std::uint8_t>>;

class AnnotationController : public platform::AsyncNotifier<AnnotatedImage> {
public:
    platform::Future<AnnotatedImage> build() override;
    // Captures the shown canvas named kAnnotatedImageKey; nothing found or
    // captured gives none. A failure is reported and the value kept.
    platform::Future<void> annotate();
};

// The mapped widget named `name` in any window; none when there is none.
Gtk::Widget* findShownWidgetNamed(const char* name);

extern const platform::AsyncNotifierProvider<AnnotationController> annotationControllerProvider;

}  // namespace quorvane
