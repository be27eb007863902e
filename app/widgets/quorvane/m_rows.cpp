#include "app/widgets/quorvane/m_rows.h"

#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

namespace {

Gtk::Label* line(const std::string& text, const char* styleClass, int lines) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->get_style_context()->add_class(styleClass);
    l->set_xalign(0);
    l->set_line_wrap(true);
    l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    l->set_lines(lines);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    l->set_max_width_chars(1);
    return l;
}

// A fixed gap in a horizontal row.
Gtk::Widget* hgap(int px) {
    auto* g = Gtk::make_managed<Gtk::Box>();
    g->set_size_request(px, -1);
    a11y::exclude(*g);
    return g;
}

}  // namespace

MListRow::MListRow(Params p) : MTappable("QuorvaneMListRow") {
    get_style_context()->add_class("m-list-row");
    if (p.dense) get_style_context()->add_class("dense");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    row->set_margin_start(16);
    row->set_margin_end(16);
    row->set_margin_top(8);
    row->set_margin_bottom(8);
    set_size_request(-1, p.dense ? 48 : 56);
    if (p.leading) {
        p.leading->set_valign(Gtk::ALIGN_CENTER);
        row->pack_start(*p.leading, Gtk::PACK_SHRINK);
        row->pack_start(*hgap(12), Gtk::PACK_SHRINK);
    }
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* title = line(p.title, "text-title-small", 2);
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    a11y::exclude(*title);
    std::string label = p.title;
    if (p.subtitle) {
        auto* sub = line(*p.subtitle, "text-body-medium", 2);
        texts->pack_start(*sub, Gtk::PACK_SHRINK);
        a11y::exclude(*sub);
        label += ", " + *p.subtitle;
    }
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    Gtk::Widget* trailing = p.trailing;
    if (!trailing && p.showChevron) {
        auto* chevron = Gtk::make_managed<MIcon>("chevron_right", 24);
        chevron->get_style_context()->add_class("chevron");
        trailing = chevron;
        chevron_ = true;
    }
    if (trailing) {
        trailing->set_valign(Gtk::ALIGN_CENTER);
        row->pack_start(*hgap(8), Gtk::PACK_SHRINK);
        row->pack_start(*trailing, Gtk::PACK_SHRINK);
    }
    add(*row);
    row->show_all();
    a11y::setRole(*this, p.onTap ? ATK_ROLE_PUSH_BUTTON : ATK_ROLE_LIST_ITEM);
    a11y::setName(*this, label);
    a11y::setSelection(*this, true, false);  // reports itself not selected
    setOnTap(p.onTap);
}

MSectionHeader::MSectionHeader(const std::string& title, std::optional<MButton::Params> action, EdgeInsets padding)
    : Glib::ObjectBase("QuorvaneMSectionHeader"), Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
    get_style_context()->add_class("m-section-header");
    set_margin_start(static_cast<int>(padding.left));
    set_margin_top(static_cast<int>(padding.top));
    set_margin_end(static_cast<int>(padding.right));
    set_margin_bottom(static_cast<int>(padding.bottom));
    auto* label = Gtk::make_managed<Gtk::Label>(title);
    label->get_style_context()->add_class("text-title-medium");
    label->set_xalign(0);
    label->set_hexpand(true);
    a11y::setRole(*label, ATK_ROLE_HEADING);
    a11y::setName(*label, title);
    pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    if (action) {
        auto* b = Gtk::make_managed<MButton>(*action);
        b->set_valign(Gtk::ALIGN_CENTER);
        pack_start(*b, Gtk::PACK_SHRINK);
    }
    show_all_children();
}

std::string MGroupedRow::semanticLabelOf(const Params& p) {
    std::string out = p.label;
    if (p.subtitle) out += ", " + *p.subtitle;
    if (p.value) out += ", " + *p.value;
    if (p.pendingCount && *p.pendingCount > 0) out += ", " + std::to_string(*p.pendingCount) + " waiting";
    return out;
}

MGroupedRow::MGroupedRow(Params p) : MTappable("QuorvaneMGroupedRow") {
    get_style_context()->add_class("m-grouped-row");
    if (p.tone == MIconTileTone::destructive) get_style_context()->add_class("destructive");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    row->set_margin_start(16);
    row->set_margin_end(16);
    row->set_margin_top(10);
    row->set_margin_bottom(10);
    set_size_request(-1, 56);
    auto* tile = Gtk::make_managed<MIconTile>(p.icon, p.tone, 36);
    row->pack_start(*tile, Gtk::PACK_SHRINK);
    row->pack_start(*hgap(12), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* label = line(p.label, "row-label", 2);
    texts->pack_start(*label, Gtk::PACK_SHRINK);
    a11y::exclude(*label);
    if (p.subtitle) {
        auto* sub = line(*p.subtitle, "text-body-small", 2);
        texts->pack_start(*sub, Gtk::PACK_SHRINK);
        a11y::exclude(*sub);
    }
    a11y::exclude(*texts);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    if (p.trailing) {
        p.trailing->set_valign(Gtk::ALIGN_CENTER);
        row->pack_start(*hgap(8), Gtk::PACK_SHRINK);
        row->pack_start(*p.trailing, Gtk::PACK_SHRINK);
    } else {
        if (p.value) {
            auto* v = line(*p.value, "text-body-medium", 2);
            v->set_xalign(1);
            v->set_halign(Gtk::ALIGN_END);
            v->set_max_width_chars(18);  // about 140 px of body text
            row->pack_start(*hgap(8), Gtk::PACK_SHRINK);
            row->pack_start(*v, Gtk::PACK_SHRINK);
            a11y::exclude(*v);
            value_ = true;
        }
        if (p.pendingCount && *p.pendingCount > 0) {
            auto* badge = Gtk::make_managed<Gtk::Box>();
            badge->get_style_context()->add_class("count-badge");
            auto* n = Gtk::make_managed<Gtk::Label>(*p.pendingCount >= 100 ? "99+" : std::to_string(*p.pendingCount));
            badge->pack_start(*n, Gtk::PACK_EXPAND_WIDGET);
            badge->set_valign(Gtk::ALIGN_CENTER);
            badge->set_size_request(-1, 20);
            a11y::exclude(*n);
            a11y::exclude(*badge);
            row->pack_start(*hgap(8), Gtk::PACK_SHRINK);
            row->pack_start(*badge, Gtk::PACK_SHRINK);
            count_ = true;
        }
        if (p.showChevron && p.onTap) {
            auto* chevron = Gtk::make_managed<MIcon>("chevron_right_rounded", 24);
            chevron->get_style_context()->add_class("chevron");
            row->pack_start(*hgap(4), Gtk::PACK_SHRINK);
            row->pack_start(*chevron, Gtk::PACK_SHRINK);
            chevron_ = true;
        }
        a11y::exclude(*row);
    }
    add(*row);
    row->show_all();
    a11y::setRole(*this, p.onTap ? ATK_ROLE_PUSH_BUTTON : ATK_ROLE_LIST_ITEM);
    a11y::setName(*this, semanticLabelOf(p));
    setOnTap(p.onTap);
}

MGroupedSection::MGroupedSection(std::optional<std::string> title, std::vector<Gtk::Widget*> children,
                                 std::optional<std::string> footer)
    : Glib::ObjectBase("QuorvaneMGroupedSection"), Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    get_style_context()->add_class("m-grouped-section");
    if (title) {
        auto* t = Gtk::make_managed<Gtk::Label>(*title);
        t->get_style_context()->add_class("section-title");
        t->set_xalign(0);
        t->set_margin_start(4);
        t->set_margin_end(4);
        t->set_margin_bottom(8);
        a11y::setRole(*t, ATK_ROLE_HEADING);
        a11y::setName(*t, *title);
        pack_start(*t, Gtk::PACK_SHRINK);
    }
    // The group clips its rows to its rounded shape, so their hover and press
    // wash stays inside the corners.
    struct Group : MTappable {
        Group() : MTappable("QuorvaneMGroup") {}
    };
    auto* group = Gtk::make_managed<Group>();
    group->get_style_context()->add_class("group");
    group->setCornerRadius(16);
    group->setClipContent(true);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->set_margin_top(4);
    column->set_margin_bottom(4);
    for (auto* c : children) column->pack_start(*c, Gtk::PACK_SHRINK);
    group->add(*column);
    a11y::setRole(*group, ATK_ROLE_LIST);
    if (title) a11y::setName(*group, *title);
    pack_start(*group, Gtk::PACK_SHRINK);
    if (footer) {
        auto* f = Gtk::make_managed<Gtk::Label>(*footer);
        f->get_style_context()->add_class("text-body-small");
        f->set_xalign(0);
        f->set_line_wrap(true);
        f->set_max_width_chars(1);
        f->set_margin_start(4);
        f->set_margin_end(4);
        f->set_margin_top(8);
        pack_start(*f, Gtk::PACK_SHRINK);
    }
    set_halign(Gtk::ALIGN_FILL);
    show_all_children();
}

}  // namespace quorvane
