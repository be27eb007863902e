#pragma once
// "/referrals": the member's join link with its share button, activity and
// badges, the ways into vouch requests and the leaderboard, and the name
// the leaderboard shows. "/referrals/leaderboard" ranks the members; the
// settings' account tab leads here while the referral network is on.
#include <gtkmm/box.h>

#include <string>

#include "app/repositories/referral_invite/referral_invite_repository.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace Gtk {
class Button;
class Entry;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
}  // namespace platform

namespace quorvane {

// A badge value in words; an unknown value as it is.
std::string referralBadgeLabel(const std::string& badge);
// The second line of the "Vouch requests" row.
std::string vouchStandingLine(const ReferralSummary& summary);

class InvitePage : public Gtk::Box {
public:
    explicit InvitePage(platform::ProviderContainer& container);
    ~InvitePage() override;

    // "loading", "error" or "summary".
    const std::string& shownState() const { return state_; }
    Gtk::Entry& nameField() const { return *name_; }
    void saveName();
    void shareLink();

private:
    void render();

    platform::ProviderContainer& container_;
    platform::WidgetLifetime lifetime_;
    platform::ProviderSubscription watch_;
    std::string state_;
    std::string link_;
    Gtk::Box* body_ = nullptr;
    Gtk::Box* cards_ = nullptr;
    Gtk::Box* nameBlock_ = nullptr;
    Gtk::Entry* name_ = nullptr;
    bool nameFilled_ = false;
    Gtk::Button* share_ = nullptr;
};

class LeaderboardPage : public Gtk::Box {
public:
    explicit LeaderboardPage(platform::ProviderContainer& container);
    ~LeaderboardPage() override;
    const std::string& shownState() const { return state_; }

private:
    void render();

    platform::ProviderContainer& container_;
    platform::WidgetLifetime lifetime_;
    platform::ProviderSubscription watch_;
    std::string state_;
    Gtk::Box* body_ = nullptr;
};

// "Grow" with "Invite colleagues" while the referral network is on;
// nothing at all while it is off.
class InviteColleaguesSettingsSection : public Gtk::Box {
public:
    explicit InviteColleaguesSettingsSection(platform::ProviderContainer& container);
};

}  // namespace quorvane
