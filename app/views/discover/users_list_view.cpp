#include "app/views/discover/users_list_view.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include "app/config/router/records/invites.h"
#include "app/views/discover/colleague_tile_action.h"
#include "app/views/shared/user/user_tile.h"
#include "app/views/shared/widgets/small_views.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/state_views.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/virtual_list.h"

namespace quorvane {

namespace {

constexpr double kMobileUpTo = 550;
constexpr double kTabletUpTo = 1000;
const std::string kFooterKey = "footer";

}  // namespace

int memberGridWindowWidth(Gtk::Widget& widget) {
    auto* top = widget.get_toplevel();
    if (top && top->get_is_toplevel()) return top->get_allocated_width();
    return widget.get_allocated_width();
}

int memberGridColumns(double windowWidth) {
    double w = windowWidth;
    if (w > kMobileUpTo) w -= w > kTabletUpTo ? 260 : 100;
    if (w < 700) return 1;
    if (w < 1000) return 2;
    if (w < 1300) return 3;
    return 4;
}

EmptyFriendsText emptyFriendsText(UsersViewType type, bool canClearFilters) {
    switch (type) {
        case UsersViewType::colleagues:
            return {"No colleagues yet",
                    "Connect with people you know. Once they accept, you're colleagues and can message.",
                    "Discover colleagues", "Invite a colleague"};
        case UsersViewType::following:
            return {"You're not following anyone yet", "Discover colleagues to follow their updates.",
                    "Discover colleagues", std::nullopt};
        case UsersViewType::followers:
            return {"No followers yet", "Build your network by discovering and following colleagues.",
                    "Discover colleagues", std::nullopt};
        case UsersViewType::all:
            return {"No users found!",
                    "It looks like currently there are no users available. Keep checking back to see if any new "
                    "users have joined.",
                    std::nullopt, std::nullopt};
        case UsersViewType::searchResults:
            return {"No colleagues matched",
                    "Nobody matches this combination of search and filters. Try another school, position or name, "
                    "or clear the filters to see everyone.",
                    canClearFilters ? std::optional<std::string>("Clear filters") : std::nullopt, std::nullopt};
        case UsersViewType::connectRequestsRecieved:
            return {"No connect requests received!",
                    "It looks like currently you have no connect requests received.", std::nullopt, std::nullopt};
        case UsersViewType::connectRequestsSent:
            return {"No connect requests sent!", "It looks like currently you have no connect requests sent.",
                    std::nullopt, std::nullopt};
    }
    return {};
}

EmptyFriendsActionView::EmptyFriendsActionView(UsersViewType type, std::function<void()> onClearFilters,
                                               std::function<void()> onDiscover)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), type_(type) {
    set_name("users-list-empty");
    const auto text = emptyFriendsText(type, static_cast<bool>(onClearFilters));
    const bool network = type == UsersViewType::colleagues || type == UsersViewType::following ||
                         type == UsersViewType::followers;
    if (network) {
        MEmptyState::Params p;
        p.title = text.title;
        p.message = text.message;
        p.icon = "people";
        p.actionLabel = text.primary;
        p.actionKey = "discover-colleagues";
        p.onAction = [onDiscover] {
            if (onDiscover) onDiscover();
        };
        if (text.secondary) {
            p.secondaryLabel = text.secondary;
            p.onSecondary = [this] {
                if (platform::Router* r = platform::routerOf(*this)) {
                    CreateInvitePageRoute route;
                    route.contextType = "application";
                    route.push(*r).ignore();
                }
            };
        }
        auto* state = Gtk::make_managed<MEmptyState>(std::move(p));
        state->set_valign(Gtk::ALIGN_CENTER);
        state->set_halign(Gtk::ALIGN_CENTER);
        pack_start(*state, Gtk::PACK_EXPAND_WIDGET);
    } else {
        EmptyViewWithAction::Params p;
        p.title = text.title;
        p.message = text.message;
        if (text.primary) {
            p.primaryLabel = text.primary;
            p.onPrimary = onClearFilters;
            p.primaryIcon = "clear_all";
        }
        pack_start(*Gtk::make_managed<EmptyViewWithAction>(std::move(p)), Gtk::PACK_EXPAND_WIDGET);
    }
    show_all();
}

UsersListShimmerView::UsersListShimmerView() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("users-list-shimmer");
    grid_ = Gtk::make_managed<Gtk::Grid>();
    grid_->set_row_spacing(6);
    grid_->set_column_spacing(8);
    grid_->set_column_homogeneous(true);
    grid_->set_border_width(12);
    pack_start(*grid_, Gtk::PACK_SHRINK);
    layOut(1);
    signal_size_allocate().connect([this](Gtk::Allocation&) {
        const int columns = memberGridColumns(memberGridWindowWidth(*this));
        if (columns != columns_) layOut(columns);
    });
    show_all();
}

void UsersListShimmerView::layOut(int columns) {
    columns_ = columns;
    for (auto* child : grid_->get_children()) platform::discardChild(*grid_, *child);
    for (int i = 0; i < kPlaceholders; ++i) {
        auto* tile = Gtk::make_managed<UserShimmerTile>();
        tile->set_size_request(-1, 56);
        grid_->attach(*tile, i % columns, i / columns);
        tile->show_all();
    }
}

UsersListView::UsersListView(platform::ProviderContainer& container, Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), params_(std::move(params)) {
    set_name("users-list");
    signal_size_allocate().connect([this](Gtk::Allocation&) { widthChanged(memberGridWindowWidth(*this)); });
    rebuild();
}

void UsersListView::setParams(Params params) {
    const bool reset = params.users.size() != params_.users.size() || params.loadMoreFailed != params_.loadMoreFailed ||
                       params.hasMore != params_.hasMore;
    if (reset) loadMoreRequested_ = false;
    params_ = std::move(params);
    rebuild();
}

void UsersListView::widthChanged(int windowWidth) {
    const int columns = memberGridColumns(windowWidth);
    if (columns == columns_) return;
    columns_ = columns;
    // After this allocation: regrouping queues a resize of its own.
    auto alive = lifetime_.token();
    Glib::signal_idle().connect_once([this, alive] {
        if (alive) regroup();
    });
}

void UsersListView::rebuild() {
    const std::string want = params_.isLoading ? "shimmer" : params_.users.empty() ? "empty" : "grid";
    if (want == "grid" && shown_ == "grid") {
        regroup();
        return;
    }
    if (body_) {
        platform::discardChild(*this, *body_);
        body_ = nullptr;
        list_ = nullptr;
        scroll_ = nullptr;
    }
    shown_ = want;
    if (want == "shimmer") {
        body_ = Gtk::make_managed<UsersListShimmerView>();
    } else if (want == "empty") {
        auto* empty = Gtk::make_managed<EmptyFriendsActionView>(params_.viewType, params_.onClearFilters, params_.onDiscover);
        body_ = params_.wrapScroll ? &params_.wrapScroll(platform::makeCenteredScrollable(*empty)) : empty;
    } else {
        scroll_ = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroll_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
        scroll_->get_style_context()->add_class("discover-grid");
        platform::VirtualList::RowBuilder builder;
        builder.typeOf = [](const std::string& key) { return key == kFooterKey ? 1 : 0; };
        builder.create = [](int) -> Gtk::Widget* {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            row->set_margin_start(12);
            row->set_margin_end(12);
            return row;
        };
        builder.bind = [this](Gtk::Widget& row, const std::string& key) { bindRow(row, key); };
        builder.estimatedHeight = [](int type) { return type == 1 ? 60.0 : 78.0; };
        builder.accessibleName = [this](const std::string& key) -> std::string {
            if (key == kFooterKey) return "More people";
            const std::size_t row = std::stoul(key.substr(4));
            std::string names;
            for (std::size_t i = row * columns_; i < params_.users.size() && i < (row + 1) * columns_; ++i)
                names += (names.empty() ? "" : ", ") + params_.users[i].displayName();
            return names;
        };
        platform::VirtualList::Options options;
        options.accessibleName = "People";
        list_ = platform::VirtualList::create(std::move(builder), options);
        list_->widget().set_margin_top(12);
        list_->widget().set_margin_bottom(12);
        scroll_->add(list_->widget());
        list_->setLoadMore(240, [this] { maybeLoadMore(); });
        body_ = params_.wrapScroll ? &params_.wrapScroll(*scroll_) : scroll_;
        regroup();
    }
    pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);
    body_->show_all();
}

void UsersListView::regroup() {
    if (!list_) return;
    std::vector<std::string> keys;
    const std::size_t rows = (params_.users.size() + columns_ - 1) / columns_;
    for (std::size_t i = 0; i < rows; ++i) keys.push_back("row:" + std::to_string(i) + ":" + std::to_string(columns_));
    if (params_.onLoadMore) keys.push_back(kFooterKey);
    list_->setKeys(keys);
    for (const auto& k : keys) list_->update(k);
}

void UsersListView::bindRow(Gtk::Widget& widget, const std::string& key) {
    auto& row = static_cast<Gtk::Box&>(widget);
    for (auto* child : row.get_children()) platform::discardChild(row, *child);
    if (key == kFooterKey) {
        row.set_halign(Gtk::ALIGN_CENTER);
        row.set_margin_bottom(24);
        if (params_.loadMoreFailed) {
            auto* text = Gtk::make_managed<Gtk::Label>("Could not load more people.");
            auto* retry = Gtk::make_managed<Gtk::Button>("Retry");
            retry->set_name("users-list-retry");
            retry->set_relief(Gtk::RELIEF_NONE);
            retry->signal_clicked().connect([this] { retryLoadMore(); });
            row.pack_start(*text, Gtk::PACK_SHRINK);
            row.pack_start(*retry, Gtk::PACK_SHRINK);
        } else if (params_.isLoadingMore) {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->set_name("users-list-loading-more");
            spinner->start();
            row.pack_start(*spinner, Gtk::PACK_SHRINK);
        } else {
            row.set_size_request(-1, 12);
            row.set_margin_bottom(0);
        }
        row.show_all();
        return;
    }
    row.set_homogeneous(true);
    row.set_margin_bottom(6);
    const std::size_t index = std::stoul(key.substr(4));
    for (int c = 0; c < columns_; ++c) {
        const std::size_t i = index * columns_ + c;
        if (i >= params_.users.size()) {
            row.pack_start(*Gtk::make_managed<Gtk::Box>(), Gtk::PACK_EXPAND_WIDGET);
            continue;
        }
        const UserModel& member = params_.users[i];
        Gtk::Widget* action = nullptr;
        if (member.id && !member.id->empty())
            action = Gtk::make_managed<ColleagueTileAction>(container_, *member.id, member.displayName());
        row.pack_start(*Gtk::make_managed<UserTile>(member, 72, action), Gtk::PACK_EXPAND_WIDGET);
    }
    row.show_all();
}

void UsersListView::maybeLoadMore() {
    if (!params_.onLoadMore || !params_.hasMore || params_.isLoadingMore || params_.loadMoreFailed ||
        loadMoreRequested_)
        return;
    loadMoreRequested_ = true;
    auto load = params_.onLoadMore;
    load();
}

void UsersListView::retryLoadMore() {
    loadMoreRequested_ = false;
    if (auto load = params_.onLoadMore) load();
}

}  // namespace quorvane
