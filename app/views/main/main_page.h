#pragma once
// The signed-in home page: one of the main tabs, chosen by the "tab" query
// value, in the desktop layout (navigation rail) from 550 logical pixels of
// window width, in the phone layout (bottom bar) below it.
#include <functional>
#include <optional>
#include <string>

#include "app/config/root/main_tab.h"
#include "app/utils/window.h"
#include "app/views/main/nav/nav_model.h"
#include "platform/async/future.h"
#include "platform/state/notifier_provider.h"

namespace Gtk {
class Box;
class Widget;
}
namespace platform {
class RouteContext;
class Router;
struct RouterState;
}  // namespace platform

namespace quorvane {

// Below this width the phone layout applies.
inline constexpr double kPhoneLayoutBelow = 550;
// True from 550 on, and for a width that is not a number.
bool usesDesktopLayout(double width);

// Back on the main page pops it only on the feed tab (or no tab); on any
// other tab Back goes to "/?tab=feed" instead.
bool mainTabAllowsPop(std::optional<MainTab> tab);

// The phone stack's slot of a tab (feed 0, personal 1, veska 2, messages 3,
// spaces 4, map 5, me 6); 0 for a tab with no phone slot.
int phonePosition(std::optional<MainTab> tab);

// The phone bar's destination that stands for a tab (feed when none), or
// none for the assistant and administration tabs.
std::optional<PhoneNavDestination> selectedPhoneDestination(std::optional<MainTab> tab);

// The phone app bar's ask action, given the origin location and the typed
// text; the launcher fills it.
using MobileAskVeska = std::function<void(Gtk::Widget& context, const std::string& origin, const std::string& text)>;

// The me tab's page; the me hub fills it.
using MeTabPageBuilder = std::function<Gtk::Widget*(platform::ProviderContainer* container)>;

// What the home tab's top slots hold: the banner above the feed (the profile
// photo prompt until the onboarding's home banner takes it) and an invisible
// watcher (the Google photo offer's host); empty until those areas arrive.
using HomeSlotBuilder = std::function<Gtk::Widget*()>;
// Fills `slot` with what `builder` makes, if anything.
void fillHomeSlot(Gtk::Box& slot, const HomeSlotBuilder& builder);

// What stands around the main view (the notification primer's gate): the
// widget to add in place of `content`; none until that area arrives.
using MainViewGate = std::function<Gtk::Widget*(Gtk::Widget& content, platform::ProviderContainer* container)>;

struct CreateButtonActions;
// The desktop Create button's actions (the profile-photo ask, the create
// menu), opening from `context`; the button does nothing until the posts
// area fills it.
using DesktopCreateActions = std::function<CreateButtonActions(Gtk::Widget& context)>;
// The narrow top bar's "+" (a managed widget); a plain button until then.
using MobileCreateButtonBuilder = std::function<Gtk::Widget*()>;

// The bell of the top bar (a managed widget): `includeToGradeCount` is true
// on the narrow app bar; `onTap` opens the overlay or the page, as the
// layout decides.
using NotificationsButtonBuilder = std::function<Gtk::Widget*(platform::ProviderContainer& container,
                                                              bool includeToGradeCount, std::function<void()> onTap)>;
// The notifications panel of the desktop layout (a managed widget).
using NotificationsOverlayBuilder = std::function<Gtk::Widget*(platform::ProviderContainer& container)>;

// What later areas put into the main page, as one value the container holds
// (mainPageSlotsProvider). Each is empty until its area arrives; the
// production wiring overrides the value with the areas that have.
// The feed and personal tabs' pages (the feed area fills them).
using FeedTabPageBuilder = std::function<Gtk::Widget*(platform::ProviderContainer* container)>;
// The top bar's search field (a managed widget) and what fills the results
// overlay `host`, shown while it has results.
using SearchFieldBuilder = std::function<Gtk::Widget*(Gtk::Widget& context, bool phone,
                                                      platform::ProviderContainer* container)>;
using SearchResultsFiller = std::function<void(Gtk::Box& host, platform::ProviderContainer* container)>;

// The colleagues tab's page; `showHeader` on the desktop layout.
using DiscoverTabPageBuilder = std::function<Gtk::Widget*(platform::ProviderContainer* container, bool showHeader)>;
// The map tab's page, told the position of its own tab.
using MapTabPageBuilder = std::function<Gtk::Widget*(platform::ProviderContainer* container, int slot)>;

struct MainPageSlots {
    MeTabPageBuilder meTabPage;
    // The spaces tab's page, built like the me tab's.
    MeTabPageBuilder spacesTabPage;
    // The messages tab's page, built like the me tab's.
    MeTabPageBuilder chatsTabPage;
    FeedTabPageBuilder feedTabPage;
    FeedTabPageBuilder personalTabPage;
    DiscoverTabPageBuilder discoverTabPage;
    MapTabPageBuilder mapTabPage;
    SearchFieldBuilder searchField;
    SearchResultsFiller searchResults;
    HomeSlotBuilder homeTopBanner;
    HomeSlotBuilder homePhotoOfferHost;
    MainViewGate mainViewGate;
    MobileAskVeska mobileAskVeska;
    DesktopCreateActions desktopCreate;
    MobileCreateButtonBuilder mobileCreateButton;
    NotificationsButtonBuilder notificationsButton;
    NotificationsOverlayBuilder notificationsOverlay;
};
// Kept; every slot empty unless overridden at the root.
extern const platform::Provider<MainPageSlots> mainPageSlotsProvider;
// What `container` holds; every slot empty without one.
MainPageSlots mainPageSlotsOf(platform::ProviderContainer* container);

// The desktop rail: collapsed or expanded, expanded at every start.
class SidebarCollapsed : public platform::Notifier<bool> {
public:
    bool build() override { return false; }
    // Flips the state and answers the new one.
    bool toggle();
};
extern const platform::NotifierProvider<SidebarCollapsed> sidebarCollapsedProvider;

// How the main page learns the window's bounds (the window manager).
using WindowBoundsReader = std::function<platform::Future<WindowRect>()>;

// The window-listener handlers: they save the full-screen flag and the
// window's position or size into the window preferences held by the
// container (nothing without preferences; a failed read saves nothing).
platform::Future<void> onWindowMove(platform::ProviderContainer& container, WindowBoundsReader bounds);
platform::Future<void> onWindowResize(platform::ProviderContainer& container, WindowBoundsReader bounds);

struct MainPageOptions {
    // Default: the window manager of the page's toplevel window.
    WindowBoundsReader windowBounds;
};

// The page (a managed widget) for the route "/": `router` and `pageKey` tie
// its back handling to its page; `container` gives it the window state (it
// saves no geometry without one).
Gtk::Widget* createMainPage(std::optional<MainTab> tab, platform::Router* router, std::string pageKey,
                            platform::ProviderContainer* container, MainPageOptions options = {});
// The page of the signed-in router's "/", with the tab its location names.
Gtk::Widget* buildMainPage(platform::RouteContext& ctx, const platform::RouterState& s);

// The selected position of the nearest enclosing tab stack, or nothing
// outside one. Pages use it to know whether they are the visible tab.
struct MainTabScope {
    static std::optional<int> selectedIndexOf(Gtk::Widget& widget);
};

}  // namespace quorvane
