#pragma once
// What the notifications journeys look for in the windows of the process:
// a button by its label, the entry of a row's overflow menu, the list the
// controller holds and a row's tile.
#include <gtkmm/button.h>
#include <gtkmm/container.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include <functional>
#include <optional>
#include <string>

#include "app/providers/notifications/notification_providers.h"
#include "app/views/notifications/notification_tile.h"
#include "app/views/notifications/notifications_view.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/virtual_list.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane::notifications_journey {

// A mapped button with that label under `root`.
inline Gtk::Button* buttonLabelledUnder(Gtk::Widget* root, const std::string& label) {
    std::function<Gtk::Button*(Gtk::Widget*)> walk = [&](Gtk::Widget* w) -> Gtk::Button* {
        if (!w || !w->get_mapped()) return nullptr;
        if (auto* b = dynamic_cast<Gtk::Button*>(w); b && b->get_label() == label) return b;
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : c->get_children())
                if (Gtk::Button* found = walk(child)) return found;
        return nullptr;
    };
    return walk(root);
}

// A mapped button with that label in any of the process's windows.
inline Gtk::Button* buttonLabelled(const std::string& label) {
    for (Gtk::Window* top : Gtk::Window::list_toplevels())
        if (Gtk::Button* found = buttonLabelledUnder(top, label)) return found;
    return nullptr;
}

// The last entry of the overflow menu under `root` (a row's "Delete").
inline Gtk::MenuItem* overflowEntryUnder(Gtk::Widget* root) {
    Gtk::MenuItem* entry = nullptr;
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
        if (auto* m = dynamic_cast<Gtk::MenuButton*>(w); m && m->get_popup())
            for (Gtk::Widget* child : m->get_popup()->get_children())
                if (auto* item = dynamic_cast<Gtk::MenuItem*>(child)) entry = item;
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : c->get_children()) walk(child);
    };
    walk(root);
    return entry;
}

// The controller's list once it has one.
inline std::optional<NotificationsState> listedIn(platform::ProviderContainer& container) {
    const auto v = platform::read(container, notificationsControllerProvider);
    if (v.isLoading() || !v.valueOrNull()) return std::nullopt;
    return *v.valueOrNull();
}

// The first loaded notification of that type.
inline std::optional<NotificationModel> firstListedOf(platform::ProviderContainer& container, NotificationType type) {
    const auto s = listedIn(container);
    if (!s) return std::nullopt;
    for (const auto& n : s->notifications)
        if (n.type == type) return n;
    return std::nullopt;
}

// Whether a notification of that type is loaded; if not, asks for the next
// page when one can be asked for. For a wait's condition.
inline bool listedOrPagedOn(platform::ProviderContainer& container, NotificationType type) {
    if (firstListedOf(container, type)) return true;
    const auto s = listedIn(container);
    if (s && s->hasMore && !s->isLoadingMore)
        platform::notifier(container, notificationsControllerProvider)->loadMoreNotifications().ignore();
    return false;
}

// The tile of that notification, scrolled into view.
inline NotificationTile* tileIn(NotificationsView* view, platform::TestEventLoop& loop, const std::string& id) {
    if (!view) return nullptr;
    view->list()->scrollToKey(id);
    viewtest::settle(loop, 2);
    return dynamic_cast<NotificationTile*>(view->list()->rowContent(id));
}

}  // namespace quorvane::notifications_journey
