#include "platform/ui/draggable_sheet.h"

#include <atk/atk.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cmath>

#include "tests/platform/ui/pointer_events.h"
#include "ui_test_support.h"

using platform::SheetHandle;
using platform::SheetSnapPoints;

namespace {

// The day sheet's points: opens at half, between 30 % and 85 %.
const SheetSnapPoints kDayPoints{0.5, 0.3, 0.85, {}};

class SheetTest : public UiTest {
protected:
    platform::Future<std::optional<int>> open(SheetSnapPoints snaps = kDayPoints, bool dismissible = true,
                                              int contentHeight = 0) {
        platform::DraggableSheetOptions options{"Day details", snaps, dismissible};
        auto f = platform::showDraggableSheet<int>(
            *below,
            [&](std::shared_ptr<SheetHandle<int>> h) -> Gtk::Widget* {
                handle = h;
                auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
                auto* label = Gtk::make_managed<Gtk::Label>("Monday, 5 January");
                box->pack_start(*label, Gtk::PACK_SHRINK);
                if (contentHeight > 0) {
                    auto* tall = Gtk::make_managed<Gtk::Box>();
                    tall->set_size_request(-1, contentHeight);
                    box->pack_start(*tall, Gtk::PACK_SHRINK);
                }
                inner = box;
                return box;
            },
            options);
        pump();
        return f;
    }

    // The sheet's own surface (the content's nearest styled ancestor).
    Gtk::Widget* surface() {
        for (Gtk::Widget* w = inner; w; w = w->get_parent())
            if (w->get_style_context()->has_class("quorvane-sheet")) return w;
        return nullptr;
    }
    int sheetHeight() { return surface()->get_allocated_height(); }
    int hostHeight() { return host->get_allocated_height(); }
    GtkWidget* dragHandle() { return gtk_widget_get_ancestor(focus(), GTK_TYPE_DRAWING_AREA); }

    // Drags the sheet by its handle area; positive `dy` goes down.
    void drag(double dy) {
        GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(surface()->gobj()));
        quorvane::testing::sendVerticalDrag(w, surface()->get_allocated_width() / 2.0, 12, dy);
        pump();
    }

    // A click on the scrim above the sheet.
    void clickScrim() {
        int clicked = 0;
        for (Gtk::Widget* child : host->get_children()) {
            if (!child->get_style_context()->has_class("quorvane-scrim")) continue;
            GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(child->gobj()));
            quorvane::testing::sendButtonEvent(w, GDK_BUTTON_PRESS, 20, 20);
            quorvane::testing::sendButtonEvent(w, GDK_BUTTON_RELEASE, 20, 20);
            ++clicked;
        }
        EXPECT_EQ(clicked, 1);
        pump();
    }

    std::shared_ptr<SheetHandle<int>> handle;
    Gtk::Widget* inner = nullptr;
};

TEST_F(SheetTest, OpensAtItsInitialPointAndTakesFocusOnItsHandle) {
    auto f = open();
    ASSERT_NE(surface(), nullptr);
    EXPECT_EQ(host->layerCount(), 1);
    EXPECT_DOUBLE_EQ(handle->fraction(), 0.5);
    EXPECT_NEAR(sheetHeight(), hostHeight() * 0.5, 1);
    // The sheet hangs from the bottom edge.
    int x = 0, y = 0;
    surface()->translate_coordinates(*host, 0, 0, x, y);
    EXPECT_NEAR(y + sheetHeight(), hostHeight(), 1);
    ASSERT_NE(dragHandle(), nullptr);
    EXPECT_FALSE(f.isReady());
}

TEST_F(SheetTest, TellsAssistiveTechnologyWhatItIsAndHowHighItStands) {
    auto f = open();
    AtkObject* sheet = gtk_widget_get_accessible(GTK_WIDGET(surface()->gobj()));
    EXPECT_EQ(atk_object_get_role(sheet), ATK_ROLE_DIALOG);
    EXPECT_STREQ(atk_object_get_name(sheet), "Day details");
    AtkObject* grip = gtk_widget_get_accessible(dragHandle());
    EXPECT_EQ(atk_object_get_role(grip), ATK_ROLE_SLIDER);
    EXPECT_STREQ(atk_object_get_name(grip), "Drag handle");
    EXPECT_STREQ(atk_object_get_description(grip), "50 % of the window height");
    AtkStateSet* states = atk_object_ref_state_set(grip);
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_FOCUSABLE));
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_FOCUSED));
    g_object_unref(states);
    key(GDK_KEY_Up);
    EXPECT_STREQ(atk_object_get_description(grip), "85 % of the window height");
}

TEST_F(SheetTest, UpAndDownOnTheHandleMoveBetweenPointsAndStopAtTheEnds) {
    auto f = open();
    struct Step {
        guint key;
        double fraction;
    };
    for (Step s : {Step{GDK_KEY_Up, 0.85}, Step{GDK_KEY_Up, 0.85}, Step{GDK_KEY_Down, 0.5}, Step{GDK_KEY_Down, 0.3},
                   Step{GDK_KEY_Down, 0.3}}) {
        key(s.key);
        EXPECT_DOUBLE_EQ(handle->fraction(), s.fraction);
        EXPECT_NEAR(sheetHeight(), hostHeight() * s.fraction, 1);
    }
    // Down at the lowest point never closes the sheet; Escape does.
    EXPECT_FALSE(f.isReady());
    key(GDK_KEY_Escape);
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), std::nullopt);
    EXPECT_EQ(host->layerCount(), 0);
}

TEST_F(SheetTest, AReleaseSettlesOnTheNearerPointOrClosesBelowTheLowest) {
    // On a 480-high host the points stand at 144, 240 and 408; the sheet
    // starts at 240. Positive drags go down.
    struct Case {
        double dy;
        bool dismissible;
        std::optional<double> rests;  // none: the sheet closes
    };
    const Case cases[] = {
        {-60, true, 0.5},                              // 300: nearer 240 than 408
        {-110, true, 0.85},                            // 350: nearer 408
        {-300, true, 0.85},                            // held at the highest point
        {40, true, 0.5},                               // 200: nearer 240 than 144
        {60, true, 0.3},                               // 180: nearer 144
        {110, true, 0.3},                              // 130: a slip below the lowest springs back
        {200, true, std::nullopt}, {200, false, 0.3},  // not dismissible: springs back instead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dy);
        auto f = open(kDayPoints, c.dismissible);
        ASSERT_EQ(hostHeight(), 480);
        drag(c.dy);
        if (c.rests) {
            EXPECT_FALSE(f.isReady());
            EXPECT_DOUBLE_EQ(handle->fraction(), *c.rests);
            EXPECT_NEAR(sheetHeight(), hostHeight() * *c.rests, 1);
            handle->close(1);
            pump();
            ASSERT_TRUE(f.isReady());
            EXPECT_EQ(f.get(), std::optional<int>(1));
        } else {
            ASSERT_TRUE(f.isReady());
            EXPECT_EQ(f.get(), std::nullopt);
        }
        EXPECT_EQ(host->layerCount(), 0);
    }
}

TEST_F(SheetTest, NotDismissibleForNowKeepsEscapeAndTheScrimFromClosingIt) {
    auto f = open();
    handle->setDismissible(false);
    key(GDK_KEY_Escape);
    EXPECT_FALSE(f.isReady());
    clickScrim();
    EXPECT_FALSE(f.isReady());
    EXPECT_EQ(host->layerCount(), 1);
    // Once the send is over the sheet goes as usual.
    handle->setDismissible(true);
    clickScrim();
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), std::nullopt);
    EXPECT_EQ(host->layerCount(), 0);
}

TEST_F(SheetTest, TallContentScrollsInsideTheSheet) {
    auto f = open(kDayPoints, true, 2000);
    EXPECT_NEAR(sheetHeight(), hostHeight() * 0.5, 1);
    GtkWidget* scroller = gtk_widget_get_ancestor(GTK_WIDGET(inner->gobj()), GTK_TYPE_SCROLLED_WINDOW);
    ASSERT_NE(scroller, nullptr);
    GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller));
    EXPECT_GT(gtk_adjustment_get_upper(v), 2000);
    EXPECT_LT(gtk_adjustment_get_page_size(v), hostHeight() * 0.5);
    handle->dismiss();
    pump();
}

TEST_F(SheetTest, FollowsTheWindowHeightAndCanTakeAllOfIt) {
    auto f = open(SheetSnapPoints{1.0, 1.0, 1.0, {}});
    EXPECT_EQ(sheetHeight(), hostHeight());
    handle->dismiss();
    pump();
    auto g = open(SheetSnapPoints{0.85, 0.85, 0.95, {}});
    quorvane::testing::resizeWindow(*window, 640, 600, [this] { pump(); });
    ASSERT_EQ(hostHeight(), 600);
    EXPECT_NEAR(sheetHeight(), 600 * 0.85, 1);
    handle->snapTo(0.93);
    pump();
    EXPECT_DOUBLE_EQ(handle->fraction(), 0.95);
    EXPECT_NEAR(sheetHeight(), 600 * 0.95, 1);
    handle->dismiss();
    pump();
    EXPECT_TRUE(g.isReady());
}

TEST(SheetSnapPointsTest, ListsEveryPointOnceInOrderAndPicksTheNearest) {
    SheetSnapPoints points{0.5, 0.3, 0.85, {0.7, 0.5}};
    EXPECT_EQ(points.all(), (std::vector<double>{0.3, 0.5, 0.7, 0.85}));
    EXPECT_DOUBLE_EQ(points.nearest(0.0), 0.3);
    EXPECT_DOUBLE_EQ(points.nearest(0.61), 0.7);
    EXPECT_DOUBLE_EQ(points.nearest(0.4), 0.3);  // a tie goes to the lower point
    EXPECT_DOUBLE_EQ(points.nearest(1.0), 0.85);
}

}  // namespace
