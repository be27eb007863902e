#pragma once
// What the invitation screens share: the signed-in member's id, read before
// and after each call, and their plain snackbar.
#include <optional>
#include <string>

namespace Gtk {
class Widget;
}
namespace platform {
class ProviderContainer;
}

namespace quorvane {

std::optional<std::string> inviteScreenMemberId(platform::ProviderContainer& container);
// A plain snackbar of 4 seconds on the messenger around `near`.
void showInviteSnackbar(Gtk::Widget& near, const std::string& text);

}  // namespace quorvane
