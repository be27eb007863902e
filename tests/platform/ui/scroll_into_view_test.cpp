#include <gtkmm/adjustment.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cmath>

#include "motion_test_support.h"
#include "platform/ui/scroll_into_view.h"
#include "ui_test_support.h"

using platform::TweenEnd;
using namespace std::chrono_literals;

namespace {

// Thirty rows of 50 in a viewport 300 high.
class ScrollIntoViewTest : public UiTest {
protected:
    ScrollIntoViewTest() {
        scrolled = motiontest::labelColumn("Row", 30, 50, 300, 300, rows);
        content->pack_start(*scrolled, Gtk::PACK_SHRINK);
        window->show_all();
        pump();
        adj = scrolled->get_vadjustment();
    }
    // The row's top in the visible area.
    int shownAt(Gtk::Widget& row) {
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(row.gobj(), gtk_bin_get_child(GTK_BIN(scrolled->gobj())), 0, 0, &x, &y);
        return y;
    }
    static platform::ScrollIntoViewOptions moving() {
        platform::ScrollIntoViewOptions o;
        o.tween.reducedMotion = false;
        return o;
    }
    Gtk::ScrolledWindow* scrolled = nullptr;
    std::vector<Gtk::Label*> rows;
    Glib::RefPtr<Gtk::Adjustment> adj;
};

TEST_F(ScrollIntoViewTest, BringsTheTopToATenthOfTheViewOverThreeHundredMs) {
    ASSERT_EQ(adj->get_page_size(), 300);
    auto end = platform::scrollIntoView(*scrolled, *rows[12], moving());
    loop.advance(150ms);
    pump();
    const double mid = adj->get_value();
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 570);
    EXPECT_FALSE(end.isReady());
    loop.advance(150ms + platform::Tween::frameInterval);
    pump();
    ASSERT_TRUE(end.isReady());
    EXPECT_EQ(end.get(), TweenEnd::finished);
    EXPECT_DOUBLE_EQ(adj->get_value(), 12 * 50 - 30);
    EXPECT_EQ(shownAt(*rows[12]), 30);
}

TEST_F(ScrollIntoViewTest, StaysWithinTheContent) {
    struct Case {
        int row;
        double start;
        double expected;
    };
    // Near the end it stops at the last page; near the top at zero, also
    // when it has to move up.
    const Case cases[] = {{29, 0, 1500 - 300}, {0, 400, 0}, {5, 900, 250 - 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        adj->set_value(c.start);
        pump();
        auto end = platform::scrollIntoView(*scrolled, *rows[c.row], moving());
        loop.advance(400ms);
        pump();
        EXPECT_EQ(end.get(), TweenEnd::finished);
        EXPECT_DOUBLE_EQ(adj->get_value(), c.expected);
    }
}

TEST_F(ScrollIntoViewTest, ALaterCallOrTheMembersScrollingTakesOver) {
    auto first = platform::scrollIntoView(*scrolled, *rows[20], moving());
    loop.advance(100ms);
    auto second = platform::scrollIntoView(*scrolled, *rows[4], moving());
    loop.advance(400ms);
    pump();
    EXPECT_EQ(first.get(), TweenEnd::cancelled);
    EXPECT_EQ(second.get(), TweenEnd::finished);
    EXPECT_DOUBLE_EQ(adj->get_value(), 4 * 50 - 30);

    auto third = platform::scrollIntoView(*scrolled, *rows[25], moving());
    loop.advance(100ms);
    GdkEvent* e = gdk_event_new(GDK_SCROLL);
    e->scroll.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(scrolled->gobj()))));
    e->scroll.direction = GDK_SCROLL_DOWN;
    gdk_event_set_device(e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(GTK_WIDGET(scrolled->gobj()), e);
    gdk_event_free(e);
    pump();
    const double whereLeft = adj->get_value();
    loop.advance(400ms);
    pump();
    EXPECT_EQ(third.get(), TweenEnd::cancelled);
    EXPECT_DOUBLE_EQ(adj->get_value(), whereLeft);
}

TEST_F(ScrollIntoViewTest, NothingMovesForAWidgetOutside) {
    adj->set_value(100);
    auto end = platform::scrollIntoView(*scrolled, *below, moving());
    pump();
    EXPECT_EQ(end.get(), TweenEnd::cancelled);
    EXPECT_DOUBLE_EQ(adj->get_value(), 100);
}

TEST_F(ScrollIntoViewTest, ReducedMotionJumps) {
    platform::ScrollIntoViewOptions o;
    o.tween.reducedMotion = true;
    auto end = platform::scrollIntoView(*scrolled, *rows[10], o);
    EXPECT_DOUBLE_EQ(adj->get_value(), 500 - 30);
    pump();
    EXPECT_EQ(end.get(), TweenEnd::finished);
}

TEST_F(ScrollIntoViewTest, TheWindowGoingEndsTheScroll) {
    auto end = platform::scrollIntoView(*scrolled, *rows[20], moving());
    loop.advance(100ms);
    delete scrolled;
    scrolled = nullptr;
    loop.advance(400ms);
    pump();
    ASSERT_TRUE(end.isReady());
    EXPECT_EQ(end.get(), TweenEnd::cancelled);
}

}  // namespace
