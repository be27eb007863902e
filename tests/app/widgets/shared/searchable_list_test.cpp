// The searchable list of the pickers in a window under the test display:
// rows filtered in place as the member types, the note of an empty list,
// Down from the field to the first row shown, Enter on a row picks it, and
// the names a screen reader reads.
#include <gtest/gtest.h>

#include <atk/atk.h>

#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/shared/searchable_list.h"
#include "tests/app/views/view_test_support.h"

namespace searchable_list_test {
namespace {

using namespace quorvane;

std::string spokenName(Gtk::Widget& widget) {
    const char* name = atk_object_get_name(gtk_widget_get_accessible(widget.gobj()));
    return name ? name : "";
}

class SearchableListTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }
    void SetUp() override {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(400, 600);
        empty = Gtk::make_managed<Gtk::Label>();
        empty->set_no_show_all(true);
        SearchableList::Options options;
        options.caption = Gtk::make_managed<Gtk::Label>("Search Fruit");
        help = Gtk::make_managed<Gtk::Label>("Pick the fruit of the week.");
        options.belowField = help;
        options.placeholder = "Type to search fruit...";
        options.searchName = "Search Fruit";
        options.listName = "Fruit";
        options.emptyNote = empty;
        list = Gtk::make_managed<SearchableList>(
            std::move(options),
            [this](const std::string& query) {
                queries.push_back(query);
                std::vector<bool> shown;
                for (const std::string& fruit : fruits) shown.push_back(fruit.find(query) != std::string::npos);
                empty->set_text("No fruit matches your search.");
                list->setShown(std::move(shown));
            },
            [this](std::size_t i) { picked.push_back(fruits[i]); });
        std::vector<Gtk::ListBoxRow*> rows;
        for (const std::string& fruit : fruits) {
            auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
            row->add(*Gtk::make_managed<Gtk::Label>(fruit));
            a11y::setName(*row, fruit);
            row->show_all();
            rows.push_back(row);
        }
        list->setRows(rows);
        window->add(*list);
        window->show_all();
        window->present();
        viewtest::settle(loop);
    }
    void TearDown() override { window.reset(); }
    Gtk::Label* help = nullptr;

    // The fruits whose rows the list draws now.
    std::vector<std::string> drawn() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < list->size(); ++i)
            if (list->row(i)->get_child_visible()) out.push_back(fruits[i]);
        return out;
    }

    platform::TestEventLoop loop;
    const std::vector<std::string> fruits{"apple", "banana", "cherry", "mango"};
    std::unique_ptr<Gtk::Window> window;
    SearchableList* list = nullptr;
    Gtk::Label* empty = nullptr;
    std::vector<std::string> queries;
    std::vector<std::string> picked;
};

TEST_F(SearchableListTest, TypingFiltersTheRowsInPlace) {
    EXPECT_EQ(drawn(), fruits);
    Gtk::ListBoxRow* mango = list->row(3);

    list->entry().set_text("an");
    viewtest::settle(loop);
    EXPECT_EQ(queries, (std::vector<std::string>{"an"}));
    EXPECT_EQ(drawn(), (std::vector<std::string>{"banana", "mango"}));
    EXPECT_EQ(list->row(3), mango);  // the same row, not a new one
    EXPECT_TRUE(list->scroller().get_visible());
    EXPECT_FALSE(empty->get_visible());

    list->entry().set_text("kiwi");
    viewtest::settle(loop);
    EXPECT_FALSE(list->scroller().get_visible());
    EXPECT_TRUE(empty->get_visible());
    EXPECT_EQ(empty->get_text(), "No fruit matches your search.");

    // Cleared by the owner: the owner is not told, the rows stay as they are.
    list->clearQuery();
    EXPECT_EQ(list->entry().get_text(), "");
    EXPECT_EQ(queries.size(), 2u);
    EXPECT_FALSE(list->shown(0));
}

TEST_F(SearchableListTest, DownGoesToTheFirstRowShownAndEnterPicksIt) {
    list->entry().grab_focus();
    list->entry().set_text("an");
    viewtest::paintFrames(*window, loop, 3);
    viewtest::sendKey(*window, loop, GDK_KEY_Down);
    EXPECT_TRUE(list->row(1)->has_focus());  // banana, the first shown
    viewtest::sendKey(*window, loop, GDK_KEY_Down);
    EXPECT_TRUE(list->row(3)->has_focus());  // mango: cherry is filtered out
    viewtest::sendKey(*window, loop, GDK_KEY_Return);
    EXPECT_EQ(picked, (std::vector<std::string>{"mango"}));
}

TEST_F(SearchableListTest, DownStaysInTheFieldWhileNoRowIsShown) {
    list->entry().grab_focus();
    list->entry().set_text("kiwi");
    viewtest::paintFrames(*window, loop, 3);
    EXPECT_FALSE(list->focusFirstShown());
    viewtest::sendKey(*window, loop, GDK_KEY_Down);
    EXPECT_TRUE(list->entry().has_focus());
    EXPECT_TRUE(picked.empty());
}

TEST_F(SearchableListTest, TheFieldTheListAndTheRowsHaveTheirNames) {
    EXPECT_EQ(spokenName(list->entry()), "Search Fruit");
    EXPECT_EQ(list->entry().get_placeholder_text(), "Type to search fruit...");
    EXPECT_EQ(spokenName(list->list()), "Fruit");
    EXPECT_EQ(spokenName(*list->row(2)), "cherry");
}

TEST_F(SearchableListTest, NewRowsReplaceTheOldAndAreAllShown) {
    list->entry().set_text("an");
    viewtest::settle(loop);
    auto* only = Gtk::make_managed<Gtk::ListBoxRow>();
    only->add(*Gtk::make_managed<Gtk::Label>("apple"));
    only->show_all();
    list->setRows({only});
    viewtest::settle(loop);
    EXPECT_EQ(list->size(), 1u);
    EXPECT_TRUE(list->shown(0));
    EXPECT_EQ(list->list().get_children().size(), 1u);
    only->activate();
    EXPECT_EQ(picked, (std::vector<std::string>{"apple"}));
}

// A help line given to the list sits between the field and the rows.
TEST_F(SearchableListTest, AHelpLineSitsBetweenTheFieldAndTheRows) {
    const auto children = list->get_children();
    std::vector<Gtk::Widget*> order(children.begin(), children.end());
    const auto at = [&](Gtk::Widget* w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
    ASSERT_LT(at(help), static_cast<long>(order.size()));
    EXPECT_EQ(at(help), at(&list->entry()) + 1);
    EXPECT_EQ(at(&list->scroller()), at(help) + 1);
    EXPECT_TRUE(help->get_visible());
}

}  // namespace
}  // namespace searchable_list_test
