#include "app/views/auth/widgets/auth_page_parts.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/config/auth/emailed_credential_redemption.h"
#include "app/config/root/root_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"

namespace quorvane {

Gtk::Label* authPageText(const std::string& text, bool heading) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_max_width_chars(44);
    if (heading) {
        label->get_style_context()->add_class("q-headline");
        a11y::setRole(*label, ATK_ROLE_HEADING);
    }
    return label;
}

Gtk::Button* authPageButton(const std::string& label, const std::string& name, bool filled) {
    auto* button = Gtk::make_managed<Gtk::Button>(label);
    button->set_name(name);
    button->get_style_context()->add_class("m-button");
    if (!filled) button->get_style_context()->add_class("tertiary");
    return button;
}

platform::Future<void> redeemEmailedLink(platform::ProviderContainer& container) {
    auto prefs = platform::read(container, sharedPreferencesProvider);
    if (!prefs) return platform::makeReadyFuture();
    return completeEmailedCredentialRedemption(*prefs);
}

}  // namespace quorvane
