#include "app/views/profile/view/profile_page/profile_credential_row.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "app/views/profile/view/profile_page/profile_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

ProfileCredentialRow::ProfileCredentialRow(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), tappable_(static_cast<bool>(params.onTap)), onTap_(std::move(params.onTap)) {
    ensureProfileSectionStyles();
    set_name("profile-credential-row");
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 14);
    auto* tile = Gtk::make_managed<MIcon>(params.icon, 20);
    tile->set_size_request(40, 40);
    tile->set_valign(Gtk::ALIGN_START);
    profileAddClass(*tile, "pf-row-icon");
    line->pack_start(*tile, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->pack_start(*profileLabel(params.label, "body-small muted"), Gtk::PACK_SHRINK);
    texts->pack_start(*profileLabel(params.title, "body-large semibold"), Gtk::PACK_SHRINK);
    std::string spoken = params.label + ": " + params.title;
    if (params.subtitle && !params.subtitle->empty()) {
        texts->pack_start(*profileLabel(*params.subtitle, "body-small muted"), Gtk::PACK_SHRINK);
        spoken += ", " + *params.subtitle;
    }
    if (!params.entries.empty()) {
        auto* entries = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        entries->set_margin_top(8);
        for (Gtk::Widget* e : params.entries) entries->pack_start(*e, Gtk::PACK_SHRINK);
        texts->pack_start(*entries, Gtk::PACK_SHRINK);
    }
    line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    if (tappable_) {
        auto* chevron = Gtk::make_managed<MIcon>("chevron_right", 20);
        profileAddClass(*chevron, "pf-icon-muted");
        chevron->set_valign(Gtk::ALIGN_CENTER);
        line->pack_end(*chevron, Gtk::PACK_SHRINK);
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_relief(Gtk::RELIEF_NONE);
        profileAddClass(*button, "pf-credential-row");
        button->add(*line);
        a11y::setName(*button, spoken);
        a11y::setDescription(*button, params.hint);
        button->set_tooltip_text(params.hint);
        button->signal_clicked().connect([this] { activate(); });
        pack_start(*button, Gtk::PACK_SHRINK);
    } else {
        auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        profileAddClass(*frame, "pf-credential-row");
        frame->pack_start(*line, Gtk::PACK_SHRINK);
        pack_start(*frame, Gtk::PACK_SHRINK);
    }
}

void ProfileCredentialRow::activate() {
    if (onTap_) onTap_();
}

}  // namespace quorvane
