#include "app/views/invites/invite_screen_support.h"

#include "app/providers/user/user_lookups.h"
#include "platform/state/providers.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

std::optional<std::string> inviteScreenMemberId(platform::ProviderContainer& container) {
    const auto member = platform::read(container, currentUserProvider);
    return member ? member->id : std::nullopt;
}

void showInviteSnackbar(Gtk::Widget& near, const std::string& text) {
    platform::SnackbarHost* host = platform::SnackbarHost::of(near);
    if (host == nullptr) host = platform::SnackbarHost::root();
    if (host == nullptr) return;
    host->showSnackbar(platform::SnackbarOptions{.message = text, .duration = std::chrono::seconds(4)});
}

}  // namespace quorvane
