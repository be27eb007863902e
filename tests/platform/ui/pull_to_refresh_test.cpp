#include "platform/ui/pull_to_refresh.h"

#include <atk/atk.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>

#include <malloc.h>
#include <stdexcept>

#include "platform/ui/dialogs.h"
#include "platform/ui/input_observer.h"
#include "tests/platform/ui/pointer_events.h"
#include "tests/platform/ui/refresh_test_support.h"
#include "ui_test_support.h"

using platform::PullToRefresh;

namespace {

class RefreshTest : public UiTest {
protected:
    // A pull-to-refresh over an error state that fills the viewport; each
    // refresh waits for the test to finish it.
    void build(bool longList = false) {
        Gtk::ScrolledWindow* scrolled = nullptr;
        if (longList) {
            scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
            scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            rows->set_size_request(-1, 3000);
            scrolled->add(*rows);
        } else {
            state = Gtk::make_managed<Gtk::Label>("Couldn't load the roadmap");
            scrolled = &platform::makeCenteredScrollable(*state);
        }
        control = &waits.addTo(*content, *scrolled);
        pump();
    }

    void finish() {
        ASSERT_TRUE(pending.has_value());
        auto p = std::move(*pending);
        pending.reset();
        p.setValue();
        pump();
    }

    // The window that the scrolled content draws into, where a touchpad's
    // scrolling arrives.
    GdkWindow* scrollTarget() { return quorvane::testing::viewportWindow(*control); }

    // A touchpad pull: `steps` events of `dy` each, then the fingers lift.
    void pull(int steps, double dy = -1) {
        for (int i = 0; i < steps; ++i) quorvane::testing::sendSmoothScroll(scrollTarget(), dy);
        pump();
        quorvane::testing::sendSmoothScroll(scrollTarget(), 0, true);
        pump();
    }

    Gtk::Widget* indicator() {
        for (Gtk::Widget* child : control->get_children())
            if (child->get_style_context()->has_class("quorvane-refresh-indicator")) return child;
        return nullptr;
    }

    PullToRefresh* control = nullptr;
    Gtk::Label* state = nullptr;
    quorvane::testing::WaitingRefreshes waits;
    int& runs = waits.runs;
    std::optional<platform::Promise<void>>& pending = waits.pending;
};

TEST_F(RefreshTest, F5PressedThreeTimesDuringOneRefreshRunsOne) {
    build();
    for (int i = 0; i < 3; ++i) key(GDK_KEY_F5);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(control->isRefreshing());
    finish();
    EXPECT_FALSE(control->isRefreshing());
    key(GDK_KEY_F5);
    EXPECT_EQ(runs, 2);
    finish();
}

TEST_F(RefreshTest, TheKeyboardWayIsF5OrControlR) {
    struct Case {
        guint keyval;
        GdkModifierType state;
        bool refreshes;
    };
    const Case cases[] = {
        {GDK_KEY_F5, GdkModifierType(0), true},
        {GDK_KEY_r, GDK_CONTROL_MASK, true},
        {GDK_KEY_r, GdkModifierType(0), false},
        {GDK_KEY_F5, GDK_CONTROL_MASK, false},
        {GDK_KEY_r, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK), false},
    };
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyval);
        runs = 0;
        key(c.keyval, c.state);
        EXPECT_EQ(runs, c.refreshes ? 1 : 0);
        if (pending) finish();
    }
}

TEST_F(RefreshTest, ShowsAndNamesItsProgressWhileTheRefreshRuns) {
    build();
    ASSERT_NE(indicator(), nullptr);
    EXPECT_FALSE(indicator()->get_visible());
    auto f = control->refresh();
    pump();
    EXPECT_TRUE(indicator()->get_visible());
    EXPECT_TRUE(indicator()->get_mapped());
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(indicator()->gobj()));
    EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_PROGRESS_BAR);
    EXPECT_STREQ(atk_object_get_name(accessible), "Refreshing");
    // A second start joins the running refresh.
    auto again = control->refresh();
    EXPECT_EQ(runs, 1);
    finish();
    EXPECT_TRUE(f.isReady());
    EXPECT_TRUE(again.isReady());
    EXPECT_FALSE(indicator()->get_visible());
}

TEST_F(RefreshTest, AFailedRefreshEndsTheProgressAndHandsBackItsError) {
    build();
    auto f = control->refresh();
    pump();
    auto p = std::move(*pending);
    pending.reset();
    p.setError(std::make_exception_ptr(std::runtime_error("offline")));
    pump();
    ASSERT_TRUE(f.isReady());
    EXPECT_TRUE(f.hasError());
    f.ignore();
    EXPECT_FALSE(control->isRefreshing());
    EXPECT_FALSE(indicator()->get_visible());
}

TEST_F(RefreshTest, ATouchpadPullPastTheTopRefreshesAShortOneDoesNot) {
    // The error state fits its viewport, and it still pulls.
    build();
    pull(1);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(control->pullDistance(), 0);
    EXPECT_FALSE(indicator()->get_visible());
    // Held and not yet let go: the ring shows the pull.
    for (int i = 0; i < 2; ++i) quorvane::testing::sendSmoothScroll(scrollTarget(), -1);
    pump();
    EXPECT_GT(control->pullDistance(), 0);
    EXPECT_TRUE(indicator()->get_visible());
    EXPECT_EQ(runs, 0);
    pull(10);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(control->isRefreshing());
    // Pulling again while it runs starts nothing.
    pull(10);
    EXPECT_EQ(runs, 1);
    finish();
}

TEST_F(RefreshTest, AMouseWheelTurnedUpAtTheTopDoesNotPull) {
    build();
    for (int i = 0; i < 10; ++i) quorvane::testing::sendSmoothScroll(scrollTarget(), -1, false, false);
    pump();
    EXPECT_EQ(control->pullDistance(), 0);
    EXPECT_FALSE(indicator()->get_visible());
    EXPECT_EQ(runs, 0);
}

TEST_F(RefreshTest, ScrollingUpALongListAwayFromItsTopIsOnlyScrolling) {
    build(true);
    auto v = control->scrolled().get_vadjustment();
    v->set_value(500);
    pump();
    pull(10);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(control->pullDistance(), 0);
}

TEST_F(RefreshTest, AWatchedWindowStillScrollsItsLists) {
    // Idle detection watches the same window: it must see the scrolling and
    // leave it to the list.
    build(true);
    int scrolls = 0;
    platform::InputObserver observer(*window, [&](const platform::InputEvent& e) {
        if (e.kind == platform::InputEvent::Kind::scroll) ++scrolls;
    });
    auto v = control->scrolled().get_vadjustment();
    ASSERT_EQ(v->get_value(), 0);
    quorvane::testing::sendSmoothScroll(scrollTarget(), 1);
    pump();
    EXPECT_GT(v->get_value(), 0);
    EXPECT_EQ(scrolls, 1);
}

TEST_F(RefreshTest, TouchAndKineticOvershootOfTheTopRefreshes) {
    build();
    g_signal_emit_by_name(control->scrolled().gobj(), "edge-overshot", GTK_POS_BOTTOM);
    pump();
    EXPECT_EQ(runs, 0);
    g_signal_emit_by_name(control->scrolled().gobj(), "edge-overshot", GTK_POS_TOP);
    g_signal_emit_by_name(control->scrolled().gobj(), "edge-overshot", GTK_POS_TOP);
    pump();
    EXPECT_EQ(runs, 1);
    finish();
}

TEST_F(RefreshTest, TheKeysLeaveItAloneUnderADialogOrWhenHidden) {
    build();
    auto dialog = platform::showDialog<int>(
        *below, [](auto) -> Gtk::Widget* { return Gtk::make_managed<Gtk::Button>("OK"); }, {"Filter"});
    pump();
    key(GDK_KEY_F5);
    EXPECT_EQ(runs, 0);
    key(GDK_KEY_Escape);
    ASSERT_TRUE(dialog.isReady());
    control->hide();
    pump();
    key(GDK_KEY_F5);
    EXPECT_EQ(runs, 0);
    control->show();
    pump();
    key(GDK_KEY_F5);
    EXPECT_EQ(runs, 1);
    finish();
}

TEST_F(RefreshTest, TheCentredStateFillsTheViewportAndStaysNarrow) {
    build();
    content->set_size_request(1200, -1);
    quorvane::testing::resizeWindow(*window, 1200, 480, [this] { pump(); });
    int x = 0, y = 0;
    state->translate_coordinates(*control, 0, 0, x, y);
    int middle = y + state->get_allocated_height() / 2;
    EXPECT_NEAR(middle, control->get_allocated_height() / 2, 2);
    EXPECT_LE(state->get_allocated_width(), 420);
    EXPECT_NEAR(x + state->get_allocated_width() / 2, control->get_allocated_width() / 2, 2);
}

}  // namespace

namespace {

TEST_F(UiTest, AnUnmanagedOneTakenOutOfItsWindowLeavesNoHandlerBehind) {
    // Its members go before GTK destroys the widget, which unparents the
    // scrolled window and tells the hierarchy: nothing may reach them then.
    auto& scrolled = platform::makeCenteredScrollable(*Gtk::make_managed<Gtk::Label>("Nothing here yet"));
    const auto before = content->get_children().size();
    {
        PullToRefresh control(scrolled, [] { return platform::makeReadyFuture(); });
        content->add(control);
        control.show_all();
        pump();
    }
    pump();
    EXPECT_EQ(content->get_children().size(), before);
}

}  // namespace

namespace {

// The page a refresh rebuilds goes with its pull-to-refresh, from inside the
// refresh it started: F5 and the pull leave nothing of it in use.
TEST_F(UiTest, ARefreshThatDestroysItsOwnerEndsCleanly) {
    // Freed memory scribbled over, so a read of the gone control fails here
    // rather than passing by luck.
    mallopt(M_PERTURB, 0x55);
    struct Unperturb {
        ~Unperturb() { mallopt(M_PERTURB, 0); }
    } unperturb;
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "F5" : "overshoot");
        auto& scrolled = platform::makeCenteredScrollable(*Gtk::make_managed<Gtk::Label>("Nothing here yet"));
        PullToRefresh* control = nullptr;
        int runs = 0;
        control = Gtk::make_managed<PullToRefresh>(scrolled, [&] {
            ++runs;
            content->remove(*control);
            delete control;
            control = nullptr;
            return platform::makeReadyFuture();
        });
        content->pack_start(*control, Gtk::PACK_EXPAND_WIDGET);
        content->show_all();
        pump();
        if (byKey)
            key(GDK_KEY_F5);
        else
            g_signal_emit_by_name(scrolled.gobj(), "edge-overshot", GTK_POS_TOP);
        pump();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(control, nullptr);
        // The window still takes keys after its observer went mid-event.
        key(GDK_KEY_F5);
        EXPECT_EQ(runs, 1);
    }
}

}  // namespace
