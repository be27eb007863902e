// The reorderable grid and row in a real window: keyed children kept across
// updates and moves, a held press dragged over another item reporting one
// move, a quick press left to the item, the keyboard moves, and the grid's
// columns.
#include <gdk/gdkkeysyms.h>
#include <gtkmm/button.h>

#include <atk/atk.h>

#include "platform/ui/reorderable_items.h"
#include "tests/platform/ui/pointer_events.h"
#include "tests/platform/ui/ui_test_support.h"

namespace {

using platform::ReorderableItems;
using platform::ReorderLayout;

// The input window GTK delivers the pointer to for `widget`.
GdkWindow* inputWindowOf(GdkWindow* root, Gtk::Widget& widget) {
    gpointer data = nullptr;
    gdk_window_get_user_data(root, &data);
    if (data == widget.gobj() && !gdk_window_has_native(root)) return root;
    for (GList* l = gdk_window_peek_children(root); l; l = l->next)
        if (GdkWindow* found = inputWindowOf(GDK_WINDOW(l->data), widget)) return found;
    return nullptr;
}

class ReorderableItemsTest : public UiTest {
protected:
    void build(ReorderLayout layout, int columns = 3) {
        ReorderableItems::Options o;
        o.layout = layout;
        o.columns = columns;
        o.squareCells = layout == ReorderLayout::wrapGrid;
        items = Gtk::make_managed<ReorderableItems>(o);
        items->setMoveHandler([this](int from, int to) { moves.emplace_back(from, to); });
        content->pack_start(*items, Gtk::PACK_SHRINK);
        items->show();
        setKeys({"a", "b", "c", "d"});
    }
    void setKeys(const std::vector<std::string>& keys) {
        items->setItems(keys, [this](const std::string& key, int) -> Gtk::Widget* {
            ++built;
            auto* b = Gtk::make_managed<Gtk::Button>(key);
            b->set_size_request(60, 60);
            b->set_name("item-" + key);
            AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(b->gobj()));
            atk_object_set_name(a, ("Item " + key).c_str());
            b->signal_clicked().connect([this, key] { clicked.push_back(key); });
            return b;
        });
        pump();
    }
    Gtk::Button& item(const std::string& key) { return *dynamic_cast<Gtk::Button*>(items->itemWidget(key)); }
    GdkWindow* windowOf(Gtk::Widget& w) {
        return inputWindowOf(gtk_widget_get_window(GTK_WIDGET(window->gobj())), w);
    }

    ReorderableItems* items = nullptr;
    std::vector<std::pair<int, int>> moves;
    std::vector<std::string> clicked;
    int built = 0;
};

TEST_F(ReorderableItemsTest, KnownKeysKeepTheirWidgetsAndNamesAcrossUpdates) {
    build(ReorderLayout::wrapGrid);
    Gtk::Widget* b = &item("b");
    setKeys({"d", "b", "e"});
    EXPECT_EQ(built, 5) << "only e is new";
    EXPECT_EQ(&item("b"), b);
    EXPECT_EQ(items->keys(), (std::vector<std::string>{"d", "b", "e"}));
    EXPECT_EQ(items->itemWidget("a"), nullptr);
    AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(b->gobj()));
    EXPECT_STREQ(atk_object_get_name(a), "Item b");
}

TEST_F(ReorderableItemsTest, AHeldPressDraggedOverAnotherItemReportsOneMove) {
    build(ReorderLayout::row);
    GdkWindow* aWindow = windowOf(item("a"));
    ASSERT_NE(aWindow, nullptr);
    quorvane::testing::sendButtonEvent(aWindow, GDK_BUTTON_PRESS, 10, 10);
    pump();
    loop.advance(std::chrono::milliseconds(450));
    pump();
    ASSERT_TRUE(items->dragging()) << "picked up after the hold";
    // Over c: three items on, in a's own coordinates.
    int cx = 0, cy = 0;
    item("c").translate_coordinates(item("a"), item("c").get_allocated_width() / 2 + 5, 10, cx, cy);
    for (int step = 1; step <= 4; ++step) {
        quorvane::testing::sendDragMotion(aWindow, 10 + (cx - 10) * step / 4.0, 10);
        pump();
    }
    quorvane::testing::sendButtonEvent(aWindow, GDK_BUTTON_RELEASE, cx, 10);
    pump();
    EXPECT_FALSE(items->dragging());
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], std::make_pair(0, 2));
    EXPECT_EQ(items->keys(), (std::vector<std::string>{"b", "c", "a", "d"}));
    EXPECT_TRUE(clicked.empty()) << "a drag is not a click";
}

TEST_F(ReorderableItemsTest, AQuickPressIsTheItemsOwnClick) {
    build(ReorderLayout::row);
    GdkWindow* bWindow = windowOf(item("b"));
    ASSERT_NE(bWindow, nullptr);
    quorvane::testing::sendButtonEvent(bWindow, GDK_BUTTON_PRESS, 10, 10);
    pump();
    loop.advance(std::chrono::milliseconds(100));
    quorvane::testing::sendButtonEvent(bWindow, GDK_BUTTON_RELEASE, 10, 10);
    pump();
    loop.advance(std::chrono::milliseconds(500));
    pump();
    EXPECT_FALSE(items->dragging());
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(clicked, std::vector<std::string>{"b"});
}

TEST_F(ReorderableItemsTest, CtrlShiftArrowsMoveTheFocusedItemAndStopAtTheEnds) {
    build(ReorderLayout::wrapGrid);
    item("b").grab_focus();
    key(GDK_KEY_Right, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    EXPECT_EQ(items->keys(), (std::vector<std::string>{"a", "c", "b", "d"}));
    EXPECT_TRUE(item("b").has_focus());
    key(GDK_KEY_Right);
    key(GDK_KEY_Right, GDK_CONTROL_MASK);
    EXPECT_EQ(moves.size(), 1u) << "plain and Ctrl-only arrows do not move";
    item("d").grab_focus();
    key(GDK_KEY_Right, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    EXPECT_EQ(moves.size(), 1u) << "the last stays last";
    key(GDK_KEY_Left, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    EXPECT_EQ(moves.back(), std::make_pair(3, 2));
}

TEST_F(ReorderableItemsTest, ACancelledDragPutsTheOrderBackAndANotReorderableOneRefuses) {
    build(ReorderLayout::wrapGrid, 2);
    ASSERT_TRUE(items->pickUp("a"));
    int x = 0, y = 0;
    item("d").translate_coordinates(*items, 5, 5, x, y);
    items->dragTo(x, y);
    EXPECT_EQ(items->keys().back(), "a");
    items->cancelDrag();
    EXPECT_EQ(items->keys(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_TRUE(moves.empty());
    items->setReorderable(false);
    EXPECT_FALSE(items->pickUp("a"));
    EXPECT_FALSE(items->moveByKeyboard("a", 1));
}

TEST_F(ReorderableItemsTest, GridColumnsFollowTheWidthAndCellsAreSquare) {
    build(ReorderLayout::wrapGrid);
    items->setColumnsForWidth([](int width) { return width < 400 ? 2 : 4; });
    quorvane::testing::resizeWindow(*window, 300, 400, [&] { pump(); });
    pump();
    ASSERT_LT(items->get_allocated_width(), 400);
    EXPECT_EQ(items->columns(), 2);
    Gtk::Widget* cell = item("a").get_parent();
    EXPECT_EQ(cell->get_allocated_width(), cell->get_allocated_height());
    int ax = 0, ay = 0, cx = 0, cy = 0;
    item("a").translate_coordinates(*window, 0, 0, ax, ay);
    item("c").translate_coordinates(*window, 0, 0, cx, cy);
    EXPECT_EQ(ax, cx) << "c starts the second line";
    EXPECT_GT(cy, ay);
}

}  // namespace
