#pragma once
// The floating launcher over a small router of plain pages in a real
// window, laid out as the signed-in root does it, on the virtual clock.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>

#include "app/config/theme/theme_provider.h"
#include "app/config/theme/theme_style.h"
#include "app/views/launcher/floating_launcher.h"
#include "app/views/launcher/launcher_style.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/ui/desktop_preferences.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane::launchertest {

using namespace std::chrono_literals;

// A page with a button, a text field and a long list that scrolls.
inline Gtk::Widget* plainPage(platform::RouteContext&, const platform::RouterState& s) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    box->set_name("plain-page");
    auto* button = Gtk::make_managed<Gtk::Button>(s.uri.path());
    button->set_name("page-button");
    box->pack_start(*button, Gtk::PACK_SHRINK);
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    entry->set_name("page-entry");
    box->pack_start(*entry, Gtk::PACK_SHRINK);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_name("page-scroller");
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    for (int i = 0; i < 80; ++i) list->pack_start(*Gtk::make_managed<Gtk::Label>("Row " + std::to_string(i)));
    scroller->add(*list);
    box->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    box->show_all();
    return box;
}

class LauncherTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        viewtest::startGtk();
        ThemeStyle::instance().apply(Brightness::light, false);
        g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    }
    void SetUp() override {
        support.captureUIEvent = [this](const std::string& n) { events.push_back(n); };
        support.openBugReportDialog = [this](Gtk::Widget&, const std::string& location) {
            bugReports.push_back(location);
            return platform::makeReadyFuture();
        };
        support.openFeatureRequestDialog = [this](Gtk::Widget&) {
            ++featureRequests;
            return platform::makeReadyFuture();
        };
    }
    void TearDown() override {
        window.reset();
        viewtest::settle(loop, 2);
        router.reset();
        container.reset();
        observer.reset();
        loop.runUntilIdle();
    }

    void mount(const std::string& location, int width = 1200, int height = 800, bool dark = false) {
        platform::ProviderContainer::Options options;
        options.overrides.push_back(
            currentThemeBrightnessProvider.overrideWithValue(dark ? Brightness::dark : Brightness::light));
        options.overrides.push_back(platform::reducedMotionProvider.overrideWithValue(false));
        options.overrides.push_back(launcherAssistantProvider.overrideWithValue(assistant));
        options.overrides.push_back(launcherSupportProvider.overrideWithValue(support));
        container = std::make_unique<platform::ProviderContainer>(std::move(options));
        // Every dialog, sheet and menu of the window hides the launcher.
        observer = std::make_unique<LauncherModalObserver>(suppression());
        ThemeStyle::instance().apply(dark ? Brightness::dark : Brightness::light, false);
        platform::RouterConfig cfg;
        cfg.initialLocation = location;
        for (const char* p : {"/", "/roadmap", "/create-case", "/chat/:id", "/jobs/:id", "/case/:id", "/space/:id"})
            cfg.routes.push_back(platform::GoRoute{.path = p, .builder = plainPage});
        router = platform::Router::create(std::move(cfg));
        router->attachContainer(container.get());
        window = std::make_unique<Gtk::Window>();
        host = Gtk::make_managed<platform::OverlayHost>();
        platform::ProviderScope::attach(*host, *container);
        Gtk::Widget* navigator = platform::createNavigator(router);
        launcher = Gtk::make_managed<FloatingLauncher>(routerPathFor(*router), router);
        auto* layer = Gtk::make_managed<FloatingLauncherLayer>(*FloatingLauncherLayer::routed(*navigator), *launcher);
        auto* scroll = Gtk::make_managed<LauncherScrollObserver>(*layer);
        host->add(*scroll);
        window->add(*host);
        resize(width, height);
        window->show_all();
        // Shown, it waits for the display to give it that size.
        resize(width, height);
        giveFocus();
    }
    void resize(int width, int height) {
        window->set_default_size(width, height);
        window->resize(width, height);
        viewtest::runUntil(loop, [&] {
            return !window->get_visible() ||
                   (window->get_allocated_width() == width && window->get_allocated_height() == height);
        });
        settleAll();
    }
    void settleAll() {
        viewtest::runUntil(loop, [&] {
            int w = 0, h = 0;
            window->get_size(w, h);
            return window->get_child() && window->get_child()->get_allocated_width() == w;
        });
        for (int i = 0; i < 4; ++i) {
            loop.advance(50ms);
            viewtest::settle(loop, 2);
            // Layout normally waits for the display's next frame; the tests look at once.
            gtk_container_check_resize(GTK_CONTAINER(window->gobj()));
        }
        viewtest::settle(loop, 2);
        gtk_container_check_resize(GTK_CONTAINER(window->gobj()));
    }
    void giveFocus() {
        GdkEvent* e = gdk_event_new(GDK_FOCUS_CHANGE);
        e->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window->gobj()))));
        e->focus_change.in = TRUE;
        gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_main_do_event(e);
        gdk_event_free(e);
        viewtest::settle(loop);
    }
    void go(const std::string& location) {
        router->go(location);
        settleAll();
    }
    void key(guint keyval, GdkModifierType state = GdkModifierType(0)) {
        testing::sendKeyEvent(GTK_WIDGET(window->gobj()), keyval, state);
        settleAll();
    }
    Gtk::Widget* named(const std::string& name) {
        auto found = viewtest::findAll(window.get(), name);
        return found.empty() ? nullptr : found.front();
    }
    // What hides the launcher of the mounted container.
    std::shared_ptr<FloatingLauncherSuppression> suppression() {
        return floatingLauncherSuppressionOf(container.get());
    }
    bool pillShown() { return launcher->get_visible() && launcher->pill().get_mapped(); }
    // The circle's distances from the window's right and bottom edges.
    std::pair<int, int> pillInsets() {
        const Gdk::Rectangle c = launcher->pill().circle();
        int x = 0, y = 0;
        launcher->pill().translate_coordinates(*window, c.get_x() + c.get_width(), c.get_y() + c.get_height(), x, y);
        return {window->get_allocated_width() - x, window->get_allocated_height() - y};
    }
    void shot(const std::string& name) {
        if (!std::getenv("QUORVANE_SCREENSHOT_DIR")) return;
        viewtest::paintFrames(*window, loop, 3);
        viewtest::screenshotIfAsked(*window, name);
    }

    platform::TestEventLoop loop;
    std::unique_ptr<LauncherModalObserver> observer;
    std::unique_ptr<platform::ProviderContainer> container;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
    platform::OverlayHost* host = nullptr;
    FloatingLauncher* launcher = nullptr;
    // What the container holds from the next mount on.
    std::shared_ptr<LauncherAssistant> assistant = std::make_shared<LauncherAssistant>();
    LauncherSupport support = LauncherSupport::defaults();
    std::vector<std::string> events;
    std::vector<std::string> bugReports;
    int featureRequests = 0;
};

}  // namespace quorvane::launchertest
