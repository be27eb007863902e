#include "app/views/shared/user/position_pill.h"

#include <gtkmm/stylecontext.h>

#include "app/models/enums/invite_faculty_title.h"
#include "app/utils/unicode_text.h"
#include "app/views/shared/user/credential_pills.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

PositionPill::PositionPill(std::optional<std::string> title) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4) {
    ensurePillStyles();
    const std::string trimmed = title ? text::trim(*title) : std::string();
    if (trimmed.empty()) {
        set_no_show_all(true);
        hide();
        return;
    }
    shown_ = true;
    leadership_ = InviteFacultyTitle::isLeadershipTitle(trimmed);
    set_name("positionPill");
    set_halign(Gtk::ALIGN_START);
    get_style_context()->add_class("position-pill");
    get_style_context()->add_class(leadership_ ? "leadership" : "plain");
    if (leadership_) {
        auto* icon = Gtk::make_managed<MIcon>("school", 14);
        icon->set_name("positionPill.leadershipIcon");
        pack_start(*icon, Gtk::PACK_SHRINK);
    }
    text_.set_text(trimmed);
    text_.set_ellipsize(Pango::ELLIPSIZE_END);
    text_.set_lines(1);
    text_.set_single_line_mode(true);
    pack_start(text_, Gtk::PACK_SHRINK);
    a11y::merge(*this, trimmed);
    show_all();
}

}  // namespace quorvane
