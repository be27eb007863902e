#pragma once
// The member's notifications on screen: the list with its filter, toolbar,
// paging, pull-to-refresh and states; the full page; the desktop overlay;
// the bell with the unread badge.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/providers/notifications/notification_providers.h"
#include "app/views/notifications/notification_tile.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider.h"

namespace platform {
class PullToRefresh;
class VirtualList;
}  // namespace platform

namespace quorvane {

enum class NotificationsFilter { all, unread };

class NotificationsView : public Gtk::Box {
public:
    explicit NotificationsView(platform::ProviderContainer& container);
    ~NotificationsView() override;

    NotificationsFilter filter() const { return filter_; }
    void setFilter(NotificationsFilter filter);
    platform::Future<void> refresh();
    platform::VirtualList* list() const { return list_; }
    // The shown rows' ids, in order.
    std::vector<std::string> shownIds() const;

private:
    void render(const platform::AsyncValue<NotificationsState>& value);
    void showOnly(const std::string& name);
    void showRows(const NotificationsState& state);
    Gtk::Widget* buildToolbar(const NotificationsState& state);
    void markAllRead();
    void confirmClearAll();

    platform::ProviderContainer& container_;
    NotificationsFilter filter_ = NotificationsFilter::all;
    std::optional<NotificationsState> shown_;
    std::shared_ptr<InlineConnectMemory> memory_ = std::make_shared<InlineConnectMemory>();
    Gtk::Stack stack_;
    Gtk::Box listPage_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box toolbarHost_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::ScrolledWindow* rowsScroll_ = nullptr;
    platform::PullToRefresh* pull_ = nullptr;
    platform::VirtualList* list_ = nullptr;
    std::map<std::string, NotificationModel> byId_;
    platform::WidgetLifetime lifetime_;
};

// "/notifications": the title, the to-grade row and the list, 840 wide.
class NotificationsPage : public Gtk::Box {
public:
    explicit NotificationsPage(platform::ProviderContainer& container);
};

// The panel over the main page on wide windows.
class NotificationsOverlay : public Gtk::Box {
public:
    explicit NotificationsOverlay(platform::ProviderContainer& container);
    // 0.8 of the window wide (at most 450) and 0.8 of it high.
    static std::pair<int, int> sizeFor(int windowWidth, int windowHeight);
    NotificationsView& view() { return *view_; }

private:
    NotificationsView* view_ = nullptr;
};

// The bell. `onPress` opens the overlay or the page, as the layout it sits
// in decides (the desktop layout from 550 up, the narrow one below).
class NotificationsButton : public Gtk::Button {
public:
    NotificationsButton(platform::ProviderContainer& container, bool includeToGradeCount,
                        std::function<void()> onPress);
    ~NotificationsButton() override;
    // "Notifications", or "Notifications, N new".
    static std::string tooltipFor(std::optional<std::int64_t> count);
    std::string badgeText() const;

private:
    void render();
    platform::ProviderContainer& container_;
    bool includeToGradeCount_;
    Gtk::Label badge_;
    std::vector<platform::ProviderSubscription> watches_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
