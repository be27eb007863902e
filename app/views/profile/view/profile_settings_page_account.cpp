// The account settings the Settings page shows: privacy and password, the
// referral network's way in, the notifications group, and the theme.
#include "app/views/profile/view/profile_settings_page.h"

#include <memory>

#include "app/config/theme/theme_provider.h"
#include "app/views/main/me_hub/settings_rows.h"
#include "app/views/onboarding/about_you/about_you_home.h"
#include "app/views/profile/view/profile_settings_page_parts.h"
#include "app/views/referral_invite/invite_page.h"
#include "app/views/settings/notifications/notification_settings.h"
#include "app/widgets/quorvane/m_rows.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

const char* themeLabel(ThemeMode mode) {
    switch (mode) {
        case ThemeMode::light: return "Light";
        case ThemeMode::dark: return "Dark";
        case ThemeMode::system: break;
    }
    return "System";
}

const char* themeIcon(ThemeMode mode) {
    switch (mode) {
        case ThemeMode::light: return "light_mode";
        case ThemeMode::dark: return "dark_mode";
        case ThemeMode::system: break;
    }
    return "brightness_auto";
}

}  // namespace

Gtk::Widget* ProfileSettingsPage::buildAccountTab() {
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* account = Gtk::make_managed<MGroupedSection>(std::string("Account"),
                                                       std::vector<Gtk::Widget*>{privacySecuritySettingsRow(), changePasswordRow()});
    account->set_name("settings-section-privacy");
    col->pack_start(*account, Gtk::PACK_SHRINK);
    col->pack_start(*Gtk::make_managed<InviteColleaguesSettingsSection>(container_), Gtk::PACK_SHRINK);
    auto* notifications = Gtk::make_managed<NotificationSettingsSection>(container_);
    col->pack_start(*notifications, Gtk::PACK_SHRINK, 24);
    auto* themeSlot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* aboutYou = Gtk::make_managed<AboutYouSettingsTile>(container_);
    auto* prefs = Gtk::make_managed<MGroupedSection>(std::string("Preferences"),
                                                     std::vector<Gtk::Widget*>{themeSlot, aboutYou});
    prefs->set_name("settings-section-preferences");
    col->pack_start(*prefs, Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*themeSlot, container_, themeProvider, [this, alive, themeSlot](ThemeMode mode) {
        if (!alive) return;
        for (Gtk::Widget* c : themeSlot->get_children()) themeSlot->remove(*c);
        auto* row = Gtk::make_managed<MGroupedRow>(MGroupedRow::Params{
            .icon = themeIcon(mode), .label = "Appearance", .value = std::string(themeLabel(mode)),
            .onTap = [this] {
                profile_settings::uiEvent("ThemeSettingsPressed");
                showThemeDialog();
            },
            .tone = MIconTileTone::accent, .showChevron = true});
        row->set_name("settings-theme-row");
        themeSlot->pack_start(*row, Gtk::PACK_SHRINK);
        themeSlot->show_all();
    });
    return col;
}

void ProfileSettingsPage::showThemeDialog() {
    auto theme = platform::notifier(container_, themeProvider);
    platform::showDialog<bool>(
        *this,
        [theme](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
            box->set_name("theme-dialog");
            struct Choice {
                ThemeMode mode;
                const char* subtitle;
                const char* event;
            };
            for (Choice c : {Choice{ThemeMode::system, "Follow device settings", "SystemThemeSelected"},
                             Choice{ThemeMode::light, "Light theme", "LightThemeSelected"},
                             Choice{ThemeMode::dark, "Dark theme", "DarkThemeSelected"}}) {
                std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
                auto* row = Gtk::make_managed<MGroupedRow>(MGroupedRow::Params{
                    .icon = themeIcon(c.mode), .label = themeLabel(c.mode), .subtitle = std::string(c.subtitle),
                    .onTap = [theme, c, weak] {
                        profile_settings::uiEvent(c.event);
                        theme->setThemeWithCallback(c.mode, [weak] {
                            if (auto h = weak.lock()) h->close(true);
                        });
                    }});
                row->set_name(std::string("theme-option-") + themeLabel(c.mode));
                box->pack_start(*row, Gtk::PACK_SHRINK);
            }
            return box;
        },
        platform::DialogOptions{.title = "Choose Theme"})
        .ignore();
}

}  // namespace quorvane
