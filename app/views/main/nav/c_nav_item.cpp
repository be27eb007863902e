#include "app/views/main/nav/c_nav_item.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stylecontext.h>

#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/main/nav/nav_model.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

namespace {

void ensureNavItemStyles() {
    installScreenStyleOnce("nav-item",
        ".nav-item { background-image: none; background-color: transparent; border: none; box-shadow: none; "
        "border-radius: 12px; padding: 0; outline-offset: -2px; -gtk-outline-radius: 10px; }\n"
        ".nav-item:hover { background-color: alpha(@primary, 0.059); }\n"
        ".nav-item.selected, .nav-item.selected:hover { background-color: alpha(@primary, 0.078); }\n"
        ".nav-item:active { background-color: alpha(@on_surface, 0.125); }\n"
        ".nav-item .m-icon { color: @on_surface_variant; }\n"
        ".nav-item:hover .m-icon, .nav-item.selected .m-icon { color: @primary; }\n"
        ".nav-item label.nav-item-label { color: @on_surface; }\n"
        ".nav-item.collapsed label.nav-item-label { font-size: 11pt; }\n"
        ".nav-item.collapsed.selected label.nav-item-label { font-weight: 500; }\n"
        ".nav-item.expanded.selected label.nav-item-label { font-weight: 600; }\n"
        ".nav-badge { background-color: @error; color: @on_error; border-radius: 8px; padding: 0 4px; "
        "min-width: 8px; font-size: 10pt; font-weight: 600; }\n");
}

}  // namespace

CNavItem::CNavItem(Params params) : params_(std::move(params)) {
    ensureNavItemStyles();
    if (params_.key) set_name(*params_.key);
    set_halign(Gtk::ALIGN_START);
    auto ctx = button_.get_style_context();
    ctx->add_class("nav-item");
    ctx->add_class(params_.collapsed ? "collapsed" : "expanded");
    if (params_.selected) ctx->add_class("selected");
    button_.set_relief(Gtk::RELIEF_NONE);
    button_.set_focus_on_click(false);
    const bool collapsed = params_.collapsed;
    button_.set_size_request(collapsed ? 72 : 200, collapsed ? 44 : 40);

    glyph_ = Gtk::make_managed<MIcon>(params_.selected ? params_.selectedIcon : params_.icon, collapsed ? 18 : 20);
    glyphOverlay_ = Gtk::make_managed<Gtk::Overlay>();
    glyphOverlay_->add(*glyph_);
    auto* label = Gtk::make_managed<Gtk::Label>(params_.label);
    label->get_style_context()->add_class("nav-item-label");
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label->set_lines(2);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    auto* content = Gtk::make_managed<Gtk::Box>(collapsed ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL,
                                                collapsed ? 2 : 10);
    if (collapsed) {
        label->set_justify(Gtk::JUSTIFY_CENTER);
        label->set_max_width_chars(9);
        glyphOverlay_->set_halign(Gtk::ALIGN_CENTER);
        content->set_valign(Gtk::ALIGN_CENTER);
        content->set_margin_top(4);
        content->set_margin_bottom(4);
    } else {
        label->set_xalign(0);
        content->set_margin_start(12);
        content->set_margin_end(12);
    }
    content->pack_start(*glyphOverlay_, Gtk::PACK_SHRINK);
    content->pack_start(*label, Gtk::PACK_SHRINK);
    button_.add(*content);
    add(button_);
    // One node for assistive technology: the button with its label and state.
    a11y::exclude(*content);
    a11y::exclude(*label);
    a11y::exclude(*glyph_);
    a11y::setRole(button_, ATK_ROLE_PUSH_BUTTON);
    a11y::setName(button_, params_.label);
    a11y::setSelection(button_, true, params_.selected);
    button_.set_tooltip_text(collapsed ? params_.label : "");
    if (!collapsed) button_.set_has_tooltip(false);

    button_.add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
    button_.signal_enter_notify_event().connect([this](GdkEventCrossing*) {
        setHovered(true);
        return false;
    });
    button_.signal_leave_notify_event().connect([this](GdkEventCrossing* e) {
        if (e->detail != GDK_NOTIFY_INFERIOR) setHovered(false);
        return false;
    });
    button_.signal_clicked().connect([this] { activate(); });
    show_all();
}

void CNavItem::activate() {
    if (auto tap = params_.onTap) tap();
}

void CNavItem::setHovered(bool hovered) {
    if (hovered == hovered_) return;
    hovered_ = hovered;
    platform::DrawTransform t;
    t.scale = hovered && !params_.selected ? kHoverScale : 1.0;
    platform::TweenOptions options;
    options.curve = platform::Curve::easeInOut;
    animateTo(t, options).ignore();
}

CNavItemWithBadge::CNavItemWithBadge(Params params, int count) : CNavItem(std::move(params)) {
    badge_ = Gtk::make_managed<Gtk::Label>(navBadgeText(count));
    badge_->get_style_context()->add_class("nav-badge");
    badge_->set_halign(Gtk::ALIGN_END);
    badge_->set_valign(Gtk::ALIGN_START);
    glyphOverlay().add_overlay(*badge_);
    glyphOverlay().set_overlay_pass_through(*badge_, true);
    a11y::exclude(*badge_);
    badge_->set_no_show_all(true);
    badge_->set_visible(count >= 1);
    a11y::setName(button(), navBadgeAccessibleLabel(label(), count));
}

std::string CNavItemWithBadge::badgeText() const { return badge_->get_visible() ? badge_->get_text() : ""; }
bool CNavItemWithBadge::badgeShown() const { return badge_->get_visible(); }

}  // namespace quorvane
