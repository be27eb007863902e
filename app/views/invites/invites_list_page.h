#pragma once
// The member's invitations at "/invites": three tabs, the type filter, one
// card per invitation, the details sheet, and accept and decline of those
// addressed to the member. Answers are dropped when the page is gone or
// another member signed in meanwhile.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/repositories/invite/invite_model.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider.h"
#include "platform/time/clock.h"

namespace Gtk {
class Label;
class MenuButton;
class Stack;
class ToggleButton;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
class VirtualList;
}  // namespace platform

namespace quorvane {

class MIcon;

inline constexpr const char* kInviteAcceptFailedText =
    "Couldn't accept this invite. It may have expired, already been used, or been issued to another address.";
inline constexpr const char* kInviteDeclineFailedText =
    "Couldn't decline this invite. It may have expired, already been used, or been issued to another address.";

// The three tabs' lists, prepared from the member's invitations.
struct InviteTabLists {
    std::vector<InviteModel> pending;
    std::vector<InviteModel> accepted;
    std::vector<InviteModel> all;
};

// Names filled in from the waiting invitations, the filter, newest first
// (an unsent one counts as sent on 1 January 2000, local time), then the tabs.
InviteTabLists prepareInviteTabs(const std::vector<InviteModel>& invites, const std::vector<InviteModel>& waiting,
                                 std::optional<InviteContextType> filter);
// The invitation's address matches the member's, trimmed and in any capitals.
bool inviteAddressedTo(const InviteModel& invite, const std::optional<std::string>& memberEmail);
// Month/day/year without leading zeros, on the local calendar.
std::string inviteDateText(const platform::DateTime& moment);
// "Space: Perio Club", or "Space invite" without a name; none without a
// context type and id.
std::optional<std::string> inviteContextLine(const InviteModel& invite, const std::optional<std::string>& orgName);
// Where an accepted invitation leads: its space's page, the id as one
// path segment; none for any other invitation.
std::optional<std::string> spaceLocationOfInvite(const InviteModel& invite);
// "InviteStatus.pending" and so on, as the card's style class suffix.
std::string inviteStatusClass(InviteStatus status);
// The type's icon; an envelope without a type.
std::string inviteTypeIcon(const std::optional<InviteContextType>& type);

class InviteCard : public Gtk::Box {
public:
    struct Params {
        InviteModel invite;
        std::function<void()> onTap;
        std::function<void()> onAccept{};
        std::function<void()> onDecline{};
        bool showActions = false;
        // An answer of this card's is on the way: its buttons wait.
        bool busy = false;
        std::optional<std::string> organizationName{};
        const platform::Clock* clock = nullptr;
    };
    explicit InviteCard(Params params);
    Gtk::Button* tapTarget() const { return tap_; }
    Gtk::Button* acceptButton() const { return accept_; }
    Gtk::Button* declineButton() const { return decline_; }

private:
    Gtk::Button* tap_ = nullptr;
    Gtk::Button* accept_ = nullptr;
    Gtk::Button* decline_ = nullptr;
};

class InvitesListPage : public Gtk::Box {
public:
    explicit InvitesListPage(platform::ProviderContainer& container,
                             const platform::Clock& clock = platform::Clock::system());
    ~InvitesListPage() override;

    // 0 "Pending", 1 "Accepted", 2 "All".
    void selectTab(int tab);
    int selectedTab() const { return tab_; }
    void setFilter(std::optional<InviteContextType> filter);
    const std::optional<InviteContextType>& filter() const { return filter_; }
    // "loading", "error", "empty" or "list".
    const std::string& shownState() const { return state_; }
    // The invitations of the selected tab, as listed now.
    const std::vector<InviteModel>& shownInvites() const { return shown_; }
    bool busy(const std::string& inviteId) const { return busy_.count(inviteId) > 0; }

    void showDetails(const InviteModel& invite);
    void acceptInvite(const InviteModel& invite);
    void declineInvite(const InviteModel& invite);
    void openCreate();

    Gtk::MenuButton* filterButton() const { return filterButton_; }
    Gtk::ToggleButton* tabButton(int tab) const { return tabs_[static_cast<std::size_t>(tab)]; }
    Gtk::Button* newInviteButton() const { return newInvite_; }
    platform::VirtualList* list() const { return list_; }

private:
    void scheduleRender();
    void render();
    void rebuildFilterMenu();
    void bindRow(Gtk::Widget& row, const std::string& key);
    std::optional<std::string> organizationNameFor(const InviteModel& invite);
    std::optional<std::string> memberId() const;
    void snackbar(const std::string& text);
    void setBusy(const std::string& id, bool on);

    platform::ProviderContainer& container_;
    const platform::Clock& clock_;
    int tab_ = 0;
    std::optional<InviteContextType> filter_;
    std::string state_;
    std::vector<InviteModel> shown_;
    std::vector<std::string> keys_;
    std::map<std::string, InviteModel> rows_;
    std::map<std::string, bool> actions_;
    std::set<std::string> busy_;
    bool renderQueued_ = false;

    Gtk::ToggleButton* tabs_[3] = {nullptr, nullptr, nullptr};
    Gtk::MenuButton* filterButton_ = nullptr;
    MIcon* filterIcon_ = nullptr;
    Gtk::Button* newInvite_ = nullptr;
    Gtk::Stack* stack_ = nullptr;
    Gtk::Box* emptyBox_ = nullptr;
    Gtk::Box* errorBox_ = nullptr;
    platform::VirtualList* list_ = nullptr;
    platform::ProviderSubscription watchAll_;
    platform::ProviderSubscription watchWaiting_;
    platform::ProviderSubscription watchUser_;
    std::map<std::string, platform::ProviderSubscription> watchOrgs_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
