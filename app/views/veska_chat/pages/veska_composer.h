#pragma once
// The assistant page's composer: the one place the page makes it. Today a
// plain form (a multi-line field, send and stop, the pinned case and the
// effort pill) over the conversation controller; the shared composer's
// assistant mode takes its place through this one function.
#include <functional>
#include <optional>
#include <string>

#include "platform/async/future.h"

namespace Gtk {
class Widget;
}

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// What a composer in assistant mode needs of the conversation, over the
// controller of `container`: the four calls; the answering flag is
// veskaIsProcessingProvider, the pinned case the state's pinnedCaseId and
// pinnedCaseTitle, the effort veskaEffortProvider.
struct VeskaComposerLink {
    std::function<platform::Future<void>(std::string text)> sendMessageStreaming;
    std::function<platform::Future<void>()> stopGenerating;
    std::function<void(std::string caseId, std::string caseTitle)> pinCase;
    std::function<void()> unpinCase;
};
VeskaComposerLink veskaComposerLink(platform::ProviderContainer& container);

inline constexpr const char* kVeskaComposerHint = "Ask Veska anything about dentistry…";
inline constexpr const char* kVeskaComposerBusyHint = "Veska is thinking…";

// A managed widget. `onActivity` runs after each send and whenever the text
// field gains the focus (the page scrolls to the newest message).
Gtk::Widget* createVeskaComposer(platform::ProviderContainer& container, std::function<void()> onActivity);

}  // namespace quorvane
