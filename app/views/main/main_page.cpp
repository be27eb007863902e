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
#include "app/utils/gtk_window_manager.h"
#include "app/views/deferred/deferred_page.h"
#include "app/views/main/account/profile_card_menu.h"
#include "app/views/main/lazy_indexed_stack.h"
#include "app/views/placeholder/placeholder_page.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/widget_lifetime.h"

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

Future<void> onWindowMove(ProviderContainer& container, WindowBoundsReader bounds) {
    bool fullscreen = read(container, fullscreenProvider);
    std::shared_ptr<WindowPreferences> prefs = read(container, windowPreferencesProvider);
    if (prefs) prefs->setFullscreen(fullscreen);
    if (!prefs || !bounds) co_return;
    WindowRect rect;
    try {
        auto pendingRect = bounds();
        rect = co_await std::move(pendingRect);
    } catch (...) {
        co_return;  // nothing saved
    }
    prefs->recordMove(fullscreen, WindowPoint{rect.x, rect.y});
}

Future<void> onWindowResize(ProviderContainer& container, WindowBoundsReader bounds) {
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
    prefs->recordResize(fullscreen, WindowSize{rect.width, rect.height});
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

namespace {

void goToTab(Gtk::Widget& from, MainTab tab) {
    if (Router* r = routerOf(from)) r->go(MainTabs::location(tab));
}

std::string tabLabel(MainTab tab) {
    switch (tab) {
        case MainTab::feed: return "Feed";
        case MainTab::personal: return "My cases";
        case MainTab::veska: return "Veska";
        case MainTab::colleagues: return "Colleagues";
        case MainTab::messages: return "Messages";
        case MainTab::spaces: return "Spaces";
        case MainTab::admin: return "Admin";
        case MainTab::map: return "Map";
        case MainTab::me: return "Me";
    }
    return "";
}

// The tab pages that later parts of the application bring.
LazyIndexedStack::PageBuilder tabPage(MainTab tab, int mapSlot, bool desktop) {
    switch (tab) {
        case MainTab::feed: return [] { return placeholderPage("FeedPage"); };
        case MainTab::personal: return [] { return placeholderPage("PersonalFeedPage"); };
        case MainTab::veska: return [] { return DeferredVeskaChatPage{}.build(); };
        case MainTab::colleagues:
            return [desktop] { return placeholderPage("DiscoverPage", {{"showHeading", boolText(desktop)}}); };
        case MainTab::messages: return [] { return placeholderPage("ChatsPage"); };
        case MainTab::spaces: return [] { return placeholderPage("SpacesPage"); };
        case MainTab::admin: return [] { return DeferredAdminDashboardPage{}.build(); };
        case MainTab::map:
            return [mapSlot] { return placeholderPage("MapPage", {{"slot", std::to_string(mapSlot)}}); };
        case MainTab::me: return [] { return placeholderPage("MeHubPage"); };
    }
    return [] { return placeholderPage("FeedPage"); };
}

class TabLayout : public Gtk::Box {
public:
    using Gtk::Box::Box;
    virtual void setTab(std::optional<MainTab> tab) = 0;
    virtual LazyIndexedStack& stack() = 0;
};

// The desktop layout: a navigation rail beside the tab stack in MainTab order.
class DesktopView : public TabLayout {
public:
    explicit DesktopView(std::optional<MainTab> tab) : TabLayout(Gtk::ORIENTATION_HORIZONTAL, 0), stack_(builders()) {
        set_name("main-desktop-view");
        rail_.set_name("main-rail");
        rail_.set_size_request(124, -1);
        auto* account = Gtk::make_managed<ProfileCardMenu>(ProfileCardMenu::Params{
            .idPrefix = "desktop-rail",
            .collapsed = false,
            .onViewProfile = [this] { ProfileCardMenu::goToOwnProfile(*this); },
            .pushHelp = true});
        // The card's own space plus the rail's 12 at the sides.
        account->set_margin_top(12);
        account->set_margin_start(14);
        account->set_margin_end(16);
        account->set_margin_bottom(24);
        rail_.pack_start(*account, Gtk::PACK_SHRINK);
        for (MainTab t : MainTabs::values()) {
            auto* b = Gtk::make_managed<Gtk::Button>(tabLabel(t));
            b->set_name("rail-" + MainTabs::id(t));
            b->set_relief(Gtk::RELIEF_NONE);
            b->signal_clicked().connect([this, t] { goToTab(*this, t); });
            rail_.pack_start(*b, Gtk::PACK_SHRINK);
            buttons_.push_back(b);
        }
        pack_start(rail_, Gtk::PACK_SHRINK);
        pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL), Gtk::PACK_SHRINK);
        pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);
        setTab(tab);
        show_all();
    }
    void setTab(std::optional<MainTab> tab) override {
        MainTab t = tab.value_or(MainTab::feed);
        stack_.setIndex(MainTabs::index(t));
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            bool selected = static_cast<int>(i) == MainTabs::index(t);
            auto ctx = buttons_[i]->get_style_context();
            if (selected)
                ctx->add_class("selected");
            else
                ctx->remove_class("selected");
            // Until the rail has its own look, the selected entry is raised.
            buttons_[i]->set_relief(selected ? Gtk::RELIEF_NORMAL : Gtk::RELIEF_NONE);
        }
    }
    LazyIndexedStack& stack() override { return stack_; }

private:
    static std::vector<LazyIndexedStack::PageBuilder> builders() {
        std::vector<LazyIndexedStack::PageBuilder> out;
        for (MainTab t : MainTabs::values()) out.push_back(tabPage(t, 7, true));
        return out;
    }
    Gtk::Box rail_{Gtk::ORIENTATION_VERTICAL, 2};
    std::vector<Gtk::Button*> buttons_;
    LazyIndexedStack stack_;
};

// The phone layout: seven slots above a bar of five destinations.
class MobileView : public TabLayout {
public:
    explicit MobileView(std::optional<MainTab> tab) : TabLayout(Gtk::ORIENTATION_VERTICAL, 0), stack_(builders()) {
        set_name("main-mobile-view");
        bar_.set_name("main-bottom-nav");
        bar_.set_homogeneous(true);
        struct Destination {
            const char* label;
            std::optional<MainTab> tab;
        };
        const Destination destinations[] = {{"Feed", MainTab::feed},
                                            {"Spaces", MainTab::spaces},
                                            {"Messages", MainTab::messages},
                                            {"CE", std::nullopt},
                                            {"Me", MainTab::me}};
        for (const auto& d : destinations) {
            auto* b = Gtk::make_managed<Gtk::Button>(d.label);
            b->set_relief(Gtk::RELIEF_NONE);
            std::optional<MainTab> target = d.tab;
            if (target) {
                b->signal_clicked().connect([this, target] {
                    if (phonePosition(*target) != stack_.index()) goToTab(*this, *target);
                });
            } else {
                b->set_sensitive(false);  // the credentials area comes with its own feature
            }
            bar_.pack_start(*b, Gtk::PACK_EXPAND_WIDGET);
        }
        pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);
        pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), Gtk::PACK_SHRINK);
        pack_start(bar_, Gtk::PACK_SHRINK);
        setTab(tab);
        show_all();
    }
    void setTab(std::optional<MainTab> tab) override { stack_.setIndex(phonePosition(tab)); }
    LazyIndexedStack& stack() override { return stack_; }

private:
    static std::vector<LazyIndexedStack::PageBuilder> builders() {
        const MainTab slots[] = {MainTab::feed,   MainTab::personal, MainTab::veska, MainTab::messages,
                                 MainTab::spaces, MainTab::map,      MainTab::me};
        std::vector<LazyIndexedStack::PageBuilder> out;
        for (MainTab t : slots) out.push_back(tabPage(t, 5, false));
        return out;
    }
    LazyIndexedStack stack_;
    Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 0};
};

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
        add(content_);
        content_.show();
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
            layout_ = Gtk::make_managed<DesktopView>(tab_);
        else
            layout_ = Gtk::make_managed<MobileView>(tab_);
        content_.pack_start(*layout_, Gtk::PACK_EXPAND_WIDGET);
        layout_->show();
    }

    void onAllocated(int width) {
        bool want = usesDesktopLayout(width);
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

Gtk::Widget* createMainPage(std::optional<MainTab> tab, Router* router, std::string pageKey,
                            ProviderContainer* container, MainPageOptions options) {
    return Gtk::make_managed<MainPage>(tab, router, std::move(pageKey), container, std::move(options));
}

}  // namespace quorvane
