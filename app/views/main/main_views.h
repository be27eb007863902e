#pragma once
// The two layouts of the main page and what they share. Internal to the
// main page.
#include <gtkmm/box.h>

#include <functional>
#include <optional>

#include "app/config/root/main_tab.h"
#include "app/views/main/lazy_indexed_stack.h"
#include "platform/state/provider_container.h"
#include "platform/async/lifetime.h"

namespace quorvane {

// Widths of the root's breakpoints: up to 550 mobile, 551 to 1000 tablet.
bool inTabletRange(double width);

class TabLayout : public Gtk::Box {
public:
    using Gtk::Box::Box;
    virtual void setTab(std::optional<MainTab> tab) = 0;
    // The main page's width, for the layout's own rules.
    virtual void setWidth(int) {}
    virtual LazyIndexedStack& stack() = 0;
};

// The page of a tab, in the layouts' stacks. `container` may be null.
LazyIndexedStack::PageBuilder tabPage(MainTab tab, int mapSlot, bool desktop, platform::ProviderContainer* container);
// The feed tab's page (also the administration slot's fallback).
Gtk::Widget* feedTabPageOf(platform::ProviderContainer* container);

// Replaces the location with the feed tab after the current frame, when
// `stillDue` (asked then) says the move is still wanted.
void toFeedAfterFrame(Gtk::Widget& from, platform::WidgetLifetime& lifetime, std::function<bool()> stillDue);

TabLayout* makeDesktopView(std::optional<MainTab> tab, platform::ProviderContainer* container, int width);
TabLayout* makeMobileView(std::optional<MainTab> tab, platform::ProviderContainer* container);

}  // namespace quorvane
