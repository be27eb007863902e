#include "app/views/notifications/notifications_view.h"

#include <glibmm/main.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include "app/config/router/records/users.h"
#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/user_message.h"
#include "app/providers/cbde/grading_queue_summary.h"
#include "app/providers/notifications/show_notifications.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/cbde/providers/pending_grade_queue.h"
#include "app/views/cbde/widgets/to_grade_rail_item.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_chip.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/async/best_effort.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/chip_row.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/virtual_list.h"

namespace quorvane {

namespace {

constexpr const char* kLoadingMoreKey = "notifications.loading_more";

void ensureNotificationsStyles() {
    installScreenStyleOnce("notifications-list",
        "#notifications-button { border-radius: 21px; min-width: 42px; min-height: 42px; padding: 0; "
        "background-color: @surface_container_highest; box-shadow: 0 2px 8px alpha(@shadow, 0.12); }\n"
        "#notifications-button .m-icon { color: @on_surface_variant; }\n"
        "#notifications-button:hover .m-icon { color: #fb8c00; }\n"
        ".notifications-badge { background-color: @error; color: @on_error; border-radius: 8px; "
        "font-size: 10px; font-weight: 600; padding: 0 4px; min-width: 8px; }\n"
        ".notifications-panel { background-color: @surface; border-radius: 8px; }\n"
        ".notifications-panel-title { font-size: 18px; font-weight: 600; }\n");
}

Gtk::Widget* centredSpinner() {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    return spinner;
}

// The view shows a failure of the load itself.
platform::Future<void> awaitNotificationsReload(platform::ProviderContainer* container) {
    return platform::settled(platform::readFuture(*container, notificationsControllerProvider),
                             "notifications reload");
}

}  // namespace

NotificationsView::NotificationsView(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    ensureNotificationsStyles();
    set_name("notifications-view");
    stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    stack_.add(*centredSpinner(), "spinner");

    toolbarHost_.set_margin_start(12);
    toolbarHost_.set_margin_end(12);
    toolbarHost_.set_margin_top(8);
    listPage_.pack_start(toolbarHost_, Gtk::PACK_SHRINK);

    platform::VirtualList::RowBuilder builder;
    builder.typeOf = [](const std::string& key) { return key == kLoadingMoreKey ? 1 : 0; };
    builder.create = [this](int type) -> Gtk::Widget* {
        if (type == 1) {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->set_size_request(20, 20);
            spinner->set_margin_top(16);
            spinner->set_margin_bottom(16);
            spinner->set_halign(Gtk::ALIGN_CENTER);
            spinner->start();
            return spinner;
        }
        auto* tile = Gtk::make_managed<NotificationTile>(container_, memory_);
        tile->set_margin_bottom(6);
        return tile;
    };
    builder.bind = [this](Gtk::Widget& row, const std::string& key) {
        auto* tile = dynamic_cast<NotificationTile*>(&row);
        auto it = byId_.find(key);
        if (tile && it != byId_.end()) tile->bind(it->second);
    };
    builder.estimatedHeight = [](int type) { return type == 1 ? 52.0 : 84.0; };
    builder.accessibleName = [this](const std::string& key) -> std::string {
        if (key == kLoadingMoreKey) return "Loading more notifications";
        auto it = byId_.find(key);
        if (it == byId_.end()) return {};
        return notificationTitleLine(it->second, "");
    };
    platform::VirtualList::Options options;
    options.accessibleName = "Notifications";
    list_ = platform::VirtualList::create(std::move(builder), options);
    list_->widget().set_margin_start(12);
    list_->widget().set_margin_end(12);
    list_->widget().set_margin_top(12);
    list_->widget().set_margin_bottom(12);
    platform::WidgetLifetime::Token alive = lifetime_.token();
    list_->setLoadMore(300, [this, alive] {
        if (alive) platform::notifier(container_, notificationsControllerProvider)->loadMoreNotifications().ignore();
    });
    rowsScroll_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    rowsScroll_->set_name("notifications-scroll");
    rowsScroll_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
    rowsScroll_->add(list_->widget());
    pull_ = Gtk::make_managed<platform::PullToRefresh>(*rowsScroll_, [this, alive]() -> platform::Future<void> {
        if (!alive) return platform::makeReadyFuture();
        return refresh();
    });
    listPage_.pack_start(*pull_, Gtk::PACK_EXPAND_WIDGET);
    stack_.add(listPage_, "rows");
    pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    platform::ProviderBinding::watch(*this, container_, notificationsControllerProvider,
                                     [this](const platform::AsyncValue<NotificationsState>& v) { render(v); });
}

NotificationsView::~NotificationsView() = default;

platform::Future<void> NotificationsView::refresh() {
    platform::invalidate(container_, notificationsControllerProvider);
    platform::invalidate(container_, unreadNotificationsCountProvider);
    return awaitNotificationsReload(&container_);
}

void NotificationsView::showOnly(const std::string& name) {
    if (Gtk::Widget* old = stack_.get_child_by_name("state"); old && name != "state")
        platform::discardChild(stack_, *old);
    stack_.set_visible_child(name);
}

void NotificationsView::render(const platform::AsyncValue<NotificationsState>& value) {
    const NotificationsState* s = value.valueOrNull();
    // A reload shows what it has; a first load, the spinner.
    if (!s && value.isLoading()) {
        showOnly("spinner");
        return;
    }
    auto stateWidget = [this](Gtk::Widget* content) {
        if (Gtk::Widget* old = stack_.get_child_by_name("state")) platform::discardChild(stack_, *old);
        Gtk::ScrolledWindow& scroll = platform::makeCenteredScrollable(*content);
        platform::WidgetLifetime::Token alive = lifetime_.token();
        auto* pull = Gtk::make_managed<platform::PullToRefresh>(scroll, [this, alive]() -> platform::Future<void> {
            if (!alive) return platform::makeReadyFuture();
            return refresh();
        });
        stack_.add(*pull, "state");
        pull->show_all();
        stack_.set_visible_child("state");
    };
    auto retry = [this] { platform::invalidate(container_, notificationsControllerProvider); };
    if (!s || (value.hasError() && !value.isLoading())) {
        MErrorState::Params p;
        p.title = "Couldn't load notifications";
        p.error = value.error();
        p.onRetry = retry;
        stateWidget(Gtk::make_managed<MErrorState>(p));
        return;
    }
    shown_ = *s;
    if (s->notifications.empty()) {
        if (s->status == StateStatus::loading) {
            showOnly("spinner");
        } else if (s->status == StateStatus::error) {
            MErrorState::Params p;
            p.title = "Couldn't load notifications";
            p.onRetry = retry;
            stateWidget(Gtk::make_managed<MErrorState>(p));
        } else {
            MEmptyState::Params p;
            p.title = "No notifications yet";
            p.message = "Follow colleagues to see activity from your network here.";
            p.icon = "notifications_none";
            p.actionLabel = "Find colleagues";
            p.actionKey = "notifications.find_colleagues";
            p.onAction = [this] {
                platform::notifier(container_, showNotificationsProvider)->hide();
                if (platform::Router* r = platform::routerOf(*this)) r->push(ColleaguesPageRoute{}.location()).ignore();
            };
            stateWidget(Gtk::make_managed<MEmptyState>(p));
        }
        return;
    }
    showRows(*s);
}

Gtk::Widget* NotificationsView::buildToolbar(const NotificationsState& state) {
    auto* bar = Gtk::make_managed<platform::ChipRow>(8, 8);
    bar->set_name("notifications-toolbar");
    MSegmentedControl::Params filter;
    filter.segments = {{"all", "All"}, {"unread", "Unread"}};
    filter.selected = filter_ == NotificationsFilter::all ? "all" : "unread";
    filter.accessibleName = "Filter";
    platform::WidgetLifetime::Token alive = lifetime_.token();
    filter.onChanged = [this, alive](const std::string& id) {
        if (!alive) return;
        const NotificationsFilter next = id == "unread" ? NotificationsFilter::unread : NotificationsFilter::all;
        // After the segment's own handler has run.
        Glib::signal_idle().connect_once([this, alive, next] {
            if (alive) setFilter(next);
        });
    };
    bar->append(*Gtk::make_managed<MSegmentedControl>(filter));
    if (state.hasUnreadNotifications()) {
        MButton::Params mark;
        mark.label = "Mark all as read";
        mark.onPressed = [this] { markAllRead(); };
        auto* button = Gtk::make_managed<MButton>(mark);
        button->set_name("notifications.mark_all_read");
        button->set_valign(Gtk::ALIGN_CENTER);
        bar->append(*button);
    }
    auto* overflow = Gtk::make_managed<Gtk::MenuButton>();
    overflow->set_name("notifications.overflow");
    overflow->set_relief(Gtk::RELIEF_NONE);
    overflow->set_valign(Gtk::ALIGN_CENTER);
    overflow->add(*Gtk::make_managed<MIcon>("more_vert", 20));
    overflow->set_tooltip_text("More");
    a11y::setName(*overflow, "More");
    auto* menu = Gtk::make_managed<Gtk::Menu>();
    auto* clear = Gtk::make_managed<Gtk::MenuItem>("Clear all notifications");
    clear->set_name("clearAll");
    clear->signal_activate().connect([this] { confirmClearAll(); });
    menu->append(*clear);
    menu->show_all();
    overflow->set_popup(*menu);
    bar->append(*overflow);
    return bar;
}

void NotificationsView::setFilter(NotificationsFilter filter) {
    if (filter_ == filter) return;
    filter_ = filter;
    if (shown_) showRows(*shown_);
}

void NotificationsView::showRows(const NotificationsState& state) {
    for (Gtk::Widget* child : toolbarHost_.get_children()) platform::discardChild(toolbarHost_, *child);
    toolbarHost_.pack_start(*buildToolbar(state), Gtk::PACK_EXPAND_WIDGET);
    toolbarHost_.show_all();

    std::map<std::string, NotificationModel> next;
    std::vector<std::string> keys;
    std::vector<std::string> changed;
    bool anyShown = false;
    for (const NotificationModel& n : state.notifications) {
        if (next.count(n.id)) continue;
        keys.push_back(n.id);
        next[n.id] = n;
        auto old = byId_.find(n.id);
        if (old != byId_.end() && !(old->second == n)) changed.push_back(n.id);
        if (filter_ == NotificationsFilter::all || !n.isRead) anyShown = true;
    }
    if (state.isLoadingMore) keys.push_back(kLoadingMoreKey);
    byId_ = std::move(next);
    if (list_->keys() != keys) list_->setKeys(keys);
    for (const std::string& id : changed) list_->update(id);
    if (filter_ == NotificationsFilter::unread)
        list_->setFilter([this](const std::string& key) {
            auto it = byId_.find(key);
            return key == kLoadingMoreKey || (it != byId_.end() && !it->second.isRead);
        });
    else
        list_->setFilter({});

    Gtk::Widget* empty = nullptr;
    for (Gtk::Widget* child : listPage_.get_children())
        if (child->get_name() == "notifications-unread-empty") empty = child;
    if (empty) platform::discardChild(listPage_, *empty);
    if (!anyShown) {
        MEmptyState::Params p;
        p.title = "No unread notifications";
        p.message = "You're all caught up. View your earlier notifications.";
        p.icon = "notifications_none";
        p.actionLabel = "View all notifications";
        p.actionKey = "notifications.view_all";
        p.onAction = [this] { setFilter(NotificationsFilter::all); };
        auto* state = Gtk::make_managed<MEmptyState>(p);
        state->set_name("notifications-unread-empty");
        state->set_vexpand(true);
        listPage_.pack_start(*state, Gtk::PACK_EXPAND_WIDGET);
        state->show_all();
        pull_->hide();
    } else {
        pull_->show();
    }
    showOnly("rows");
}

std::vector<std::string> NotificationsView::shownIds() const {
    std::vector<std::string> out;
    if (!shown_) return out;
    for (const NotificationModel& n : shown_->notifications)
        if (filter_ == NotificationsFilter::all || !n.isRead) out.push_back(n.id);
    return out;
}

void NotificationsView::markAllRead() {
    platform::WidgetLifetime::Token alive = lifetime_.token();
    auto marking = platform::notifier(container_, notificationsControllerProvider)->markAllNotificationsAsRead();
    marking.onResult([this, alive](const std::monostate*, std::exception_ptr e) {
        if (!e) {
            if (alive) notificationSnack(*this, "All notifications marked as read", false);
            return;
        }
        logUiError(e, "Notifications.markAllRead");
        if (alive)
            notificationSnack(*this, userMessageFor(e, "Couldn't mark notifications as read. Please try again."), true);
    });
}

void NotificationsView::confirmClearAll() {
    platform::ConfirmationOptions o;
    o.title = "Clear all notifications";
    o.message = "This will permanently delete all notifications. This action cannot be undone.";
    o.confirmLabel = "Clear all";
    o.destructive = true;
    platform::WidgetLifetime::Token alive = lifetime_.token();
    auto asked = platform::showConfirmationDialog(*this, o);
    asked.onResult([this, alive](const bool* yes, std::exception_ptr) {
        if (!yes || !*yes || !alive) return;
        auto clearing = platform::notifier(container_, notificationsControllerProvider)->clearAllNotifications();
        clearing.onResult([this, alive](const std::monostate*, std::exception_ptr e) {
            if (!e) {
                if (alive) notificationSnack(*this, "All notifications cleared", false);
                return;
            }
            logUiError(e, "Notifications.clearAll");
            if (alive) notificationSnack(*this, userMessageFor(e, "Couldn't clear notifications. Please try again."), true);
        });
    });
}

NotificationsPage::NotificationsPage(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    ensureNotificationsStyles();
    set_name("notifications-page");
    // The top bar spans the page; going back pops, or goes home when the
    // page was opened first.
    auto* bar = Gtk::make_managed<PageBar>("Notifications", PageBar::backOr(*this, "/"));
    bar->set_name("notifications-page-bar");
    pack_start(*bar, Gtk::PACK_SHRINK);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    auto* toGrade = Gtk::make_managed<ToGradeNotificationsRow>();
    column->pack_start(*toGrade, Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<NotificationsView>(container), Gtk::PACK_EXPAND_WIDGET);
    column->set_vexpand(true);
    auto* width = Gtk::make_managed<MPageWidth>(840, column);
    width->set_vexpand(true);
    pack_start(*width, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

NotificationsOverlay::NotificationsOverlay(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    ensureNotificationsStyles();
    set_name("notifications-panel");
    get_style_context()->add_class("notifications-panel");
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    header->set_margin_start(16);
    header->set_margin_end(8);
    header->set_margin_top(8);
    auto* title = Gtk::make_managed<Gtk::Label>("Notifications");
    title->set_xalign(0);
    title->get_style_context()->add_class("notifications-panel-title");
    header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    auto* close = Gtk::make_managed<Gtk::Button>();
    close->set_name("notifications-close");
    close->set_relief(Gtk::RELIEF_NONE);
    close->add(*Gtk::make_managed<MIcon>("close", 20));
    close->set_tooltip_text("Close notifications");
    a11y::setName(*close, "Close notifications");
    platform::ProviderContainer* c = &container;
    close->signal_clicked().connect([c] { platform::notifier(*c, showNotificationsProvider)->hide(); });
    header->pack_start(*close, Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);
    view_ = Gtk::make_managed<NotificationsView>(container);
    pack_start(*view_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

std::pair<int, int> NotificationsOverlay::sizeFor(int windowWidth, int windowHeight) {
    return {std::min(450, static_cast<int>(windowWidth * 0.8)), static_cast<int>(windowHeight * 0.8)};
}

NotificationsButton::NotificationsButton(platform::ProviderContainer& container, bool includeToGradeCount,
                                         std::function<void()> onPress)
    : container_(container), includeToGradeCount_(includeToGradeCount) {
    ensureNotificationsStyles();
    set_name("notifications-button");
    set_relief(Gtk::RELIEF_NONE);
    set_valign(Gtk::ALIGN_CENTER);
    set_halign(Gtk::ALIGN_CENTER);
    set_size_request(42, 42);
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    auto* icon = Gtk::make_managed<MIcon>("notifications_none_rounded", 24);
    icon->set_halign(Gtk::ALIGN_CENTER);
    icon->set_valign(Gtk::ALIGN_CENTER);
    overlay->add(*icon);
    badge_.set_name("notifications-badge");
    badge_.get_style_context()->add_class("notifications-badge");
    badge_.set_halign(Gtk::ALIGN_END);
    badge_.set_valign(Gtk::ALIGN_START);
    badge_.set_no_show_all(true);
    overlay->add_overlay(badge_);
    add(*overlay);
    signal_clicked().connect(std::move(onPress));
    show_all();
    platform::WidgetLifetime::Token alive = lifetime_.token();
    auto again = [this, alive](const auto*, const auto&) {
        if (alive) render();
    };
    watches_.push_back(platform::listen(container_, unreadNotificationsCountProvider, again));
    if (includeToGradeCount_) {
        watches_.push_back(platform::listen(container_, gradingQueueSummaryProvider, again));
        watches_.push_back(platform::listen(container_, pendingGradeQueueProvider, again));
    }
    render();
}

NotificationsButton::~NotificationsButton() {
    for (auto& w : watches_) w.close();
}

std::string NotificationsButton::tooltipFor(std::optional<std::int64_t> count) {
    if (!count || *count < 1) return "Notifications";
    return "Notifications, " + std::to_string(*count) + " new";
}

std::string NotificationsButton::badgeText() const { return badge_.get_visible() ? badge_.get_text() : ""; }

void NotificationsButton::render() {
    const platform::AsyncValue<std::int64_t> unread = platform::read(container_, unreadNotificationsCountProvider);
    std::optional<std::int64_t> count;
    if (!unread.hasError() && unread.hasValue() && !unread.isLoading()) count = *unread.valueOrNull();
    if (count && includeToGradeCount_) {
        platform::bestEffort("to-grade count", [&] { *count += toGradeBadgeCount(container_).value_or(0); });
    }
    const std::string tip = tooltipFor(count);
    set_tooltip_text(tip);
    a11y::setName(*this, tip);
    if (count && *count > 0) {
        badge_.set_text(std::to_string(*count));
        badge_.show();
    } else {
        badge_.hide();
    }
}

}  // namespace quorvane
