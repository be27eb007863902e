#pragma once
// The page at "/connect-app" where the member answers an outside app's
// request for access: who asks, what it may read, where the member returns,
// how long the request stays valid, and Allow or Don't allow.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <chrono>
#include <optional>
#include <string>

#include "app/services/auth/oauth/oauth_connect.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
class RouteContext;
struct RouterState;
}  // namespace platform

namespace quorvane {

// "0s" at or below zero, "45s" under a minute, else minutes and two-digit seconds ("4:07", "90:00").
std::string formatConsentRemaining(std::chrono::microseconds remaining);

class OAuthConsentPage : public Gtk::Box {
public:
    // Takes the pending challenge; the slot is empty afterwards.
    explicit OAuthConsentPage(platform::ProviderContainer& container);
    ~OAuthConsentPage() override;
    platform::Future<void> decide(bool allow);
    bool busy() const { return busy_; }
    // What is shown: "nothing", "unavailable", "startAgain", "expired" or "sheet".
    const std::string& view() const { return view_; }

private:
    void tick();
    void redraw();
    void showNothing(const std::string& title, const std::string& message);
    void showSheet();
    void leave();
    platform::ProviderContainer& container_;
    platform::WidgetLifetime lifetime_;
    std::optional<OAuthConsentChallenge> challenge_;
    platform::TimerHandle countdown_;
    std::optional<std::chrono::microseconds> remaining_;
    bool busy_ = false;
    std::optional<OAuthConsentResult> result_;
    Gtk::Box* body_ = nullptr;
    Gtk::Label* countdownLabel_ = nullptr;
    std::string view_;
};

Gtk::Widget* buildOAuthConsentPage(platform::RouteContext& ctx, const platform::RouterState& s);

}  // namespace quorvane
