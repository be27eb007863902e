#include "app/views/shared/user/credential_pills.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <string>

#include "app/config/theme/color_scheme.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

std::string pillCss() {
    return ".credential-pill { border-radius: 14px; padding: 3px 10px; font-weight: 600; font-size: 12px; }\n"
           ".credential-pill.compact { padding: 1px 6px; font-size: 10px; }\n"
           ".credential-pill.licensed { background-color: @primary_container; color: @on_primary_container; }\n"
           ".credential-pill.team { background-color: " +
           kSeedColor.css() +
           "; color: #FFFFFF; }\n"
           ".position-pill { border-radius: 14px; padding: 3px 10px; font-weight: 700; font-size: 12px; }\n"
           ".position-pill.leadership { background-color: @primary; color: @on_primary; }\n"
           ".position-pill.plain { background-color: @primary_container; color: @on_primary_container; }\n";
}

Gtk::Box* pill(const std::string& icon, const std::string& text, const char* tone, bool compact,
               const std::string& key) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, compact ? 3 : 5);
    box->set_name(key);
    auto style = box->get_style_context();
    style->add_class("credential-pill");
    style->add_class(tone);
    if (compact) style->add_class("compact");
    box->pack_start(*Gtk::make_managed<MIcon>(icon, compact ? 12 : 16), Gtk::PACK_SHRINK);
    box->pack_start(*Gtk::make_managed<Gtk::Label>(text), Gtk::PACK_SHRINK);
    a11y::merge(*box, text);
    return box;
}

}  // namespace

void ensurePillStyles() {
    static bool done = false;
    if (done) return;
    static const std::string css = pillCss();
    done = platform::addStylesAboveTheme(css.c_str());
}

CredentialPills::CredentialPills(Params params) : params_(params) {
    ensurePillStyles();
    set_name("credentialPills");
    set_selection_mode(Gtk::SELECTION_NONE);
    set_column_spacing(6);
    set_row_spacing(4);
    set_homogeneous(false);
    set_max_children_per_line(8);
    if (empty()) {
        // Takes no space.
        set_no_show_all(true);
        hide();
        return;
    }
    if (params_.licensedDentist)
        add(*pill("verified", "Licensed Dentist", "licensed", params_.compact, "credentialPills.licensedDentist"));
    if (params_.quorvaneTeam)
        add(*pill("workspace_premium", "Quorvane team", "team", params_.compact, "credentialPills.quorvaneTeam"));
    show_all();
}

}  // namespace quorvane
