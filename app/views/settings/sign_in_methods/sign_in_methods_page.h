#pragma once
// The sign-in pages of outside accounts: the connected sign-ins at
// "/settings/sign-in-methods" and the link confirmation at
// "/settings/link-sign-in". The build switches sign-in with outside
// accounts off, so the list stays empty and a link has always expired.
#include <gtkmm/box.h>

#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
class RouteContext;
struct RouterState;
}  // namespace platform

namespace quorvane {

// Follows the sign-in configuration; shows nothing while it is off.
class ConnectedSignInsSection : public Gtk::Box {
public:
    explicit ConnectedSignInsSection(platform::ProviderContainer& container);
    ~ConnectedSignInsSection() override;

private:
    platform::WidgetLifetime lifetime_;
};

class SignInMethodsPage : public Gtk::Box {
public:
    explicit SignInMethodsPage(platform::ProviderContainer& container);
};

class SocialLinkConfirmPage : public Gtk::Box {
public:
    SocialLinkConfirmPage();
};

Gtk::Widget* buildSignInMethodsPage(platform::RouteContext& ctx, const platform::RouterState& s);
Gtk::Widget* buildSocialLinkConfirmPage(platform::RouteContext& ctx, const platform::RouterState& s);

}  // namespace quorvane
