#pragma once
// The banner over every signed-in page that offers the first invitation
// waiting for the member, with "Accept" and "Not now". A dismissal is kept
// per member and invitation in the preferences, and survives sign-out.
#include <gtkmm/overlay.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/repositories/invite/invite_model.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider.h"
#include "platform/time/clock.h"

namespace Gtk {
class Box;
class Button;
class Label;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
class Router;
}  // namespace platform

namespace quorvane {

// The banner's line: "Ben invited you to Perio Club." or "You have an
// invitation to a space.".
std::string recoveryBannerLine(const InviteModel& invite);
// The invitation to offer: the first actionable one with an id that is not
// dismissed; none when there is none.
std::optional<InviteModel> recoveryOffer(const std::vector<InviteModel>& waiting, const std::set<std::string>& dismissed,
                                         const platform::Clock& clock = platform::Clock::system());

class PendingInviteRecovery : public Gtk::Overlay {
public:
    // Goes on `router` after an acceptance; the child's router when null.
    PendingInviteRecovery(platform::ProviderContainer& container, Gtk::Widget& child, platform::Router* router = nullptr,
                          const platform::Clock& clock = platform::Clock::system());
    ~PendingInviteRecovery() override;

    static std::string dismissalKey(const std::string& memberId, const std::string& inviteId);

    // The invitation on the banner, if any.
    const std::optional<InviteModel>& offered() const { return offered_; }
    bool accepting() const { return accepting_; }
    void accept();
    void dismiss();

    Gtk::Widget* banner() const;
    Gtk::Button* acceptButton() const { return accept_; }
    Gtk::Button* notNowButton() const { return notNow_; }

private:
    void scheduleRender();
    void render();
    void startSession(const std::string& member, const std::vector<InviteModel>& invites);
    void loadDismissals(const std::string& member, const std::vector<InviteModel>& invites);
    std::optional<std::string> memberId() const;
    void showBanner(const InviteModel& invite);
    void hideBanner();

    platform::ProviderContainer& container_;
    platform::Router* router_;
    Gtk::Widget& child_;
    const platform::Clock& clock_;
    std::set<std::string> dismissed_;
    std::set<std::string> read_;
    std::optional<std::string> owner_;
    bool accepting_ = false;
    bool renderQueued_ = false;
    std::optional<InviteModel> offered_;

    Gtk::Box* bannerSlot_ = nullptr;
    Gtk::Label* line_ = nullptr;
    Gtk::Button* accept_ = nullptr;
    Gtk::Button* notNow_ = nullptr;
    platform::ProviderSubscription watchWaiting_;
    platform::ProviderSubscription watchUser_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
