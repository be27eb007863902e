#pragma once
// The offer to turn on browser push, at the top of the notifications list.
// Shows nothing while the offer is not visible, which in this build is
// always.
#include <gtkmm/box.h>

#include <cstdint>

#include "platform/async/lifetime.h"

namespace quorvane {

class WebPushOffer;

class WebPushPermissionBanner : public Gtk::Box {
public:
    static constexpr const char* kName = "web_push_banner";
    static constexpr const char* kText = "Get notified in this browser when someone follows, comments or messages you.";

    explicit WebPushPermissionBanner(WebPushOffer& offer);
    ~WebPushPermissionBanner() override;
    bool cardShown() const { return card_->get_visible(); }

private:
    void follow(bool visible);

    WebPushOffer& offer_;
    std::uint64_t listener_ = 0;
    Gtk::Widget* card_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
