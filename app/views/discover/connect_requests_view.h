#pragma once
// The Requests tab: the connect requests the signed-in member received and
// those they sent, each answered or withdrawn on its tile. The lists are
// derived from the member's request ids once per change of the member or
// of the member list.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/user/member_list.h"
#include "app/models/user/user_model.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class ScrolledWindow;
class Stack;
}

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class CTabBar;

struct ConnectRequestLists {
    std::vector<UserModel> received;  // incoming, or both ways
    std::vector<UserModel> sent;      // outgoing only
};

// In the order of `all`; each member at most once.
ConnectRequestLists connectRequestLists(const MemberList& all, const UserModel& me);
// "Received (n)" and "Sent (n)".
std::string receivedTabLabel(std::size_t count);
std::string sentTabLabel(std::size_t count);

// A grid of request tiles: the member, then Accept and Decline, Withdraw or
// "Connected" as the status with that member says.
class ConnectsGridView : public Gtk::Box {
public:
    using ScrollWrap = std::function<Gtk::Widget&(Gtk::ScrolledWindow&)>;
    ConnectsGridView(platform::ProviderContainer& container, std::vector<UserModel> users, ScrollWrap wrap = {});
    int columns() const { return columns_; }

private:
    void layOut(int columns);

    platform::ProviderContainer& container_;
    std::vector<UserModel> users_;
    Gtk::Box* rows_ = nullptr;
    int columns_ = 0;
    platform::WidgetLifetime lifetime_;
};

class ConnectRequestsView : public Gtk::Box {
public:
    // `wrap` goes around each list's scrolled window (pull to refresh).
    explicit ConnectRequestsView(platform::ProviderContainer& container, ConnectsGridView::ScrollWrap wrap = {});

    CTabBar& tabs() { return *tabs_; }
    const ConnectRequestLists& lists() const { return lists_; }
    void selectTab(std::size_t index);

private:
    void derive();
    void refill();

    platform::ProviderContainer& container_;
    ConnectsGridView::ScrollWrap wrap_;
    MemberList all_;
    std::optional<UserModel> me_;
    ConnectRequestLists lists_;
    CTabBar* tabs_ = nullptr;
    Gtk::Box* tabHolder_ = nullptr;
    Gtk::Stack* pages_ = nullptr;
    std::size_t selected_ = 0;
};

}  // namespace quorvane
