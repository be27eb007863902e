#include "app/views/discover/connect_requests_view.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <unordered_set>

#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/discover/users_list_view.h"
#include "app/views/shared/user/user_tile.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/views/shared/widgets/s_button.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

// Shows the progress text, then runs the action; a failure replaces the text.
void runRequestStep(Gtk::Widget& context, platform::ProviderContainer& container, const char* breadcrumb,
                    const std::string& progress, RelationshipAction action, const std::string& failure) {
    SentryService::instance().captureUIEvent(breadcrumb);
    if (platform::SnackbarHost* host = platform::SnackbarHost::of(context)) {
        platform::SnackbarOptions options;
        options.message = progress;
        host->showSnackbar(std::move(options));
    }
    runRelationshipAction(context, container, std::move(action), failure).ignore();
}

// The part under a request tile, by the status with that member.
class ConnectRequestTilePart : public Gtk::Box {
public:
    ConnectRequestTilePart(platform::ProviderContainer& container, std::string userId)
        : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), container_(container), userId_(std::move(userId)) {
        platform::ProviderBinding::watch(*this, container_, connectionStatusProvider(userId_),
                                         [this](ConnectionStatus status) { showStatus(status); });
    }

private:
    void showStatus(ConnectionStatus status) {
        for (auto* child : get_children()) platform::discardChild(*this, *child);
        const std::string id = userId_;
        if (status == ConnectionStatus::connected) {
            auto* text = Gtk::make_managed<Gtk::Label>("Connected");
            text->set_xalign(0);
            text->get_style_context()->add_class("dim-label");
            pack_start(*text, Gtk::PACK_SHRINK);
        } else if (status == ConnectionStatus::incomingPending || status == ConnectionStatus::mutualPending) {
            auto* actions = Gtk::make_managed<ConnectRequestActions>(
                [this, id] {
                    runRequestStep(*this, container_, "AcceptConnectRequestButtonPressed", "Accepting request...",
                                   [id](UserRelationshipsController& c) { return c.acceptConnectRequest(id); },
                                   "Could not accept the request. Try again.");
                },
                [this, id] {
                    runRequestStep(*this, container_, "DeclineConnectRequestButtonPressed", "Declining request...",
                                   [id](UserRelationshipsController& c) { return c.declineConnectRequest(id); },
                                   "Could not decline the request. Try again.");
                });
            pack_start(*actions, Gtk::PACK_EXPAND_WIDGET);
        } else if (status == ConnectionStatus::outgoingPending) {
            SButton::Params p;
            p.label = "Withdraw";
            p.key = "connect_request_withdraw";
            p.onTap = [this, id] {
                runRequestStep(*this, container_, "WithdrawConnectRequestButtonPressed", "Withdrawing request...",
                               [id](UserRelationshipsController& c) { return c.withdrawConnectRequest(id); },
                               "Could not withdraw the request. Try again.");
            };
            auto* withdraw = Gtk::make_managed<SButton>(std::move(p));
            withdraw->set_halign(Gtk::ALIGN_START);
            pack_start(*withdraw, Gtk::PACK_SHRINK);
        }
        show_all();
    }

    platform::ProviderContainer& container_;
    std::string userId_;
};

}  // namespace

ConnectRequestLists connectRequestLists(const MemberList& all, const UserModel& me) {
    auto asSet = [](const std::vector<std::string>& ids) { return std::unordered_set<std::string>(ids.begin(), ids.end()); };
    const auto received = asSet(me.connectRequestReceivedUIDs());
    const auto sent = asSet(me.connectRequestSentUIDs());
    const auto followers = asSet(me.followerUIDs());
    const auto following = asSet(me.followingUIDs());
    ConnectRequestLists out;
    std::unordered_set<std::string> seen;
    for (const auto& member : all) {
        const std::string id = member.id.value_or("");
        if (id.empty() || id == me.id || !seen.insert(id).second) continue;
        // Followed both ways is connected, whatever requests are left.
        if (followers.count(id) && following.count(id)) continue;
        if (received.count(id))
            out.received.push_back(member);
        else if (sent.count(id))
            out.sent.push_back(member);
    }
    return out;
}

std::string receivedTabLabel(std::size_t count) { return "Received (" + std::to_string(count) + ")"; }
std::string sentTabLabel(std::size_t count) { return "Sent (" + std::to_string(count) + ")"; }

ConnectsGridView::ConnectsGridView(platform::ProviderContainer& container, std::vector<UserModel> users,
                                   ScrollWrap wrap)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), users_(std::move(users)) {
    set_name("connects-grid");
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
    rows_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    rows_->set_border_width(8);
    scroll->add(*rows_);
    pack_start(wrap ? wrap(*scroll) : static_cast<Gtk::Widget&>(*scroll), Gtk::PACK_EXPAND_WIDGET);
    layOut(1);
    signal_size_allocate().connect([this](Gtk::Allocation&) {
        const int columns = memberGridColumns(memberGridWindowWidth(*this));
        if (columns == columns_) return;
        auto alive = lifetime_.token();
        Glib::signal_idle().connect_once([this, alive, columns] {
            if (alive) layOut(columns);
        });
    });
    show_all();
}

void ConnectsGridView::layOut(int columns) {
    columns_ = columns;
    for (auto* child : rows_->get_children()) platform::discardChild(*rows_, *child);
    for (std::size_t start = 0; start < users_.size(); start += columns) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row->set_homogeneous(true);
        for (int c = 0; c < columns; ++c) {
            const std::size_t i = start + c;
            if (i >= users_.size()) {
                row->pack_start(*Gtk::make_managed<Gtk::Box>(), Gtk::PACK_EXPAND_WIDGET);
                continue;
            }
            auto* tile = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            tile->set_name("connect-request-tile");
            tile->set_size_request(-1, 112);
            tile->pack_start(*Gtk::make_managed<UserTile>(users_[i], 56), Gtk::PACK_SHRINK);
            tile->pack_start(*Gtk::make_managed<ConnectRequestTilePart>(container_, users_[i].id.value_or("")),
                             Gtk::PACK_SHRINK);
            row->pack_start(*tile, Gtk::PACK_EXPAND_WIDGET);
        }
        rows_->pack_start(*row, Gtk::PACK_SHRINK);
    }
    rows_->show_all();
}

ConnectRequestsView::ConnectRequestsView(platform::ProviderContainer& container, ConnectsGridView::ScrollWrap wrap)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), wrap_(std::move(wrap)) {
    set_name("connect-requests");
    set_halign(Gtk::ALIGN_FILL);
    tabHolder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*tabHolder_, Gtk::PACK_SHRINK);
    pages_ = Gtk::make_managed<Gtk::Stack>();
    pack_start(*pages_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    platform::ProviderBinding::watch(*this, container_, allUsersControllerProvider,
                                     [this](const platform::AsyncValue<MemberList>& value) {
                                         const MemberList next = value.valueOrNull() ? *value.valueOrNull() : MemberList();
                                         if (next.sameListAs(all_) && !next.empty()) return;
                                         all_ = next;
                                         derive();
                                     });
    platform::ProviderBinding::watch(*this, container_, currentUserProvider,
                                     [this](const std::optional<UserModel>& me) {
                                         me_ = me;
                                         derive();
                                     });
}

void ConnectRequestsView::derive() {
    lists_ = me_ ? connectRequestLists(all_, *me_) : ConnectRequestLists{};
    refill();
}

void ConnectRequestsView::selectTab(std::size_t index) {
    selected_ = index;
    if (tabs_ && tabs_->selected() != index) tabs_->select(index);
    pages_->set_visible_child(index == 0 ? "received" : "sent");
}

void ConnectRequestsView::refill() {
    if (tabs_) {
        platform::discardChild(*tabHolder_, *tabs_);
    }
    CTabBar::Params p;
    p.tabs = {CTab{receivedTabLabel(lists_.received.size())}, CTab{sentTabLabel(lists_.sent.size())}};
    p.tabs[0].key = "connect-requests-received-tab";
    p.tabs[1].key = "connect-requests-sent-tab";
    p.selected = selected_;
    p.onSelected = [this](std::size_t i) { selectTab(i); };
    tabs_ = Gtk::make_managed<CTabBar>(std::move(p));
    tabHolder_->pack_start(*tabs_, Gtk::PACK_SHRINK);
    tabs_->show_all();
    for (auto* child : pages_->get_children()) platform::discardChild(*pages_, *child);
    auto page = [this](std::vector<UserModel> users, UsersViewType empty) -> Gtk::Widget* {
        if (users.empty()) {
            auto* view = Gtk::make_managed<EmptyFriendsActionView>(empty, nullptr);
            if (!wrap_) return view;
            return &wrap_(platform::makeCenteredScrollable(*view));
        }
        return Gtk::make_managed<ConnectsGridView>(container_, std::move(users), wrap_);
    };
    Gtk::Widget* received = page(lists_.received, UsersViewType::connectRequestsRecieved);
    Gtk::Widget* sent = page(lists_.sent, UsersViewType::connectRequestsSent);
    pages_->add(*received, "received");
    pages_->add(*sent, "sent");
    received->show_all();
    sent->show_all();
    pages_->set_visible_child(selected_ == 0 ? "received" : "sent");
}

}  // namespace quorvane
