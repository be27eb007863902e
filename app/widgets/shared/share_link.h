#pragma once
// Hands a finished link to the member: the share sheet, else the clipboard
// ("Link copied"), else a sheet that shows the link for copying by hand.
#include <memory>
#include <string>

#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace Gtk {
class Widget;
}
namespace platform {
class ShareService;
struct ShareOrigin;
}

namespace quorvane {

// Opens the share sheet for a link; fails when it cannot be opened.
class LinkSharer {
public:
    virtual ~LinkSharer() = default;
    virtual platform::Future<void> share(Gtk::Widget& context, const std::string& link,
                                         const platform::ShareOrigin& origin) = 0;
};

// Over the desktop share dialog.
std::shared_ptr<LinkSharer> shareServiceLinkSharer(std::shared_ptr<platform::ShareService> service);

// What links are shared through; tests put their own in its place.
extern const platform::Provider<std::shared_ptr<LinkSharer>> linkSharerProvider;

// Completes once the link is shared, copied or shown. `anchor` (or else
// `context`) is where the share sheet is anchored. Never fails.
platform::Future<void> shareLinkWithFeedback(Gtk::Widget& context, std::string link, Gtk::Widget* anchor = nullptr);

// The body of the "Share link" sheet; `onDone` closes it.
Gtk::Widget* makeManualCopyLink(const std::string& link, std::function<void()> onDone);

}  // namespace quorvane
