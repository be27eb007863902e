#pragma once
// Settings rows that the privacy and profile settings pages show: blocked
// members (with their number), active sessions, privacy & security, and
// the change-password page.
#include "platform/state/provider_container.h"

namespace Gtk {
class Widget;
}

namespace quorvane {

Gtk::Widget* blockedMembersRow(platform::ProviderContainer& container);
Gtk::Widget* activeSessionsRow();
Gtk::Widget* privacySecuritySettingsRow();
Gtk::Widget* changePasswordRow();

}  // namespace quorvane
