#include "app/views/main/me_hub/settings_rows.h"

#include <gtkmm/box.h>

#include "app/providers/settings/blocked_members.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/widgets/quorvane/m_rows.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

using namespace platform;

namespace {

constexpr const char* kBlockedSubtitle =
    "They cannot message you, find you, or open your profile, and you stop seeing their posts and comments.";

// A row that records `event` and pushes `location` (plain named routes of
// the settings area).
Gtk::Widget* settingsRow(const char* key, const char* icon, const char* label, const char* subtitle,
                         std::optional<std::string> value, const char* event, const char* location) {
    auto* row = Gtk::make_managed<MGroupedRow>(MGroupedRow::Params{.icon = icon,
                                                                    .label = label,
                                                                    .subtitle = std::string(subtitle),
                                                                    .value = std::move(value),
                                                                    .tone = MIconTileTone::accent,
                                                                    .showChevron = true});
    row->set_name(key);
    row->setOnTap([row, event, location] {
        SentryService::instance().captureUIEvent(event);
        if (Router* r = routerOf(*row)) r->push(location).ignore();
    });
    return row;
}

}  // namespace

Gtk::Widget* blockedMembersRow(ProviderContainer& container) {
    // The row is made again when the count arrives or changes.
    auto* holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    holder->set_name("privacy-blocked-members-holder");
    ProviderBinding::watch(*holder, container, blockedMembersProvider,
                           [holder](const AsyncValue<std::vector<BlockedMember>>& blocked) {
                               for (Gtk::Widget* child : holder->get_children()) {
                                   holder->remove(*child);
                                   delete child;
                               }
                               std::optional<std::string> value;
                               if (!blocked.hasError() && !blocked.isLoading())
                                   if (const auto* list = blocked.valueOrNull())
                                       value = list->empty() ? std::string("None") : std::to_string(list->size());
                               Gtk::Widget* row =
                                   settingsRow("privacy-blocked-members", "block", "Blocked members", kBlockedSubtitle,
                                               value, "BlockedMembersPressed", "/settings/privacy/blocked");
                               holder->pack_start(*row, Gtk::PACK_SHRINK);
                               row->show_all();
                           });
    return holder;
}

Gtk::Widget* activeSessionsRow() {
    return settingsRow("privacy-active-sessions", "devices", "Active sessions",
                       "Where you are signed in. Sign out a device you do not recognise.", std::nullopt,
                       "ActiveSessionsPressed", "/settings/privacy/sessions");
}

Gtk::Widget* privacySecuritySettingsRow() {
    return settingsRow("settings.privacySecurity", "shield_outlined", "Privacy & security",
                       "Who can see you, sign-in, connected apps, your data", std::nullopt,
                       "PrivacySecuritySettingsPressed", "/settings/privacy");
}

Gtk::Widget* changePasswordRow() {
    return settingsRow("settings.changePassword", "lock_outline", "Change password",
                       "Set a new password for your account", std::nullopt, "ChangePasswordSettingsPressed",
                       "/password");
}

}  // namespace quorvane
