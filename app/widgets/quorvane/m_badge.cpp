#include "app/widgets/quorvane/m_badge.h"

#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

namespace {
const char* toneClass(MBadgeTone t) {
    switch (t) {
        case MBadgeTone::neutral: return "neutral";
        case MBadgeTone::primary: return "primary";
        case MBadgeTone::success: return "success";
        case MBadgeTone::warning: return "warning";
        case MBadgeTone::error: return "error";
        case MBadgeTone::ai: return "ai";
    }
    return "neutral";
}
const char* tileClass(MIconTileTone t) {
    switch (t) {
        case MIconTileTone::accent: return "accent";
        case MIconTileTone::neutral: return "neutral";
        case MIconTileTone::destructive: return "destructive";
    }
    return "accent";
}
}  // namespace

MBadge::MBadge(Params p)
    : Glib::ObjectBase("QuorvaneMBadge"), Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4), params_(std::move(p)) {
    get_style_context()->add_class("m-badge");
    get_style_context()->add_class(toneClass(params_.tone));
    if (params_.icon) {
        auto* icon = Gtk::make_managed<MIcon>(*params_.icon, 12);
        pack_start(*icon, Gtk::PACK_SHRINK);
    }
    auto* label = Gtk::make_managed<Gtk::Label>(params_.label);
    pack_start(*label, Gtk::PACK_SHRINK);
    a11y::exclude(*label);
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_CENTER);
    show_all_children();
    a11y::setRole(*this, ATK_ROLE_STATIC);
    a11y::setName(*this, params_.semanticLabel.value_or(params_.label));
}

MBadge::Params MBadge::countParams(unsigned n) {
    Params p;
    p.label = n < 100 ? std::to_string(n) : "99+";
    p.tone = MBadgeTone::primary;
    p.semanticLabel = std::to_string(n) + " unread";
    return p;
}

MBadge* MBadge::count(unsigned n) { return Gtk::make_managed<MBadge>(countParams(n)); }

MIconTile::MIconTile(const std::string& icon, MIconTileTone tone, int size) : Glib::ObjectBase("QuorvaneMIconTile") {
    get_style_context()->add_class("m-icon-tile");
    get_style_context()->add_class(tileClass(tone));
    set_size_request(size, size);
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_CENTER);
    auto* i = Gtk::make_managed<MIcon>(icon, 20);
    i->set_halign(Gtk::ALIGN_CENTER);
    i->set_valign(Gtk::ALIGN_CENTER);
    pack_start(*i, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
    a11y::exclude(*this);  // decorative
}

SampleBadge::SampleBadge() : Glib::ObjectBase("QuorvaneSampleBadge") {
    get_style_context()->add_class("m-sample-badge");
    auto* label = Gtk::make_managed<Gtk::Label>("SAMPLE");
    pack_start(*label, Gtk::PACK_SHRINK);
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_CENTER);
    show_all_children();
    a11y::exclude(*label);
    a11y::setRole(*this, ATK_ROLE_STATIC);
    a11y::setName(*this, "SAMPLE");
}

}  // namespace quorvane
