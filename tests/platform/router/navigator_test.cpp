#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include "platform/async/test_event_loop.h"
#include "platform/router/gtk/navigator.h"

using namespace platform;

namespace {

// A page that counts the new states it hears.
class CountingPage : public Gtk::Label, public RoutePageUpdates {
public:
    explicit CountingPage(const RouterState& s) : Gtk::Label(s.uri.toString()) {}
    void routeStateChanged(const RouterState& s) override {
        ++updates;
        set_text(s.uri.toString());
    }
    int updates = 0;
};

// Takes Escape itself, as an open popup would.
class EscapeEater : public Gtk::Button {
public:
    EscapeEater() : Gtk::Button("eat") {}
    bool on_key_press_event(GdkEventKey* ev) override {
        if (ev->keyval == GDK_KEY_Escape) {
            ++eaten;
            return true;
        }
        return Gtk::Button::on_key_press_event(ev);
    }
    int eaten = 0;
};

PageBuilder labelPage() {
    return [](RouteContext&, const RouterState& s) -> Gtk::Widget* { return Gtk::make_managed<CountingPage>(s); };
}

}  // namespace

class NavigatorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
        Gtk::Main::init_gtkmm_internals();
    }
    void SetUp() override {
        RouterConfig cfg;
        cfg.routes = {
            GoRoute{.path = "/", .name = "main", .builder = labelPage(), .routes = {
                GoRoute{.path = "chat/:id", .name = "chat", .builder = labelPage()},
                GoRoute{.path = "eat", .builder = [this](RouteContext&, const RouterState&) -> Gtk::Widget* {
                    eater = Gtk::make_managed<EscapeEater>();
                    return eater;
                }},
                GoRoute{.path = "broken", .builder = [](RouteContext&, const RouterState&) -> Gtk::Widget* {
                    throw std::runtime_error("cannot build");
                }},
                GoRoute{.path = "roadmap", .builder = [this](RouteContext&, const RouterState& s) -> Gtk::Widget* {
                    ++roadmapBuilds;
                    return Gtk::make_managed<Gtk::Label>("roadmap " + s.queryParameter("section").value_or("-"));
                }, .routes = {
                    GoRoute{.path = "item/:id", .builder = labelPage()},
                }},
            }},
        };
        router = Router::create(cfg);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(400, 300);
        nav = createNavigator(router);
        window->add(*nav);
        window->show_all();
        settle();
    }
    void TearDown() override { window.reset(); }

    void settle() {
        for (int i = 0; i < 5; ++i) {
            loop.runUntilIdle();
            while (gtk_events_pending()) gtk_main_iteration_do(false);
        }
    }
    Gtk::Widget* visiblePage() {
        auto* stack = dynamic_cast<Gtk::Stack*>(nav);
        auto* host = dynamic_cast<Gtk::Container*>(stack->get_visible_child());
        if (!host) return nullptr;
        auto children = host->get_children();
        return children.empty() ? nullptr : children.front();
    }
    std::string visibleText() {
        auto* l = dynamic_cast<Gtk::Label*>(visiblePage());
        return l ? std::string(l->get_text()) : std::string("<none>");
    }
    bool sendKey(guint keyval, GdkModifierType mods) {
        GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
        ev->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window->gobj()))));
        ev->key.keyval = keyval;
        ev->key.state = mods;
        ev->key.send_event = TRUE;
        ev->key.time = GDK_CURRENT_TIME;
        gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
        gboolean handled = gtk_widget_event(GTK_WIDGET(window->gobj()), ev);
        gdk_event_free(ev);
        settle();
        return handled;
    }

    TestEventLoop loop;
    std::shared_ptr<Router> router;
    std::unique_ptr<Gtk::Window> window;
    Gtk::Widget* nav = nullptr;
    EscapeEater* eater = nullptr;
    int roadmapBuilds = 0;
};

TEST_F(NavigatorTest, ShowsTheTopPageAndKeepsThePagesBelow) {
    EXPECT_EQ(visibleText(), "/");
    Gtk::Widget* mainPage = visiblePage();
    router->push("/chat/1").ignore();
    settle();
    EXPECT_EQ(visibleText(), "/chat/1");
    EXPECT_EQ(routerOf(*visiblePage()), router.get());
    ASSERT_NE(routeStateOf(*visiblePage()), nullptr);
    EXPECT_EQ(routeStateOf(*visiblePage())->name, "chat");
    router->pop();
    settle();
    EXPECT_EQ(visiblePage(), mainPage);  // the same page, not rebuilt
}

TEST_F(NavigatorTest, SameKeyHearsItsNewStateAndAnotherIdGetsAFreshPage) {
    auto* main = dynamic_cast<CountingPage*>(visiblePage());
    ASSERT_NE(main, nullptr);
    router->go("/?tab=messages");
    settle();
    EXPECT_EQ(visiblePage(), main);
    EXPECT_EQ(main->updates, 1);
    EXPECT_EQ(visibleText(), "/?tab=messages");
    router->go("/chat/1");
    settle();
    Gtk::Widget* first = visiblePage();
    router->go("/chat/2");
    settle();
    EXPECT_NE(visiblePage(), first);
    EXPECT_EQ(visibleText(), "/chat/2");
}

TEST_F(NavigatorTest, EscapeAndAltLeftActAsBack) {
    router->push("/chat/1").ignore();
    router->push("/chat/2").ignore();
    settle();
    EXPECT_TRUE(sendKey(GDK_KEY_Escape, GdkModifierType(0)));
    EXPECT_EQ(visibleText(), "/chat/1");
    EXPECT_TRUE(sendKey(GDK_KEY_Left, GDK_MOD1_MASK));
    EXPECT_EQ(visibleText(), "/");
    // At the root there is nothing to go back to.
    EXPECT_FALSE(sendKey(GDK_KEY_Escape, GdkModifierType(0)));
    // Left without Alt is no Back.
    router->push("/chat/3").ignore();
    settle();
    sendKey(GDK_KEY_Left, GdkModifierType(0));
    EXPECT_EQ(visibleText(), "/chat/3");
}

TEST_F(NavigatorTest, AFocusedControlThatTakesEscapeKeepsIt) {
    router->push("/eat").ignore();
    settle();
    ASSERT_NE(eater, nullptr);
    eater->grab_focus();
    sendKey(GDK_KEY_Escape, GdkModifierType(0));
    EXPECT_EQ(eater->eaten, 1);
    EXPECT_EQ(router->pages().size(), 2u);
}

TEST_F(NavigatorTest, APageThatFailsToBuildShowsTheErrorPage) {
    router->go("/broken");
    settle();
    auto* host = dynamic_cast<Gtk::Container*>(dynamic_cast<Gtk::Stack*>(nav)->get_visible_child());
    ASSERT_NE(host, nullptr);
    auto* box = dynamic_cast<Gtk::Container*>(host->get_children().front());
    ASSERT_NE(box, nullptr);
    auto labels = box->get_children();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(labels[1])->get_text(), "/broken");
}

TEST_F(NavigatorTest, UnmatchedLocationShowsTheRoutersErrorBuilder) {
    RouterConfig cfg;
    cfg.routes = {GoRoute{.path = "/"}};
    cfg.errorBuilder = [](RouteContext&, const RouterState& s) -> Gtk::Widget* {
        return Gtk::make_managed<Gtk::Label>("missing " + s.uri.path());
    };
    auto r = Router::create(cfg);
    Gtk::Window w;
    Gtk::Widget* n = createNavigator(r);
    w.add(*n);
    w.show_all();
    r->go("/nope");
    settle();
    auto* host = dynamic_cast<Gtk::Container*>(dynamic_cast<Gtk::Stack*>(n)->get_visible_child());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(host->get_children().front())->get_text(), "missing /nope");
}

// A page that does not listen for new states is built again when only its
// query changes, so it never shows the old arguments; a page below its child
// is not rebuilt for the child's query.
TEST_F(NavigatorTest, APageWhoseQueryChangesIsBuiltAgainUnlessItListens) {
    router->go("/roadmap");
    settle();
    EXPECT_EQ(visibleText(), "roadmap -");
    EXPECT_EQ(roadmapBuilds, 1);
    router->go("/roadmap?section=ideas");
    settle();
    EXPECT_EQ(visibleText(), "roadmap ideas");
    EXPECT_EQ(roadmapBuilds, 2);
    router->go("/roadmap?section=ideas");
    settle();
    EXPECT_EQ(roadmapBuilds, 2);  // the same arguments keep the page
    router->go("/roadmap/item/7?tab=votes");
    settle();
    EXPECT_EQ(visibleText(), "/roadmap/item/7?tab=votes");
    router->go("/roadmap/item/7?tab=comments");
    settle();
    EXPECT_EQ(roadmapBuilds, 3);  // once: below its child it has no query of its own
    router->go("/roadmap");
    settle();
    EXPECT_EQ(roadmapBuilds, 3);
    EXPECT_EQ(visibleText(), "roadmap -");
}

// A page without a route goes on the back stack; Escape pops it with no value
// and the page below comes back as it was.
TEST_F(NavigatorTest, APageWithoutARouteIsPushedAndAnswersWhenPopped) {
    Gtk::Widget* mainPage = visiblePage();
    auto primer = router->pushPage(PageRoute{.name = "primer", .builder = [](RouteContext&) -> Gtk::Widget* {
        return Gtk::make_managed<Gtk::Label>("primer");
    }});
    settle();
    EXPECT_EQ(visibleText(), "primer");
    EXPECT_EQ(router->location(), "/");
    EXPECT_TRUE(sendKey(GDK_KEY_Escape, GdkModifierType(0)));
    ASSERT_TRUE(primer.isReady());
    EXPECT_FALSE(primer.get().has_value());
    EXPECT_EQ(visiblePage(), mainPage);

    auto editor = router->pushPage(PageRoute{.name = "editor", .builder = [](RouteContext&) -> Gtk::Widget* {
        return Gtk::make_managed<Gtk::Label>("editor");
    }, .fullscreenDialog = true});
    settle();
    EXPECT_EQ(visibleText(), "editor");
    EXPECT_TRUE(visiblePage()->get_style_context()->has_class("fullscreen-dialog"));
    router->pop(std::string("saved"));
    settle();
    ASSERT_TRUE(editor.isReady());
    EXPECT_EQ(std::any_cast<std::string>(editor.get()), "saved");
    EXPECT_EQ(visiblePage(), mainPage);
}

// A pushed page's exit guard decides whether Escape or pop leaves it.
TEST_F(NavigatorTest, APushedPagesExitGuardKeepsItUntilItAnswersYes) {
    Gtk::Widget* mainPage = visiblePage();
    bool allow = false;
    int asked = 0;
    auto editor = router->pushPage(PageRoute{.name = "editor",
                                             .builder = [](RouteContext&) -> Gtk::Widget* {
                                                 return Gtk::make_managed<Gtk::Label>("editor");
                                             },
                                             .onExit = [&]() -> Future<bool> {
                                                 ++asked;
                                                 return makeReadyFuture(allow);
                                             }});
    settle();
    EXPECT_TRUE(sendKey(GDK_KEY_Escape, GdkModifierType(0)));
    settle();
    router->pop(std::string("saved"));
    settle();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(editor.isReady());
    EXPECT_EQ(visibleText(), "editor");
    allow = true;
    router->pop(std::string("saved"));
    settle();
    ASSERT_TRUE(editor.isReady());
    EXPECT_EQ(std::any_cast<std::string>(editor.get()), "saved");
    EXPECT_EQ(visiblePage(), mainPage);
}
