#include "app/views/shared/widgets/small_views.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <cmath>

#include "app/views/shared/widgets/shared_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/app_shimmer.h"
#include "app/widgets/quorvane/m_avatar.h"
#include "app/widgets/quorvane/m_badge.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "platform/router/gtk/navigator.h"

namespace quorvane {

namespace {

Gtk::Widget* bar(int width, int height, double radius = 4) {
    auto* s = Gtk::make_managed<SkeletonShape>(width < 0 ? 1 : width, height, radius);
    if (width < 0) s->set_hexpand(true);
    return s;
}

Gtk::Box* row(int spacing) { return Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, spacing); }
Gtk::Box* column(int spacing) { return Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, spacing); }

}  // namespace

PostableShimmerTile::PostableShimmerTile(bool) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    ensureSharedWidgetStyles();
    auto* card = column(16);
    card->get_style_context()->add_class("postable-shimmer-card");
    card->set_margin_start(16);
    card->set_margin_end(16);
    auto* header = row(8);
    header->pack_start(*bar(32, 32, 16), Gtk::PACK_SHRINK);
    auto* headerBar = bar(-1, 14);
    headerBar->set_valign(Gtk::ALIGN_CENTER);
    header->pack_start(*headerBar, Gtk::PACK_EXPAND_WIDGET);
    header->pack_start(*bar(24, 24, 6), Gtk::PACK_SHRINK);
    auto* title = column(6);
    title->pack_start(*bar(-1, 18), Gtk::PACK_SHRINK);
    auto* shortTitle = bar(200, 18);
    shortTitle->set_halign(Gtk::ALIGN_START);
    title->pack_start(*shortTitle, Gtk::PACK_SHRINK);
    auto* body = column(6);
    body->pack_start(*bar(-1, 14), Gtk::PACK_SHRINK);
    body->pack_start(*bar(-1, 14), Gtk::PACK_SHRINK);
    auto* shortBody = bar(150, 14);
    shortBody->set_halign(Gtk::ALIGN_START);
    body->pack_start(*shortBody, Gtk::PACK_SHRINK);
    auto* footer = row(6);
    footer->pack_start(*bar(50, 24, 8), Gtk::PACK_SHRINK);
    footer->pack_start(*bar(24, 24, 8), Gtk::PACK_SHRINK);
    footer->pack_end(*bar(24, 24, 8), Gtk::PACK_SHRINK);
    for (Gtk::Box* band : {header, title, body, footer}) card->pack_start(*band, Gtk::PACK_SHRINK);
    shimmer_ = Gtk::make_managed<AppShimmer>(card);
    pack_start(*shimmer_, Gtk::PACK_SHRINK);
    a11y::setRole(*this, ATK_ROLE_STATIC);
    a11y::setName(*this, "Loading post");
    show_all_children();
}

UserShimmerTile::UserShimmerTile() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    ensureSharedWidgetStyles();
    auto* line = row(12);
    line->get_style_context()->add_class("user-shimmer-row");
    line->set_size_request(-1, 56);
    line->pack_start(*bar(44, 44, 22), Gtk::PACK_SHRINK);
    auto* texts = column(4);
    texts->set_valign(Gtk::ALIGN_CENTER);
    texts->pack_start(*bar(-1, 16), Gtk::PACK_SHRINK);
    texts->pack_start(*bar(-1, 12), Gtk::PACK_SHRINK);
    line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* end = row(8);
    end->set_size_request(75, -1);
    auto* square = bar(30, 30, 4);
    square->set_valign(Gtk::ALIGN_CENTER);
    end->pack_start(*square, Gtk::PACK_SHRINK);
    // Keeps the room of the real row's chevron.
    auto* chevron = Gtk::make_managed<Gtk::Box>();
    chevron->set_size_request(24, 24);
    end->pack_end(*chevron, Gtk::PACK_SHRINK);
    line->pack_end(*end, Gtk::PACK_SHRINK);
    shimmer_ = Gtk::make_managed<AppShimmer>(line);
    pack_start(*shimmer_, Gtk::PACK_SHRINK);
    a11y::setRole(*this, ATK_ROLE_STATIC);
    a11y::setName(*this, "Loading member");
    show_all_children();
}

StatCard::StatCard(const std::string& label, const std::string& value, const std::string& icon, Color accent)
    : Glib::ObjectBase("QuorvaneStatCard"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    ensureSharedWidgetStyles();
    get_style_context()->add_class("stat-card");
    addWidgetCss(*this, ".stat-card { padding: 12px; border-radius: 8px; background-color: " +
                      accent.withOpacity(0.1).css() + "; border: 1px solid " + accent.withOpacity(0.3).css() + "; }");
    auto* iconView = Gtk::make_managed<MIcon>(icon, 20);
    addWidgetCss(*iconView, "* { color: " + accent.css() + "; }");
    iconView->set_margin_bottom(4);
    pack_start(*iconView, Gtk::PACK_SHRINK);
    auto* valueLabel = Gtk::make_managed<Gtk::Label>(value);
    valueLabel->get_style_context()->add_class("value");
    addWidgetCss(*valueLabel, "* { color: " + accent.css() + "; }");
    pack_start(*valueLabel, Gtk::PACK_SHRINK);
    auto* labelLabel = Gtk::make_managed<Gtk::Label>(label);
    labelLabel->get_style_context()->add_class("label");
    labelLabel->set_justify(Gtk::JUSTIFY_CENTER);
    labelLabel->set_line_wrap(true);
    pack_start(*labelLabel, Gtk::PACK_SHRINK);
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{iconView, valueLabel, labelLabel}) a11y::exclude(*w);
    a11y::setRole(*this, ATK_ROLE_STATIC);
    a11y::setName(*this, label + ": " + value);
    show_all_children();
}

AddImageBox::AddImageBox(std::function<void()> onTap, std::string accessibleName)
    : Glib::ObjectBase("QuorvaneAddImageBox"), onTap_(std::move(onTap)) {
    ensureSharedWidgetStyles();
    get_style_context()->add_class("add-image-box");
    set_relief(Gtk::RELIEF_NONE);
    set_size_request(kSide, kSide);
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_START);
    auto* plus = Gtk::make_managed<MIcon>("add", 24);
    addWidgetCss(*plus, "* { color: @outline; }");
    a11y::exclude(*plus);
    add(*plus);
    plus->show();
    a11y::setName(*this, accessibleName);
    set_tooltip_text(accessibleName);
}

bool AddImageBox::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width(), h = get_allocated_height();
    Gdk::RGBA outline;
    if (!get_style_context()->lookup_color("outline", outline)) outline.set_rgba(0.5, 0.5, 0.5, 1);
    // Dashes of 6 with gaps of 6, 2 px inside the edge.
    cr->save();
    cr->set_source_rgba(outline.get_red(), outline.get_green(), outline.get_blue(), outline.get_alpha());
    cr->set_line_width(1);
    cr->set_dash(std::vector<double>{6, 6}, 0);
    roundedRectPath(cr, 2.5, 2.5, w - 5, h - 5, 8);
    cr->stroke();
    cr->restore();
    if (has_visible_focus()) get_style_context()->render_focus(cr, 0, 0, w, h);
    propagate_draw(*get_child(), cr);
    return true;
}

void AddImageBox::on_clicked() {
    if (onTap_) onTap_();
}

EnterToSendListener::EnterToSendListener(Gtk::Widget& child)
    : Glib::ObjectBase("QuorvaneEnterToSendListener"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name(kDebugLabel);
    pack_start(child, Gtk::PACK_EXPAND_WIDGET);
    child.show();
    // Seen on the way to the child, never consumed.
    signal_key_press_event().connect(
        [this](GdkEventKey*) {
            ++keysSeen_;
            return false;
        },
        false);
}

VeskaCard::VeskaCard(Params p) : Glib::ObjectBase("QuorvaneVeskaCard"), Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
    set_margin_start(p.padding);
    set_margin_end(p.padding);
    set_margin_top(p.padding);
    set_margin_bottom(p.padding);
    auto* avatar = Gtk::make_managed<MVeskaAvatar>();
    avatar->set_size_request(p.avatarSize, p.avatarSize);
    avatar->set_valign(Gtk::ALIGN_CENTER);
    pack_start(*avatar, Gtk::PACK_SHRINK);
    auto* texts = column(0);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* nameRow = row(6);
    auto* name = Gtk::make_managed<Gtk::Label>("Veska");
    name->set_xalign(0);
    char css[120];
    std::snprintf(css, sizeof css, "* { font-size: %.1fpx; font-weight: 500; }", p.nameSize);
    addWidgetCss(*name, css);
    nameRow->pack_start(*name, Gtk::PACK_SHRINK);
    nameRow->pack_start(*Gtk::make_managed<MBadge>(MBadge::Params{.label = "AI", .tone = MBadgeTone::ai}),
                        Gtk::PACK_SHRINK);
    texts->pack_start(*nameRow, Gtk::PACK_SHRINK);
    auto* subtitle = Gtk::make_managed<Gtk::Label>("AI Dental Assistant");
    subtitle->set_xalign(0);
    std::snprintf(css, sizeof css, "* { font-size: %.1fpx; }", p.subtitleSize);
    addWidgetCss(*subtitle, css);
    subtitle->get_style_context()->add_class("dim-label");
    texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
    pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    a11y::setRole(*this, ATK_ROLE_STATIC);
    a11y::setName(*this, "Veska, AI Dental Assistant");
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{avatar, texts}) a11y::exclude(*w);
    show_all_children();
}

AppBackLeading::AppBackLeading(std::string fallback, std::string icon, std::string tooltip)
    : Glib::ObjectBase("QuorvaneAppBackLeading"), fallback_(std::move(fallback)) {
    set_name(kKey);
    set_relief(Gtk::RELIEF_NONE);
    get_style_context()->add_class("m-icon-button");
    set_valign(Gtk::ALIGN_CENTER);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 24);
    a11y::exclude(*glyph);
    add(*glyph);
    glyph->show();
    set_tooltip_text(tooltip);
    a11y::setName(*this, tooltip);
}

void AppBackLeading::on_clicked() {
    platform::Router* router = platform::routerOf(*this);
    if (!router) return;
    if (router->canPop())
        router->pop();
    else
        router->go(fallback_);
}

BottomSheetDragIndicator::BottomSheetDragIndicator() {
    ensureSharedWidgetStyles();
    get_style_context()->add_class("bottom-sheet-drag-indicator");
    set_size_request(48, 4);
    set_margin_top(8);
    set_halign(Gtk::ALIGN_CENTER);
    a11y::exclude(*this);
}

bool BottomSheetDragIndicator::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    Gdk::RGBA c;
    if (!get_style_context()->lookup_color("outline_variant", c)) c.set_rgba(0.8, 0.8, 0.8, 1);
    cr->set_source_rgba(c.get_red(), c.get_green(), c.get_blue(), c.get_alpha());
    roundedRectPath(cr, 0, 0, get_allocated_width(), get_allocated_height(), 2);
    cr->fill();
    return true;
}

BottomPadding::BottomPadding() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_size_request(-1, 16);
    a11y::exclude(*this);
}

}  // namespace quorvane
