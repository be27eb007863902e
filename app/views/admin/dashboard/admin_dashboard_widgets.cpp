#include "app/views/admin/dashboard/admin_dashboard_widgets.h"

#include <gtkmm/label.h>

#include "app/views/admin/dashboard/admin_console_figures.h"
#include "app/views/shared/widgets/shared_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

Gtk::Widget* adminIconTile(const std::string& icon, Color color) {
    auto* tile = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    tile->get_style_context()->add_class("admin-icon-tile");
    addWidgetCss(*tile, "* { background-color: " + color.withOpacity(0.1).css() + "; }");
    auto* glyph = Gtk::make_managed<MIcon>(icon, 22);
    addWidgetCss(*glyph, "* { color: " + color.css() + "; background-color: transparent; }");
    tile->pack_start(*glyph, Gtk::PACK_SHRINK);
    tile->set_halign(Gtk::ALIGN_START);
    tile->set_valign(Gtk::ALIGN_CENTER);
    return tile;
}

// ---------------------------------------------------------------------------

std::string AdminCountBadge::text(long long count, const std::optional<std::string>& label) {
    if (label) return std::to_string(count) + " " + *label;
    return consoleCompactNumber(count);
}

std::string AdminCountBadge::shownText() const { return text(params_.count, params_.label); }

AdminCountBadge::AdminCountBadge(Params params) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), params_(std::move(params)) {
    get_style_context()->add_class("admin-count-badge");
    auto* label = Gtk::make_managed<Gtk::Label>(shownText());
    const Color fill = params_.emphasised ? params_.color : params_.color.withOpacity(0.1);
    const Color ink = params_.emphasised ? Color(0xFFFFFFFF) : params_.color;
    addWidgetCss(*this, "* { background-color: " + fill.css() + "; }");
    addWidgetCss(*label, "* { color: " + ink.css() + "; background-color: transparent; }");
    pack_start(*label, Gtk::PACK_SHRINK);
    set_valign(Gtk::ALIGN_CENTER);
    a11y::setName(*this, shownText());
    show_all_children();
}

// ---------------------------------------------------------------------------

AdminManagementTile::AdminManagementTile(Params params)
    : params_(std::move(params)), row_(Gtk::ORIENTATION_HORIZONTAL, 12), trailingSlot_(Gtk::ORIENTATION_HORIZONTAL, 0) {
    get_style_context()->add_class("admin-management-tile");
    auto* icon = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    icon->get_style_context()->add_class("admin-tile-icon");
    icon->pack_start(*Gtk::make_managed<MIcon>(params_.icon, 22), Gtk::PACK_SHRINK);
    icon->set_valign(Gtk::ALIGN_CENTER);
    row_.pack_start(*icon, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>(params_.title);
    title->set_xalign(0);
    title->get_style_context()->add_class("admin-console-strong");
    auto* subtitle = Gtk::make_managed<Gtk::Label>(params_.subtitle);
    subtitle->set_xalign(0);
    subtitle->set_line_wrap(true);
    subtitle->get_style_context()->add_class("admin-console-muted");
    text->pack_start(*title, Gtk::PACK_SHRINK);
    text->pack_start(*subtitle, Gtk::PACK_SHRINK);
    text->set_valign(Gtk::ALIGN_CENTER);
    row_.pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    row_.pack_start(trailingSlot_, Gtk::PACK_SHRINK);
    auto* chevron = Gtk::make_managed<MIcon>("chevron_right", 22);
    chevron->get_style_context()->add_class("admin-console-muted");
    row_.pack_start(*chevron, Gtk::PACK_SHRINK);
    add(row_);
    a11y::setName(*this, params_.title + ". " + params_.subtitle);
    show_all_children();
}

void AdminManagementTile::setTrailing(Gtk::Widget* trailing) {
    for (Gtk::Widget* child : trailingSlot_.get_children()) platform::discardChild(trailingSlot_, *child);
    trailing_ = trailing;
    if (trailing) {
        trailing->set_valign(Gtk::ALIGN_CENTER);
        trailingSlot_.pack_start(*trailing, Gtk::PACK_SHRINK);
        trailingSlot_.show_all();
    }
}

void AdminManagementTile::on_clicked() {
    if (params_.onTap) params_.onTap();
}

}  // namespace quorvane
