#pragma once
// The short tour after the welcome ("/welcome-tour"): two or three tools
// worth trying, then an invitation to share a first case. Its gate wraps the
// home view and opens it once, after the first feed has loaded and the
// notification prompt was dealt with, while the member's tour marker is set.
#include <gtkmm/box.h>

#include <string>

#include "app/views/onboarding/post_signup/post_signup_scaffold.h"
#include "platform/async/lifetime.h"
#include "platform/router/back_dispatcher.h"
#include "platform/state/provider_container.h"

namespace platform {
class RouteContext;
struct RouterState;
class Router;
}  // namespace platform

namespace quorvane {

class PostSignupTourPage : public Gtk::Box {
public:
    PostSignupTourPage(platform::ProviderContainer& container, platform::Router* router, std::string pageKey = {});
    ~PostSignupTourPage() override;

    static constexpr const char* kName = "postSignup.tour";

    int screenIndex() const { return index_; }
    void showScreen(int index);
    // Closes the tour over the home page, else goes home.
    void toFeed();

private:
    Gtk::Widget* toolsScreen();
    Gtk::Widget* firstCaseScreen();

    platform::ProviderContainer& container_;
    platform::Router* router_;
    int index_ = 0;
    PostSignupScreens pager_;
    platform::BackDispatcher::Registration backScope_;
    platform::WidgetLifetime lifetime_;
};

class PostSignupTourGate : public Gtk::Box {
public:
    PostSignupTourGate(Gtk::Widget& child, platform::ProviderContainer& container);
    ~PostSignupTourGate() override;

    // The gate has made its one attempt, or has nothing to do.
    bool done() const { return done_; }

private:
    void check();
    void open();

    platform::ProviderContainer& container_;
    bool done_ = false;
    platform::ProviderSubscription feed_;
    platform::ProviderSubscription primer_;
    platform::WidgetLifetime lifetime_;
};

// The page of the signed-in router's "/welcome-tour".
Gtk::Widget* buildPostSignupTourPage(platform::RouteContext& ctx, const platform::RouterState& s);

}  // namespace quorvane
