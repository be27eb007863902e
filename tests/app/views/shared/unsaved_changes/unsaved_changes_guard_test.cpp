// The unsaved-changes guard in a real window over a real router and the
// navigator's Escape: Back and route changes ask only while there is
// unsaved work, Cancel stays and asks again, a second route change while
// the question is up is refused, two guarded pages ask only the upper one,
// the keep choice leaves without the discard action, a failing discard
// action still leaves, and a guard that goes while it asks takes its
// question (and the open-question mark) with it.
#include <gtest/gtest.h>

#include <atk/atk.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <map>

#include "app/config/theme/theme_style.h"
#include "app/views/shared/unsaved_changes/unsaved_changes_guard.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "platform/router/gtk/navigator.h"
#include "platform/ui/discard_child.h"
#include "platform/router/router.h"
#include "platform/ui/overlay_host.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane {
namespace {

namespace vt = viewtest;
using namespace platform;

// What one guarded page of the test is given.
struct FormSetup {
    bool dirty = false;
    bool enabled = true;
    std::optional<std::string> keepLabel;
    std::string title = "Discard your changes?";
};

class UnsavedChangesGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::startGtk();
        ThemeStyle::instance().apply(Brightness::light, false);
        openWindow();
    }
    void TearDown() override {
        window.reset();
        vt::settle(loop);
        router.reset();
    }

    GoRoute guardedRoute(const std::string& path, bool exitHook = true) {
        GoRoute r{.path = path, .builder = [this, path](RouteContext&, const RouterState&) -> Gtk::Widget* {
                      FormSetup& f = forms[path];
                      auto* content = Gtk::make_managed<Gtk::Label>("form " + path);
                      return Gtk::make_managed<UnsavedChangesGuard>(
                          UnsavedChangesGuard::Params{.isDirty = [this, path] { return forms[path].dirty; },
                                                      .title = f.title,
                                                      .message = "Anything you have typed will be lost.",
                                                      .discardLabel = "Discard",
                                                      .keepLabel = f.keepLabel,
                                                      .onDiscard = [this]() -> Future<void> {
                                                          ++discards;
                                                          if (discardAction) return discardAction();
                                                          return makeReadyFuture();
                                                      },
                                                      .enabled = f.enabled},
                          *content);
                  }};
        if (exitHook) {
            r.onExit = [](RouteContext&, const RouterState& s) { return UnsavedChangesGuard::confirmRouteExit(s); };
            r.onExitAsksUser = true;
        }
        return r;
    }
    void openWindow() {
        RouterConfig cfg;
        cfg.routes = {GoRoute{.path = "/", .builder = [](RouteContext&, const RouterState&) -> Gtk::Widget* {
                                  return Gtk::make_managed<Gtk::Label>("home");
                              }},
                      guardedRoute("/form"), guardedRoute("/second"), guardedRoute("/plain", false)};
        router = Router::create(cfg);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(640, 480);
        host = Gtk::make_managed<OverlayHost>();
        host->add(*createNavigator(router));
        window->add(*host);
        window->show_all();
        vt::settle(loop);
    }
    void open(const std::string& path) {
        router->push(path).ignore();
        vt::settle(loop);
        ASSERT_EQ(onTop(), path);
    }
    // The path of the page on top (a pushed page keeps the location).
    std::string onTop() { return router->top() ? router->top()->state.uri.path() : std::string(); }
    void escape() {
        vt::sendKey(*window, loop, GDK_KEY_Escape);
        vt::settle(loop);
    }
    Gtk::Button* button(const std::string& key) {
        auto all = vt::findAll(window.get(), key);
        return all.empty() ? nullptr : dynamic_cast<Gtk::Button*>(all.front());
    }
    void press(const std::string& key) {
        Gtk::Button* b = button(key);
        ASSERT_NE(b, nullptr) << key;
        b->clicked();
        vt::settle(loop);
    }
    bool asking() { return button(UnsavedChangesGuard::kCancelKey) != nullptr; }
    UnsavedChangesGuard* guardOnTop() {
        for (Gtk::Widget* w : vt::findAll(window.get(), UnsavedChangesGuard::kName))
            if (w->get_mapped()) return dynamic_cast<UnsavedChangesGuard*>(w);
        return nullptr;
    }
    std::vector<std::string> texts(Gtk::Widget* root) {
        std::vector<std::string> out;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (auto* l = dynamic_cast<Gtk::Label*>(w)) out.push_back(l->get_text());
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* ch : c->get_children()) walk(ch);
        };
        walk(root);
        return out;
    }
    static std::string accessibleId(Gtk::Widget& w) {
        const char* id = atk_object_get_accessible_id(gtk_widget_get_accessible(w.gobj()));
        return id ? id : "";
    }

    TestEventLoop loop;
    std::map<std::string, FormSetup> forms;
    int discards = 0;
    std::function<Future<void>()> discardAction;
    std::shared_ptr<Router> router;
    std::unique_ptr<Gtk::Window> window;
    OverlayHost* host = nullptr;
};

TEST_F(UnsavedChangesGuardTest, AFormWithoutChangesClosesAtOnceWithoutAsking) {
    open("/form");
    UnsavedChangesGuard* guard = guardOnTop();
    ASSERT_NE(guard, nullptr);
    EXPECT_FALSE(guard->leaveApproved());
    escape();
    EXPECT_FALSE(asking());
    EXPECT_EQ(onTop(), "/");
    EXPECT_EQ(host->layerCount(), 0);
}

TEST_F(UnsavedChangesGuardTest, BackAsksCancelStaysAndAsksAgainDiscardLeaves) {
    forms["/form"].dirty = true;
    open("/form");
    escape();
    ASSERT_TRUE(asking());
    // The question as assistive tools and automation find it.
    auto* dialog = vt::findAll(window.get(), CDialog::kName).front();
    const auto shown = texts(dialog);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Discard your changes?"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Anything you have typed will be lost."), shown.end());
    EXPECT_EQ(accessibleId(*button(UnsavedChangesGuard::kCancelKey)), "unsaved-changes-cancel");
    EXPECT_EQ(accessibleId(*button(UnsavedChangesGuard::kDiscardKey)), "unsaved-changes-discard");
    EXPECT_EQ(button(UnsavedChangesGuard::kDiscardKey)->get_label(), "Discard");
    EXPECT_TRUE(button(UnsavedChangesGuard::kDiscardKey)->get_style_context()->has_class("c-dialog-danger"));
    vt::paintFrames(*window, loop, 2);
    vt::screenshotIfAsked(*window, "unsaved_changes_question");
    press(UnsavedChangesGuard::kCancelKey);
    EXPECT_FALSE(asking());
    EXPECT_EQ(onTop(), "/form");
    EXPECT_FALSE(guardOnTop()->leaveApproved());

    escape();
    ASSERT_TRUE(asking());
    press(UnsavedChangesGuard::kDiscardKey);
    EXPECT_EQ(onTop(), "/");
    EXPECT_EQ(discards, 1);
    // One question for the one Back: the pop's exit hook found leaving approved.
    EXPECT_EQ(host->layerCount(), 0);
}

TEST_F(UnsavedChangesGuardTest, AGuardTurnedOffLetsBackCloseThePageWithoutAsking) {
    forms["/plain"] = FormSetup{.dirty = true, .enabled = false};
    open("/plain");
    escape();
    EXPECT_FALSE(asking());
    EXPECT_EQ(onTop(), "/");
}

TEST_F(UnsavedChangesGuardTest, ARouteChangeAsksAndASecondOneMeanwhileIsRefused) {
    forms["/form"].dirty = true;
    open("/form");
    router->go("/second");
    vt::settle(loop);
    ASSERT_TRUE(asking());
    EXPECT_TRUE(UnsavedChangesGuard::routeQuestionOpen());
    // Asked again while the question is up: refused at once, no second dialog.
    RouterState leaving = router->top()->state;
    auto second = UnsavedChangesGuard::confirmRouteExit(leaving);
    ASSERT_TRUE(second.isReady());
    EXPECT_FALSE(second.get());
    EXPECT_EQ(host->layerCount(), 1);
    press(UnsavedChangesGuard::kCancelKey);
    EXPECT_FALSE(UnsavedChangesGuard::routeQuestionOpen());
    EXPECT_EQ(onTop(), "/form");

    // Asked again at the next change; Discard lets it go.
    router->go("/second");
    vt::settle(loop);
    ASSERT_TRUE(asking());
    press(UnsavedChangesGuard::kDiscardKey);
    EXPECT_EQ(onTop(), "/second");
    EXPECT_FALSE(UnsavedChangesGuard::routeQuestionOpen());
}

TEST_F(UnsavedChangesGuardTest, TwoGuardedPagesAskOnlyTheUpperOne) {
    forms["/form"] = FormSetup{.dirty = true, .title = "Lower page?"};
    forms["/second"] = FormSetup{.dirty = true, .title = "Upper page?"};
    open("/form");
    open("/second");
    EXPECT_EQ(UnsavedChangesGuard::activeCount(), 2u);
    escape();
    ASSERT_TRUE(asking());
    EXPECT_EQ(host->layerCount(), 1);
    const auto shown = texts(vt::findAll(window.get(), CDialog::kName).front());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Upper page?"), shown.end());
    press(UnsavedChangesGuard::kDiscardKey);
    EXPECT_EQ(onTop(), "/form");
    EXPECT_FALSE(asking());
    EXPECT_EQ(UnsavedChangesGuard::activeCount(), 1u);
    EXPECT_FALSE(guardOnTop()->leaveApproved());
}

TEST_F(UnsavedChangesGuardTest, TheKeepChoiceLeavesWithoutDiscardingAndDiscardWaitsForItsAction) {
    forms["/form"] = FormSetup{.dirty = true, .keepLabel = std::string("Keep draft"), .title = "Leave this case?"};
    open("/form");
    escape();
    ASSERT_NE(button(UnsavedChangesGuard::kKeepKey), nullptr);
    // Cancel, Discard, Keep draft: in that order, keyed.
    auto* row = button(UnsavedChangesGuard::kCancelKey)->get_parent();
    std::vector<std::string> order;
    for (Gtk::Widget* w : dynamic_cast<Gtk::Container*>(row)->get_children()) order.push_back(w->get_name());
    EXPECT_EQ(order, (std::vector<std::string>{"unsaved-changes-cancel", "unsaved-changes-discard",
                                               "unsaved-changes-keep"}));
    EXPECT_EQ(accessibleId(*button(UnsavedChangesGuard::kKeepKey)), "unsaved-changes-keep");
    vt::paintFrames(*window, loop, 2);
    vt::screenshotIfAsked(*window, "unsaved_changes_keep_question");
    press(UnsavedChangesGuard::kKeepKey);
    EXPECT_EQ(onTop(), "/");
    EXPECT_EQ(discards, 0);

    // Discard: the page stays until the discard action has finished.
    open("/form");
    Promise<void> discarding;
    discardAction = [&] { return discarding.future(); };
    escape();
    press(UnsavedChangesGuard::kDiscardKey);
    EXPECT_EQ(discards, 1);
    EXPECT_EQ(onTop(), "/form");
    discarding.setValue();
    vt::settle(loop);
    EXPECT_EQ(onTop(), "/");
}

TEST_F(UnsavedChangesGuardTest, AFailingDiscardActionStillLeaves) {
    forms["/form"].dirty = true;
    discardAction = [] { return makeFailedFuture<void>(std::runtime_error("draft locked")); };
    open("/form");
    router->go("/");
    vt::settle(loop);
    press(UnsavedChangesGuard::kDiscardKey);
    EXPECT_EQ(discards, 1);
    EXPECT_EQ(onTop(), "/");
    EXPECT_FALSE(UnsavedChangesGuard::routeQuestionOpen());
}

TEST_F(UnsavedChangesGuardTest, AGuardThatGoesWhileAskingTakesItsQuestionAndTheMarkWithIt) {
    forms["/form"].dirty = true;
    open("/form");
    router->go("/");
    vt::settle(loop);
    ASSERT_TRUE(UnsavedChangesGuard::routeQuestionOpen());
    ASSERT_EQ(UnsavedChangesGuard::activeCount(), 1u);
    // The pages go (the member signed out): the question goes with them.
    OverlayHost* keptHost = host;
    discardChild(*keptHost, *keptHost->get_child());
    vt::settle(loop);
    EXPECT_EQ(UnsavedChangesGuard::activeCount(), 0u);
    EXPECT_EQ(keptHost->layerCount(), 0);
    EXPECT_FALSE(UnsavedChangesGuard::routeQuestionOpen());

    // The next guard asks its own question rather than being refused.
    window.reset();
    vt::settle(loop);
    openWindow();
    forms["/form"].dirty = true;
    open("/form");
    router->go("/");
    vt::settle(loop);
    EXPECT_TRUE(asking());
}

TEST_F(UnsavedChangesGuardTest, ARouteWithoutAGuardOnScreenMayAlwaysBeLeft) {
    RouterState elsewhere;
    elsewhere.pageKey = "no-such-page";
    auto answer = UnsavedChangesGuard::confirmRouteExit(elsewhere);
    ASSERT_TRUE(answer.isReady());
    EXPECT_TRUE(answer.get());
    // A dirty guard that is not on screen does not ask either.
    forms["/form"].dirty = true;
    open("/form");
    RouterState leaving = router->top()->state;
    window->hide();
    vt::settle(loop);
    auto hidden = UnsavedChangesGuard::confirmRouteExit(leaving);
    ASSERT_TRUE(hidden.isReady());
    EXPECT_TRUE(hidden.get());
}

}  // namespace
}  // namespace quorvane
