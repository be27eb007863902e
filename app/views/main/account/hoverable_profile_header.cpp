#include "app/views/main/account/hoverable_profile_header.h"

#include <gtkmm/stylecontext.h>

#include "app/views/main/account/account_styles.h"
#include "app/views/main/account/profile_drawer_header.h"

namespace quorvane {

HoverableProfileHeader::HoverableProfileHeader(Params params) : MTappable("QuorvaneHoverableProfileHeader") {
    ensureAccountStyles();
    get_style_context()->add_class("account-card");
    add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
    if (params.key) set_name(*params.key);
    setCornerRadius(12);
    block_ = Gtk::make_managed<ProfileDrawerHeader>(params.collapsed);
    onHover_ = std::move(params.onHover);
    add(*block_);
    setCollapsed(params.collapsed);
    block_->show();
    setOnTap(std::move(params.onTap));
}

void HoverableProfileHeader::setCollapsed(bool collapsed) {
    const int inner = collapsed ? 8 : 12;
    block_->set_margin_top(inner);
    block_->set_margin_bottom(inner);
    block_->set_margin_start(inner);
    block_->set_margin_end(inner);
    block_->setCollapsed(collapsed);
}

void HoverableProfileHeader::setHovered(bool hovered) {
    if (hovered == hovered_) return;
    hovered_ = hovered;
    if (onHover_) onHover_(hovered);
    if (hovered)
        get_style_context()->add_class("hovered");
    else
        get_style_context()->remove_class("hovered");
}

bool HoverableProfileHeader::on_enter_notify_event(GdkEventCrossing* e) {
    // The click cursor over the card's own input window.
    if (e->window) {
        GdkCursor* hand = gdk_cursor_new_from_name(gdk_window_get_display(e->window), "pointer");
        gdk_window_set_cursor(e->window, hand);
        if (hand) g_object_unref(hand);
    }
    setHovered(true);
    return MTappable::on_enter_notify_event(e);
}

bool HoverableProfileHeader::on_leave_notify_event(GdkEventCrossing* e) {
    // Moving onto a child of the card is not leaving it.
    if (e->detail != GDK_NOTIFY_INFERIOR) setHovered(false);
    return MTappable::on_leave_notify_event(e);
}

void HoverableProfileHeader::on_size_allocate(Gtk::Allocation& a) {
    MTappable::on_size_allocate(a);
    // Room for the deeper shadow around and below the card.
    Gtk::Allocation clip(a.get_x() - 8, a.get_y() - 6, a.get_width() + 16, a.get_height() + 20);
    set_clip(clip);
}

}  // namespace quorvane
