// The virtualised list in a real scrolled window: building near the
// viewport, alignment, anchoring, focus, paging, filtering and the keyboard.
#include <gtkmm/box.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/lazy_container.h"
#include "platform/ui/list_item_row.h"
#include "platform/ui/virtual_list.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/ui/ui_test_support.h"

namespace {

std::string keyOf(int i) { return "row-" + std::to_string(i); }
int numberOf(const std::string& key) { return std::stoi(key.substr(key.find('-') + 1)); }

std::vector<std::string> keys(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i < to; ++i) out.push_back(keyOf(i));
    return out;
}

// Rows of one to five lines; every seventh has a square picture box.
class VirtualListTest : public UiTest {
protected:
    void make(platform::VirtualList::Options options = {}) {
        platform::VirtualList::RowBuilder builder;
        builder.typeOf = [](const std::string& key) { return numberOf(key) % 7 == 0 ? 1 : 0; };
        builder.create = [](int type) {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            box->set_border_width(6);
            if (type == 1) {
                auto* picture = Gtk::make_managed<Gtk::Frame>();
                picture->set_size_request(40, 40);
                picture->set_name("picture");
                box->pack_start(*picture, Gtk::PACK_SHRINK);
            }
            auto* label = Gtk::make_managed<Gtk::Label>();
            label->set_xalign(0);
            label->set_line_wrap(true);
            box->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
            return box;
        };
        builder.bind = [this](Gtk::Widget& row, const std::string& key) {
            ++binds[key];
            auto children = static_cast<Gtk::Box&>(row).get_children();
            auto* label = static_cast<Gtk::Label*>(children.back());
            int n = numberOf(key);
            std::string text = "Row " + std::to_string(n);
            for (int line = 1; line < 1 + (n * 3 + extraLines[key]) % 5; ++line) text += "\nline " + std::to_string(line);
            label->set_text(text);
        };
        builder.estimatedHeight = [](int) { return 40.0; };
        builder.accessibleName = [](const std::string& key) { return "Row " + std::to_string(numberOf(key)); };
        list = platform::VirtualList::create(builder, options);
        scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
        scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scrolled->add(list->widget());
        content->pack_start(*scrolled, Gtk::PACK_EXPAND_WIDGET);
        scrolled->show_all();
    }

    // A list of `rows` rows, laid out.
    void show(int rows) {
        make();
        list->setKeys(keys(0, rows));
        pump();
    }

    GtkAdjustment* adjustment() { return list->container().vadjustment(); }
    double value() { return gtk_adjustment_get_value(adjustment()); }
    double maxValue() { return gtk_adjustment_get_upper(adjustment()) - gtk_adjustment_get_page_size(adjustment()); }
    double page() { return gtk_adjustment_get_page_size(adjustment()); }
    // Lets the frame clock paint: the theme's styles apply at a frame.
    void paintFrames(int n) { quorvane::viewtest::paintFrames(*window, loop, n); }
    void scrollTo(double v) {
        gtk_adjustment_set_value(adjustment(), v);
        pump();
    }

    platform::VirtualList* list = nullptr;
    Gtk::ScrolledWindow* scrolled = nullptr;
    std::map<std::string, int> binds;
    std::map<std::string, int> extraLines;
};

TEST_F(VirtualListTest, BuildsOnlyTheRowsNearTheViewport) {
    show(10000);
    ASSERT_TRUE(list->rowItem(keyOf(0)));
    // The viewport plus 600 pixels below it, at 40 pixels or more a row.
    EXPECT_LT(list->builtCount(), std::size_t(std::ceil((page() + 600) / 40.0)) + 2);
    EXPECT_GT(list->builtCount(), std::size_t(page() / 100));
    EXPECT_FALSE(list->rowItem(keyOf(200)));

    // Scrolled, the rows 600 pixels beyond each edge follow after the frame.
    scrollTo(5000);
    int first = numberOf(*list->firstVisibleKey());
    double lowest = 0, highest = 0;
    for (int i = std::max(0, first - 60); i < first + 60; ++i)
        if (auto top = list->rowTop(keyOf(i))) {
            lowest = std::min(lowest, *top);
            highest = std::max(highest, *top + *list->rowHeight(keyOf(i)));
        }
    EXPECT_LT(lowest, -560);
    EXPECT_GT(highest, page() + 560);
    AtkObject* acc = gtk_widget_get_accessible(list->gobj());
    EXPECT_EQ(atk_object_get_role(acc), ATK_ROLE_LIST);
}

// A scroll step moves the rows, not what is in them: a row's content keeps
// its allocation, so nothing inside is laid out again.
TEST_F(VirtualListTest, ScrollingMovesTheRowsWithoutLayingOutTheirContentAgain) {
    show(200);
    paintFrames(2);
    GtkWidget* row = list->rowItem(keyOf(3));
    Gtk::Widget* inside = list->rowContent(keyOf(3));
    ASSERT_TRUE(row && inside);
    int allocations = 0;
    inside->signal_size_allocate().connect([&](Gtk::Allocation&) { ++allocations; });
    const double top = *list->rowTop(keyOf(3));
    scrollTo(value() + 30);
    paintFrames(2);
    ASSERT_EQ(list->rowItem(keyOf(3)), row);
    EXPECT_NEAR(*list->rowTop(keyOf(3)), top - 30, 1.0);
    EXPECT_EQ(allocations, 0);
    // Where it is drawn follows the row.
    int x = 0, y = 0;
    ASSERT_TRUE(gtk_widget_translate_coordinates(row, list->gobj(), 0, 0, &x, &y));
    EXPECT_NEAR(y, top - 30, 1.0);
}

TEST_F(VirtualListTest, ScrollToKeyShowsTheRowAtTheAskedAlignment) {
    show(10000);
    for (double alignment : {0.0, 0.5, 1.0, 0.25}) {
        SCOPED_TRACE(alignment);
        list->scrollToKey(keyOf(9000), alignment);
        pump();
        auto top = list->rowTop(keyOf(9000));
        auto height = list->rowHeight(keyOf(9000));
        ASSERT_TRUE(top && height);
        EXPECT_NEAR(*top, alignment * (page() - *height), 1.0);
        // The rows around it are measured, so the figure is the real one.
        GtkAllocation a;
        gtk_widget_get_allocation(list->rowItem(keyOf(9000)), &a);
        EXPECT_NEAR(a.y, alignment * (page() - *height), 1.0);
        EXPECT_EQ(a.height, int(*height));
        EXPECT_LT(list->builtCount(), std::size_t(80));
    }
    GtkWidget* item = list->rowItem(keyOf(9000));
    EXPECT_EQ(platform::listItemPosition(item), 9001);
    EXPECT_EQ(platform::listItemCount(item), 10000);
    AtkObject* acc = gtk_widget_get_accessible(item);
    EXPECT_EQ(atk_object_get_role(acc), ATK_ROLE_LIST_ITEM);
    EXPECT_STREQ(atk_object_get_name(acc), "Row 9000");
    std::map<std::string, std::string> attrs;
    AtkAttributeSet* set = atk_object_get_attributes(acc);
    for (GSList* l = set; l; l = l->next) {
        auto* attr = static_cast<AtkAttribute*>(l->data);
        attrs[attr->name] = attr->value;
    }
    atk_attribute_set_free(set);
    EXPECT_EQ(attrs["posinset"], "9001");
    EXPECT_EQ(attrs["setsize"], "10000");
}

TEST_F(VirtualListTest, BottomAnchoredOpensAtTheEndAndPrependingMovesNothingOnScreen) {
    platform::VirtualList::Options options;
    options.bottomAnchored = true;
    make(options);
    list->setKeys(keys(1000, 1200));
    pump();
    EXPECT_NEAR(value(), maxValue(), 0.5);
    EXPECT_TRUE(list->rowItem(keyOf(1199)));

    // Rows arriving while the reader is at the end keep the end in view.
    list->append(keys(1200, 1203));
    pump();
    EXPECT_NEAR(value(), maxValue(), 0.5);
    EXPECT_TRUE(list->rowTop(keyOf(1202)));

    // Scrolled up into the older rows, an older page arrives above.
    scrollTo(value() - 2500);
    auto first = list->firstVisibleKey();
    ASSERT_TRUE(first);
    auto before = list->rowTop(*first);
    ASSERT_TRUE(before);
    GtkAllocation was;
    gtk_widget_get_allocation(list->rowItem(*first), &was);
    list->prepend(keys(950, 1000));
    pump();
    EXPECT_EQ(list->firstVisibleKey(), first);
    auto after = list->rowTop(*first);
    ASSERT_TRUE(after);
    EXPECT_NEAR(*after, *before, 0.5);
    GtkAllocation now;
    gtk_widget_get_allocation(list->rowItem(*first), &now);
    EXPECT_EQ(now.y, was.y);
    EXPECT_EQ(platform::listItemCount(list->rowItem(*first)), 253);
}

TEST_F(VirtualListTest, MeasuringAndChangesAboveKeepTheRowsOnScreenStill) {
    show(3000);
    // Far down, every row above was estimated, never measured.
    list->scrollToKey(keyOf(1500), 0.0);
    pump();
    scrollTo(value() + 37);
    auto first = list->firstVisibleKey();
    ASSERT_TRUE(first);
    double before = *list->rowTop(*first);

    // A built row above the viewport grows; another above is removed.
    int above = numberOf(*first) - 3;
    extraLines[keyOf(above)] = 3;
    list->update(keyOf(above));
    list->remove(keyOf(above - 1));
    // Scrolling up measures the estimated rows it reaches.
    pump();
    EXPECT_EQ(list->firstVisibleKey(), first);
    EXPECT_NEAR(*list->rowTop(*first), before, 0.5);

    scrollTo(value() - 900);
    auto upper = list->firstVisibleKey();
    ASSERT_TRUE(upper);
    double upperTop = *list->rowTop(*upper);
    scrollTo(value() - 700);
    scrollTo(value() + 700);
    EXPECT_NEAR(*list->rowTop(*upper), upperTop, 0.5);
}

TEST_F(VirtualListTest, TheFocusedRowSurvivesBeingScrolledOutAndBack) {
    show(10000);
    GtkWidget* item = list->rowItem(keyOf(3));
    ASSERT_TRUE(item);
    Gtk::Widget* content = list->rowContent(keyOf(3));
    gtk_widget_grab_focus(item);
    pump();
    ASSERT_EQ(focus(), item);

    list->scrollToKey(keyOf(5000), 0.0);
    pump();
    EXPECT_FALSE(list->rowItem(keyOf(4)));  // its neighbours went back to the pool
    EXPECT_EQ(list->rowItem(keyOf(3)), item);
    EXPECT_EQ(focus(), item);
    int bound = binds[keyOf(3)];

    scrollTo(0);
    EXPECT_EQ(list->rowItem(keyOf(3)), item);
    EXPECT_EQ(list->rowContent(keyOf(3)), content);
    EXPECT_EQ(binds[keyOf(3)], bound);
    EXPECT_EQ(focus(), item);
    GtkAllocation a;
    gtk_widget_get_allocation(item, &a);
    EXPECT_NEAR(a.y, *list->rowTop(keyOf(3)), 0.5);
    // Recycling: far fewer rows made than shown on the way.
    EXPECT_LT(list->createdCount(), std::size_t(120));
}

// Rows that leave stay attached, hidden, for their next key: reusing one
// needs no new parent or realize, and a hidden one takes no Tab focus and is
// not among the accessible children.
TEST_F(VirtualListTest, RowsThatLeaveStayAttachedHiddenOutOfFocusAndTheAccessibleTree) {
    show(10000);
    scrollTo(5000);
    pump();
    auto all = [&]() {
        std::vector<GtkWidget*> out;
        gtk_container_forall(GTK_CONTAINER(list->gobj()),
                             [](GtkWidget* w, gpointer d) { static_cast<std::vector<GtkWidget*>*>(d)->push_back(w); },
                             &out);
        return out;
    };
    GList* shown = gtk_container_get_children(GTK_CONTAINER(list->gobj()));
    EXPECT_EQ(g_list_length(shown), list->builtCount());
    std::vector<GtkWidget*> spare;
    for (GtkWidget* w : all())
        if (!g_list_find(shown, w)) spare.push_back(w);
    g_list_free(shown);
    ASSERT_FALSE(spare.empty());
    struct Counts {
        int realized = 0, parented = 0;
    } counts;
    for (GtkWidget* w : spare) {
        EXPECT_EQ(gtk_widget_get_parent(w), list->gobj());
        EXPECT_FALSE(gtk_widget_get_visible(w));
        EXPECT_FALSE(gtk_widget_get_mapped(w));
        g_signal_connect_swapped(w, "realize", G_CALLBACK(+[](Counts* c) { ++c->realized; }), &counts);
        g_signal_connect_swapped(w, "parent-set", G_CALLBACK(+[](Counts* c) { ++c->parented; }), &counts);
    }

    AtkObject* acc = gtk_widget_get_accessible(list->gobj());
    ASSERT_EQ(std::size_t(atk_object_get_n_accessible_children(acc)), list->builtCount());
    for (int i = 0; i < atk_object_get_n_accessible_children(acc); ++i) {
        AtkObject* child = atk_object_ref_accessible_child(acc, i);
        GtkWidget* w = gtk_accessible_get_widget(GTK_ACCESSIBLE(child));
        EXPECT_TRUE(gtk_widget_get_mapped(w));
        EXPECT_EQ(std::find(spare.begin(), spare.end(), w), spare.end());
        g_object_unref(child);
    }

    // Tab from the first built row to the last lands only on shown rows.
    std::size_t moves = 0;
    gtk_widget_grab_focus(list->rowItem(*list->firstVisibleKey()));
    while (gtk_widget_child_focus(list->gobj(), GTK_DIR_TAB_FORWARD) && moves < 500) {
        ++moves;
        ASSERT_TRUE(focus());
        EXPECT_TRUE(gtk_widget_get_mapped(focus()));
        EXPECT_EQ(std::find(spare.begin(), spare.end(), focus()), spare.end());
    }
    EXPECT_GT(moves, 0u);
    gtk_window_set_focus(window->gobj(), nullptr);

    scrollTo(0);
    pump();
    int reused = 0;
    for (int i = 0; i < 60; ++i)
        if (GtkWidget* item = list->rowItem(keyOf(i)))
            reused += std::find(spare.begin(), spare.end(), item) != spare.end();
    EXPECT_GT(reused, 0);
    EXPECT_EQ(counts.realized, 0);
    EXPECT_EQ(counts.parented, 0);
    for (int i = 0; i < 60; ++i)
        if (GtkWidget* item = list->rowItem(keyOf(i))) {
            EXPECT_TRUE(gtk_widget_get_mapped(item));
            EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(item)), ("Row " + std::to_string(i)).c_str());
        }
}

// Heights are kept per width: a width shown again knows the rows measured
// at it before, except a row whose data changed since.
TEST_F(VirtualListTest, AWidthShownAgainKeepsItsMeasuredHeightsButNotAChangedRows) {
    make();
    scrolled->set_halign(Gtk::ALIGN_START);
    scrolled->set_size_request(500, 400);
    list->setKeys(keys(0, 200));
    pump();
    ASSERT_TRUE(list->rowHeight(keyOf(3)) && list->rowHeight(keyOf(5)));
    const double third = *list->rowHeight(keyOf(3));
    scrollTo(maxValue());
    ASSERT_FALSE(list->rowItem(keyOf(3)));

    scrolled->set_size_request(420, 400);
    pump();
    EXPECT_FALSE(list->rowHeight(keyOf(3))) << "measured at another width";
    // The fifth row's data changes while it is not built.
    extraLines[keyOf(5)] = 1;
    list->update(keyOf(5));

    scrolled->set_size_request(500, 400);
    pump();
    ASSERT_FALSE(list->rowItem(keyOf(3)));
    ASSERT_TRUE(list->rowHeight(keyOf(3)));
    EXPECT_EQ(*list->rowHeight(keyOf(3)), third);
    EXPECT_FALSE(list->rowHeight(keyOf(5)));
}

TEST_F(VirtualListTest, LoadMoreFiresOncePerApproachToTheEnd) {
    make();
    int asked = 0;
    list->setLoadMore(300, [&]() { ++asked; });
    list->setKeys(keys(0, 5));
    pump();
    EXPECT_EQ(asked, 0) << "a list too short to scroll never asks";

    list->setKeys(keys(0, 100));
    pump();
    EXPECT_EQ(asked, 0);
    list->scrollToKey(keyOf(99), 1.0);
    pump();
    EXPECT_EQ(asked, 1);
    scrollTo(0);
    EXPECT_EQ(asked, 1);
    // Every row near the end is measured now, so the end stays put.
    scrollTo(maxValue() - 290);
    EXPECT_EQ(asked, 2);
    scrollTo(maxValue() - 100);
    scrollTo(maxValue());
    scrollTo(maxValue() - 250);
    EXPECT_EQ(asked, 2);
    scrollTo(maxValue() - 400);
    scrollTo(maxValue());
    EXPECT_EQ(asked, 3);

    // The next page arrives: the end moved, the approach starts anew.
    list->append(keys(100, 110));
    pump();
    scrollTo(maxValue());
    EXPECT_EQ(asked, 4);
}

TEST_F(VirtualListTest, AFilterHidesRowsWithoutRebuildingTheKeptOnes) {
    show(600);
    std::map<std::string, Gtk::Widget*> shown;
    for (int i = 0; i < 6; ++i) shown[keyOf(i * 2)] = list->rowContent(keyOf(i * 2));
    auto bindsBefore = binds;
    list->setFilter([](const std::string& key) { return numberOf(key) % 2 == 0; });
    pump();
    EXPECT_EQ(list->count(), 300u);
    EXPECT_FALSE(list->rowItem(keyOf(1)));
    for (auto& [key, content] : shown) {
        EXPECT_EQ(list->rowContent(key), content) << key;
        EXPECT_EQ(binds[key], bindsBefore[key]) << key;
    }
    EXPECT_EQ(platform::listItemPosition(list->rowItem(keyOf(4))), 3);
    EXPECT_EQ(platform::listItemCount(list->rowItem(keyOf(4))), 300);
    list->setFilter({});
    pump();
    EXPECT_EQ(list->count(), 600u);
    EXPECT_TRUE(list->rowItem(keyOf(1)));
}

TEST_F(VirtualListTest, MoveAndUpdateByKey) {
    show(50);
    list->move(keyOf(40), 0);
    pump();
    EXPECT_EQ(list->keys().front(), keyOf(40));
    EXPECT_EQ(platform::listItemPosition(list->rowItem(keyOf(40))), 1);
    EXPECT_EQ(platform::listItemPosition(list->rowItem(keyOf(0))), 2);
    // What was on screen stays; the moved row lies just above it.
    EXPECT_NEAR(*list->rowTop(keyOf(0)), 0, 0.5);
    EXPECT_NEAR(*list->rowTop(keyOf(40)), -*list->rowHeight(keyOf(40)), 0.5);
    list->move(keyOf(40), 10);
    pump();
    EXPECT_EQ(list->keys()[10], keyOf(40));
    EXPECT_NEAR(*list->rowTop(keyOf(0)), 0, 0.5);
    EXPECT_NEAR(*list->rowTop(keyOf(40)), *list->rowTop(keyOf(9)) + *list->rowHeight(keyOf(9)), 0.5);
    EXPECT_NEAR(*list->rowTop(keyOf(10)), *list->rowTop(keyOf(40)) + *list->rowHeight(keyOf(40)), 0.5);
    double h = *list->rowHeight(keyOf(2));
    extraLines[keyOf(2)] = 2;
    list->update(keyOf(2));
    pump();
    EXPECT_GT(*list->rowHeight(keyOf(2)), h);
    auto* label = static_cast<Gtk::Label*>(static_cast<Gtk::Box*>(list->rowContent(keyOf(2)))->get_children().back());
    EXPECT_NE(std::string(label->get_text()).find("line"), std::string::npos);
}

TEST_F(VirtualListTest, KeysMoveTheFocusBetweenRowsBuildingThemAsNeeded) {
    show(10000);
    gtk_widget_grab_focus(list->rowItem(keyOf(0)));
    pump();
    struct Step {
        guint key;
        int expected;
    };
    // Page Down moves by about a viewport of rows; Up and Down by one.
    for (Step step : std::vector<Step>{{GDK_KEY_Down, 1}, {GDK_KEY_Down, 2}, {GDK_KEY_Up, 1}, {GDK_KEY_End, 9999},
                                       {GDK_KEY_Up, 9998}, {GDK_KEY_Home, 0}}) {
        key(step.key);
        SCOPED_TRACE(step.expected);
        GtkWidget* item = list->rowItem(keyOf(step.expected));
        ASSERT_TRUE(item);
        EXPECT_EQ(focus(), item);
        auto top = list->rowTop(keyOf(step.expected));
        EXPECT_GE(*top, -0.5);
        EXPECT_LE(*top + *list->rowHeight(keyOf(step.expected)), page() + 0.5);
    }
    key(GDK_KEY_Page_Down);
    int afterPage = platform::listItemPosition(GTK_WIDGET(focus())) - 1;
    EXPECT_GT(afterPage, 3);
    EXPECT_LT(afterPage, 40);
    key(GDK_KEY_Page_Up);
    EXPECT_EQ(focus(), list->rowItem(keyOf(0)));
}

TEST_F(VirtualListTest, Screenshots) {
    make();
    list->setKeys(keys(0, 10000));
    GtkSettings* settings = gtk_settings_get_default();
    // The theme's colour transitions would be caught halfway.
    g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
    for (bool dark : {false, true}) {
        g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
        list->scrollToKey(keyOf(4200), 0.0);
        pump();
        gtk_widget_grab_focus(list->rowItem(keyOf(4202)));
        gtk_window_set_focus_visible(window->gobj(), TRUE);
        paintFrames(2);
        quorvane::viewtest::screenshotIfAsked(*window, dark ? "virtual_list_dark" : "virtual_list_light");
    }
    g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, "gtk-enable-animations", TRUE, nullptr);
}

}  // namespace
