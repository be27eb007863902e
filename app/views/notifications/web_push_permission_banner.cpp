#include "app/views/notifications/web_push_permission_banner.h"

#include <gtkmm/label.h>

#include "app/services/push/web_push_registrar.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

WebPushPermissionBanner::WebPushPermissionBanner(WebPushOffer& offer)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), offer_(offer) {
    set_name(kName);
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    card->set_name("web_push_banner_card");
    card->set_border_width(12);
    card->pack_start(*Gtk::make_managed<MIcon>("notifications_active", 24), Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(kText);
    text->set_line_wrap(true);
    text->set_xalign(0);
    card->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    auto* later = Gtk::make_managed<MButton>(MButton::Params{.label = "Not now",
                                                             .onPressed = [this] { offer_.snoozeOffer().ignore(); },
                                                             .variant = MButtonVariant::tertiary,
                                                             .key = "web_push_banner_not_now"});
    auto* on = Gtk::make_managed<MButton>(MButton::Params{.label = "Turn on",
                                                          .onPressed = [this] { offer_.enableFromGesture().ignore(); },
                                                          .key = "web_push_banner_turn_on"});
    card->pack_end(*on, Gtk::PACK_SHRINK);
    card->pack_end(*later, Gtk::PACK_SHRINK);
    card->show_all();
    card->set_no_show_all(true);
    pack_start(*card, Gtk::PACK_SHRINK);
    card_ = card;
    listener_ = offer_.addOfferListener(lifetime_.guard([this](bool visible) { follow(visible); }));
    follow(offer_.offerVisible());
}

WebPushPermissionBanner::~WebPushPermissionBanner() { offer_.removeOfferListener(listener_); }

void WebPushPermissionBanner::follow(bool visible) { card_->set_visible(visible); }

}  // namespace quorvane
