#include "app/views/main/main_page.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>
#include <glibmm/main.h>

#include <cmath>

#include "app/config/root/root_providers.h"
#include "app/core/startup_trace/journey_trace.h"
#include "app/utils/gtk_window_manager.h"
#include "app/views/deferred/deferred_page.h"
#include "app/views/main/account/profile_card_menu.h"
#include "app/views/main/lazy_indexed_stack.h"
#include "app/views/main/main_views.h"
#include "app/config/router/records/main.h"
#include "platform/state/providers.h"
#include "platform/ui/frame_callbacks.h"
#include "app/widgets/shared/placeholder_page.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/discard_child.h"
#include "platform/async/lifetime.h"

namespace quorvane {

using namespace platform;

const NotifierProvider<SidebarCollapsed> sidebarCollapsedProvider("sidebarCollapsedProvider", Lifetime::kept);

bool SidebarCollapsed::toggle() {
    bool next = !state();
    setState(next);
    return next;
}

bool usesDesktopLayout(double width) { return std::isnan(width) || width >= kPhoneLayoutBelow; }

bool mainTabAllowsPop(std::optional<MainTab> tab) { return !tab || *tab == MainTab::feed; }

int phonePosition(std::optional<MainTab> tab) {
    switch (tab.value_or(MainTab::feed)) {
        case MainTab::feed: return 0;
        case MainTab::personal: return 1;
        case MainTab::veska: return 2;
        case MainTab::messages: return 3;
        case MainTab::spaces: return 4;
        case MainTab::map: return 5;
        case MainTab::me: return 6;
        case MainTab::colleagues:
        case MainTab::admin: return 0;
    }
    return 0;
}

namespace {

using RecordBounds = void (*)(WindowPreferences&, bool fullscreen, const WindowRect&);

// Saves the full-screen flag, then what `record` takes of the window's
// bounds (nothing without preferences; a failed read saves nothing).
Future<void> saveWindowBounds(ProviderContainer& container, WindowBoundsReader bounds, RecordBounds record) {
    bool fullscreen = read(container, fullscreenProvider);
    std::shared_ptr<WindowPreferences> prefs = read(container, windowPreferencesProvider);
    if (prefs) prefs->setFullscreen(fullscreen);
    if (!prefs || !bounds) co_return;
    WindowRect rect;
    try {
        auto pendingRect = bounds();
        rect = co_await std::move(pendingRect);
    } catch (...) {
        co_return;
    }
    record(*prefs, fullscreen, rect);
}

}  // namespace

Future<void> onWindowMove(ProviderContainer& container, WindowBoundsReader bounds) {
    return saveWindowBounds(container, std::move(bounds), [](WindowPreferences& p, bool full, const WindowRect& r) {
        p.recordMove(full, WindowPoint{r.x, r.y});
    });
}

Future<void> onWindowResize(ProviderContainer& container, WindowBoundsReader bounds) {
    return saveWindowBounds(container, std::move(bounds), [](WindowPreferences& p, bool full, const WindowRect& r) {
        p.recordResize(full, WindowSize{r.width, r.height});
    });
}

std::optional<int> MainTabScope::selectedIndexOf(Gtk::Widget& widget) {
    GtkWidget* w = widget.gobj();
    while (w) {
        if (void* data = g_object_get_data(G_OBJECT(w), "quorvane-main-tab-stack"))
            return static_cast<LazyIndexedStack*>(data)->index();
        w = gtk_widget_get_parent(w);
    }
    return std::nullopt;
}

bool inTabletRange(double width) { return width > 550 && width <= 1000; }

Gtk::Widget* feedTabPageOf(ProviderContainer* container) {
    if (const auto page = mainPageSlotsOf(container).feedTabPage) return page(container);
    // The feed's stand-in has no rows to wait for: the start-up work held
    // back for the feed's first rows may begin.
    JourneyTrace::instance().releaseStartupWork();
    return placeholderPage("FeedPage");
}

// The tab pages that later parts of the application bring.
LazyIndexedStack::PageBuilder tabPage(MainTab tab, int mapSlot, bool desktop, ProviderContainer* container) {
    switch (tab) {
        case MainTab::feed:
            return [container] { return feedTabPageOf(container); };
        case MainTab::personal:
            return [container] {
                if (const auto page = mainPageSlotsOf(container).personalTabPage) return page(container);
                return placeholderPage("PersonalFeedPage");
            };
        case MainTab::veska:
            return [container] { return DeferredVeskaChatPage{container}.build(codeUnitsOf(container)); };
        case MainTab::colleagues:
            return [desktop, container] {
                if (const auto page = mainPageSlotsOf(container).discoverTabPage)
                    if (Gtk::Widget* built = page(container, desktop)) return built;
                return placeholderPage("DiscoverPage", {{"showHeading", boolText(desktop)}});
            };
        case MainTab::messages:
            return [container] {
                if (const auto page = mainPageSlotsOf(container).chatsTabPage) return page(container);
                return placeholderPage("ChatsPage");
            };
        case MainTab::spaces:
            return [container] {
                if (const auto page = mainPageSlotsOf(container).spacesTabPage) return page(container);
                return placeholderPage("SpacesPage");
            };
        case MainTab::admin: return [container] { return DeferredAdminDashboardPage{}.build(codeUnitsOf(container)); };
        case MainTab::map:
            return [mapSlot, container] {
                if (const auto page = mainPageSlotsOf(container).mapTabPage)
                    if (Gtk::Widget* built = page(container, mapSlot)) return built;
                return placeholderPage("MapPage", {{"slot", std::to_string(mapSlot)}});
            };
        case MainTab::me:
            return [container] {
                if (const auto hub = mainPageSlotsOf(container).meTabPage) return hub(container);
                return placeholderPage("MeHubPage");
            };
    }
    return [container] { return feedTabPageOf(container); };
}

void toFeedAfterFrame(Gtk::Widget& from, WidgetLifetime& lifetime, std::function<bool()> stillDue) {
    auto alive = lifetime.token();
    Gtk::Widget* widget = &from;
    addPostFrameCallback([alive, widget, stillDue = std::move(stillDue)] {
        if (!alive || !stillDue()) return;
        MainPageRoute feed;
        feed.tab = MainTabs::id(MainTab::feed);
        if (Router* r = routerOf(*widget)) feed.go(*r);
    });
}

namespace {

bool isTextField(Gtk::Widget* w) {
    return dynamic_cast<Gtk::Entry*>(w) != nullptr || dynamic_cast<Gtk::TextView*>(w) != nullptr;
}

// An event box: presses anywhere on the page pass through it, also where no
// control of its own is.
class MainPage : public Gtk::EventBox, public RoutePageUpdates {
public:
    MainPage(std::optional<MainTab> tab, Router* router, std::string pageKey, ProviderContainer* container,
             MainPageOptions options)
        : tab_(tab), container_(container), options_(std::move(options)) {
        set_name("main-page");
        set_hexpand(true);
        set_vexpand(true);
        add_events(Gdk::BUTTON_PRESS_MASK);
        Gtk::Widget* root = &content_;
        if (const auto gate = mainPageSlotsOf(container_).mainViewGate) root = gate(content_, container_);
        add(*root);
        content_.show();
        root->show();
        // A press anywhere takes the keyboard focus away from a text field;
        // the press then goes on to what is under it.
        focusClearer_ = Gtk::GestureMultiPress::create(*this);
        focusClearer_->set_propagation_phase(Gtk::PHASE_CAPTURE);
        focusClearer_->signal_pressed().connect([this](int, double, double) {
            auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
            if (top && isTextField(top->get_focus())) top->unset_focus();
        });
        if (router) {
            backScope_ = router->backDispatcher().addPopScope(
                std::move(pageKey), [this] { return mainTabAllowsPop(tab_); },
                [router] { router->go(MainTabs::location(MainTab::feed)); });
        }
        buildLayout(true);
        signal_size_allocate().connect([this](Gtk::Allocation& a) { onAllocated(a.get_width()); }, false);
        signal_hierarchy_changed().connect([this](Gtk::Widget*) { watchWindow(); });
    }
    ~MainPage() override {
        lifetime_.end();
        configureConnection_.disconnect();
    }

    void routeStateChanged(const RouterState& state) override {
        tab_ = mainTabFromUri(state.uri);
        if (layout_) layout_->setTab(tab_);
    }

private:
    void buildLayout(bool desktop) {
        if (layout_) platform::discardChild(content_, *layout_);
        desktop_ = desktop;
        if (desktop)
            layout_ = makeDesktopView(tab_, container_, get_allocated_width());
        else
            layout_ = makeMobileView(tab_, container_);
        content_.pack_start(*layout_, Gtk::PACK_EXPAND_WIDGET);
        layout_->show();
    }

    void onAllocated(int width) {
        bool want = usesDesktopLayout(width);
        if (want == desktop_ && layout_) layout_->setWidth(width);
        if (want == desktop_ || switchPending_) return;
        // The layouts are exchanged after this allocation, not inside it.
        switchPending_ = true;
        Glib::signal_idle().connect_once(sigc::mem_fun(*this, &MainPage::applyWidth));
    }

    void applyWidth() {
        switchPending_ = false;
        bool want = usesDesktopLayout(get_allocated_width());
        if (want != desktop_) buildLayout(want);
    }

    void watchWindow() {
        configureConnection_.disconnect();
        auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
        if (!top || !container_) return;
        top->get_position(lastX_, lastY_);
        top->get_size(lastW_, lastH_);
        configureConnection_ = top->signal_configure_event().connect(
            [this](GdkEventConfigure* ev) {
                bool moved = ev->x != lastX_ || ev->y != lastY_;
                bool resized = ev->width != lastW_ || ev->height != lastH_;
                lastX_ = ev->x;
                lastY_ = ev->y;
                lastW_ = ev->width;
                lastH_ = ev->height;
                WindowBoundsReader bounds = boundsReader();
                if (moved) onWindowMove(*container_, bounds).ignore();
                if (resized) onWindowResize(*container_, bounds).ignore();
                return false;
            },
            false);
    }

    WindowBoundsReader boundsReader() {
        if (options_.windowBounds) return options_.windowBounds;
        auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
        if (!top) return {};
        auto alive = lifetime_.token();
        GtkWindow* window = top->gobj();
        return [alive, window]() -> Future<WindowRect> {
            if (!alive) return Future<WindowRect>::failed(std::make_exception_ptr(
                std::runtime_error("the main page is gone")));
            return GtkWindowManager(window).getBounds();
        };
    }

    std::optional<MainTab> tab_;
    ProviderContainer* container_;
    MainPageOptions options_;
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 0};
    Glib::RefPtr<Gtk::GestureMultiPress> focusClearer_;
    BackDispatcher::Registration backScope_;
    TabLayout* layout_ = nullptr;
    bool desktop_ = true;
    bool switchPending_ = false;
    sigc::connection configureConnection_;
    int lastX_ = 0, lastY_ = 0, lastW_ = 0, lastH_ = 0;
    platform::WidgetLifetime lifetime_;
};

}  // namespace

const platform::Provider<MainPageSlots> mainPageSlotsProvider(
    "mainPageSlotsProvider", [](platform::Ref) { return MainPageSlots{}; }, platform::Lifetime::kept);

MainPageSlots mainPageSlotsOf(ProviderContainer* container) {
    if (!container) return {};
    return read(*container, mainPageSlotsProvider);
}

void fillHomeSlot(Gtk::Box& slot, const HomeSlotBuilder& builder) {
    if (!builder) return;
    Gtk::Widget* content = builder();
    if (!content) return;
    slot.pack_start(*content, Gtk::PACK_SHRINK);
    // A content that shows itself only when due is left to do so.
    if (!content->get_no_show_all()) content->show();
}

Gtk::Widget* createMainPage(std::optional<MainTab> tab, Router* router, std::string pageKey,
                            ProviderContainer* container, MainPageOptions options) {
    return Gtk::make_managed<MainPage>(tab, router, std::move(pageKey), container, std::move(options));
}

Gtk::Widget* buildMainPage(platform::RouteContext& ctx, const platform::RouterState& s) {
    return createMainPage(MainTabs::fromId(MainPageRoute::fromState(s).tab), &ctx.router(), s.pageKey,
                          ctx.hasContainer() ? &ctx.container() : nullptr);
}

}  // namespace quorvane
