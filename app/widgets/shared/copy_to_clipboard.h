#pragma once
// Plain text onto the system clipboard, confirmed by reading it back; every
// "copy" action of the application goes through here.
#include <memory>
#include <string>

#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace Gtk {
class Widget;
}

namespace quorvane {

class TextClipboard {
public:
    virtual ~TextClipboard() = default;
    // True once the clipboard holds `text`.
    virtual platform::Future<bool> setText(Gtk::Widget& context, const std::string& text) = 0;
};

// The display's clipboard of `context`.
std::shared_ptr<TextClipboard> systemTextClipboard();

// The clipboard copies go to; tests put their own in its place.
extern const platform::Provider<std::shared_ptr<TextClipboard>> textClipboardProvider;

// True when the text is on the clipboard. On failure false and, unless
// `isWeb` or `context` is gone from its window, the error toast
// "Couldn't copy. Please try again.". Never fails.
platform::Future<bool> copyToClipboard(Gtk::Widget& context, std::string text, bool isWeb = false);

}  // namespace quorvane
