#include <atk/atk.h>

#include <gtkmm/bin.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/chip_row.h"
#include "platform/ui/selection_controls.h"
#include "platform/ui/value_slider.h"
#include "ui_test_support.h"

using platform::ChoiceChips;
using platform::FilterChips;
using platform::MenuChip;
using platform::SegmentedControl;
using platform::SelectableButton;
using platform::ValueSlider;

namespace {

struct Spoken {
    AtkRole role;
    std::string name;
    bool selected;
    bool checked;
    bool selectable;
};

Spoken spoken(Gtk::Widget& w) {
    AtkObject* obj = gtk_widget_get_accessible(w.gobj());
    AtkStateSet* set = atk_object_ref_state_set(obj);
    const char* name = atk_object_get_name(obj);
    Spoken s{atk_object_get_role(obj), name ? name : "", bool(atk_state_set_contains_state(set, ATK_STATE_SELECTED)),
             bool(atk_state_set_contains_state(set, ATK_STATE_CHECKED)),
             bool(atk_state_set_contains_state(set, ATK_STATE_SELECTABLE))};
    g_object_unref(set);
    return s;
}

const std::vector<platform::ChoiceOption> kImportance = {
    {"nice_to_have", "Nice to have"}, {"daily_use", "Would use daily"}, {"critical", "Can't use app without it"}};

class SelectionTest : public UiTest {
protected:
    template <class W>
    W& show(W* w) {
        content->pack_start(*w, Gtk::PACK_SHRINK);
        content->show_all();
        pump();
        return *w;
    }

    // The items of the open menu, top to bottom.
    std::vector<Gtk::Widget*> menuItems() {
        for (Gtk::Widget* child : host->get_children())
            if (auto* bin = dynamic_cast<Gtk::Bin*>(child);
                bin && bin->get_child() && bin->get_child()->get_style_context()->has_class("quorvane-menu"))
                return dynamic_cast<Gtk::Container*>(bin->get_child())->get_children();
        return {};
    }
};

TEST_F(SelectionTest, FilterChipsToggleFromTheKeyboardAndReportInOptionOrder) {
    std::vector<std::vector<std::string>> reports;
    auto& chips = show(Gtk::make_managed<FilterChips>(FilterChips::Params{
        .options = {{"1", "Week 1"}, {"2", "Week 2"}, {"5", "Last", "", "Last week of the month"}},
        .selected = {"2"},
        .accessibleName = "Weeks of Month",
        .onChanged = [&](const std::vector<std::string>& ids) { reports.push_back(ids); }}));
    SelectableButton& first = *chips.chip("1");
    SelectableButton& last = *chips.chip("5");
    EXPECT_EQ(spoken(chips).role, ATK_ROLE_GROUPING);
    EXPECT_EQ(spoken(chips).name, "Weeks of Month");
    const Spoken two = spoken(*chips.chip("2"));
    EXPECT_EQ(two.role, ATK_ROLE_TOGGLE_BUTTON);
    EXPECT_EQ(two.name, "Week 2");
    EXPECT_TRUE(two.selectable && two.selected && two.checked);
    EXPECT_EQ(spoken(last).name, "Last week of the month");

    first.grab_focus();
    key(GDK_KEY_space);
    EXPECT_TRUE(spoken(first).selected);
    key(GDK_KEY_Tab);
    key(GDK_KEY_Tab);
    ASSERT_EQ(focus(), GTK_WIDGET(last.gobj()));
    key(GDK_KEY_Return);
    key(GDK_KEY_space);
    EXPECT_EQ(reports, (std::vector<std::vector<std::string>>{{"1", "2"}, {"1", "2", "5"}, {"1", "2"}}));
    EXPECT_FALSE(spoken(last).selected);
    EXPECT_TRUE(spoken(last).selectable);
    // Set by the owner: shown, not reported back.
    chips.setSelected({"5"});
    EXPECT_EQ(chips.selected(), (std::vector<std::string>{"5"}));
    EXPECT_FALSE(spoken(first).selected);
    EXPECT_EQ(reports.size(), 3u);
}

TEST_F(SelectionTest, ChoiceChipsHoldOneAndASecondTapClearsOnlyWhenAllowed) {
    struct Case {
        bool allowClear;
        std::optional<std::string> afterSecondTap;
    };
    for (const Case& c : {Case{true, std::nullopt}, Case{false, std::string("daily_use")}}) {
        std::vector<std::optional<std::string>> reports;
        auto& chips = show(Gtk::make_managed<ChoiceChips>(ChoiceChips::Params{
            .options = kImportance,
            .allowClear = c.allowClear,
            .accessibleName = "How important is this to you?",
            .onChanged = [&](const std::optional<std::string>& id) { reports.push_back(id); }}));
        SelectableButton& nice = *chips.chip("nice_to_have");
        SelectableButton& daily = *chips.chip("daily_use");
        EXPECT_EQ(spoken(nice).role, ATK_ROLE_RADIO_BUTTON);
        EXPECT_FALSE(spoken(nice).selected);
        nice.grab_focus();
        key(GDK_KEY_space);
        EXPECT_EQ(chips.selected(), std::optional<std::string>("nice_to_have"));
        key(GDK_KEY_Tab);
        ASSERT_EQ(focus(), GTK_WIDGET(daily.gobj()));
        key(GDK_KEY_space);
        EXPECT_FALSE(spoken(nice).selected) << "one at a time";
        EXPECT_FALSE(nice.get_active());
        EXPECT_TRUE(spoken(daily).selected);
        EXPECT_TRUE(spoken(daily).checked);
        key(GDK_KEY_space);  // the chosen one again
        EXPECT_EQ(chips.selected(), c.afterSecondTap) << c.allowClear;
        EXPECT_EQ(daily.get_active(), c.afterSecondTap.has_value());
        EXPECT_EQ(spoken(daily).selected, c.afterSecondTap.has_value());
        std::vector<std::optional<std::string>> expected = {"nice_to_have", "daily_use"};
        if (c.allowClear) expected.push_back(std::nullopt);
        EXPECT_EQ(reports, expected);
        delete &chips;
    }
}

TEST_F(SelectionTest, MenuChipOpensItsOptionsWithTheCurrentOneChecked) {
    std::vector<std::optional<std::string>> reports;
    auto& chip = show(Gtk::make_managed<MenuChip>(MenuChip::Params{
        .label = "Role",
        .options = {{"dentist", "Dentist"}, {"hygienist", "Hygienist"}, {"assistant", "Assistant"}},
        .onChosen = [&](const std::optional<std::string>& id) { reports.push_back(id); }}));
    EXPECT_EQ(spoken(chip).role, ATK_ROLE_PUSH_BUTTON);
    EXPECT_EQ(spoken(chip).name, "Role");
    EXPECT_FALSE(spoken(chip).selected);
    EXPECT_EQ(chip.get_tooltip_text(), "Role");

    chip.grab_focus();
    key(GDK_KEY_space);
    auto items = menuItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(spoken(*items[0]).name, "Any");
    EXPECT_EQ(spoken(*items[0]).role, ATK_ROLE_CHECK_MENU_ITEM);
    EXPECT_TRUE(spoken(*items[0]).checked) << "no choice yet: Any is the current one";
    EXPECT_FALSE(spoken(*items[2]).checked);
    // Focus starts in the menu; Down twice reaches "Hygienist".
    key(GDK_KEY_Down);
    key(GDK_KEY_Down);
    ASSERT_EQ(focus(), items[2]->gobj());
    key(GDK_KEY_Return);
    EXPECT_EQ(host->layerCount(), 0);
    EXPECT_EQ(chip.chosen(), std::optional<std::string>("hygienist"));
    EXPECT_TRUE(spoken(chip).selected);
    chip.setLabel("Hygienist");
    EXPECT_EQ(spoken(chip).name, "Hygienist");

    chip.grab_focus();
    key(GDK_KEY_space);
    items = menuItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_FALSE(spoken(*items[0]).checked);
    EXPECT_TRUE(spoken(*items[2]).checked);
    key(GDK_KEY_Escape);  // closes without a pick
    EXPECT_EQ(host->layerCount(), 0);
    EXPECT_EQ(chip.chosen(), std::optional<std::string>("hygienist"));

    chip.grab_focus();
    key(GDK_KEY_space);
    key(GDK_KEY_Return);  // "Any", where focus starts
    EXPECT_EQ(chip.chosen(), std::nullopt);
    EXPECT_FALSE(spoken(chip).selected);
    EXPECT_EQ(reports, (std::vector<std::optional<std::string>>{"hygienist", std::nullopt}));
}

TEST_F(SelectionTest, MenuChipWithoutAnyIsSelectedWhenAskedAndHandsBackTheOption) {
    std::optional<std::string> got;
    auto& chip = show(Gtk::make_managed<MenuChip>(MenuChip::Params{
        .label = "25 mi",
        .options = {{"10", "10 miles"}, {"25", "25 miles"}, {"50", "50 miles"}},
        .chosen = std::string("25"),
        .offerAny = false,
        .alwaysSelected = true,
        .onChosen = [&](const std::optional<std::string>& id) { got = id; }}));
    EXPECT_TRUE(spoken(chip).selected);
    chip.clicked();
    pump();
    auto items = menuItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(spoken(*items[1]).checked);
    dynamic_cast<Gtk::Button*>(items[2])->clicked();
    pump();
    EXPECT_EQ(got, std::optional<std::string>("50"));
    EXPECT_TRUE(spoken(chip).selected);
}

TEST_F(SelectionTest, SegmentedControlMovesItsOneChoiceWithTheArrowKeys) {
    std::vector<std::string> reports;
    auto& control = show(Gtk::make_managed<SegmentedControl>(SegmentedControl::Params{
        .segments = {{"weekly", "Weekly"}, {"monthly_weeks", "Monthly (weeks)"}, {"custom", "Custom"}},
        .selected = "weekly",
        .accessibleName = "Pattern Type",
        .onChanged = [&](const std::string& id) { reports.push_back(id); }}));
    SelectableButton& weekly = *control.segment("weekly");
    SelectableButton& monthly = *control.segment("monthly_weeks");
    SelectableButton& custom = *control.segment("custom");
    EXPECT_EQ(spoken(control).name, "Pattern Type");
    EXPECT_EQ(spoken(weekly).role, ATK_ROLE_RADIO_BUTTON);
    EXPECT_TRUE(spoken(weekly).selected && spoken(weekly).checked);
    EXPECT_GE(weekly.get_allocated_width(), 48);
    EXPECT_GE(weekly.get_allocated_height(), 48);
    EXPECT_TRUE(control.get_style_context()->has_class("linked"));

    weekly.grab_focus();
    key(GDK_KEY_Right);
    EXPECT_EQ(focus(), GTK_WIDGET(monthly.gobj()));
    EXPECT_TRUE(spoken(monthly).selected);
    EXPECT_FALSE(spoken(weekly).selected);
    key(GDK_KEY_End);
    key(GDK_KEY_Right);  // stays at the end
    EXPECT_TRUE(custom.get_active());
    key(GDK_KEY_space);  // the chosen segment again: still chosen
    EXPECT_TRUE(custom.get_active());
    key(GDK_KEY_Home);
    weekly.clicked();
    pump();
    EXPECT_EQ(control.selected(), "weekly");
    EXPECT_EQ(reports, (std::vector<std::string>{"monthly_weeks", "custom", "weekly"}));
    int selectedCount = 0;
    for (auto* s : {&weekly, &monthly, &custom}) selectedCount += s->get_active();
    EXPECT_EQ(selectedCount, 1);
}

TEST_F(SelectionTest, SliderSettlesOnItsStepsAndShowsTheValue) {
    std::vector<double> reports;
    auto& slider = show(Gtk::make_managed<ValueSlider>(ValueSlider::Params{
        .min = 0, .max = 10, .value = 5, .divisions = 10, .accessibleName = "Priority",
        .onChanged = [&](double v) { reports.push_back(v); }}));
    EXPECT_EQ(slider.valueLabel().get_text(), "5");
    AtkObject* obj = gtk_widget_get_accessible(GTK_WIDGET(slider.scale().gobj()));
    EXPECT_EQ(atk_object_get_role(obj), ATK_ROLE_SLIDER);
    EXPECT_STREQ(atk_object_get_name(obj), "Priority");
    slider.scale().grab_focus();
    key(GDK_KEY_Right);
    EXPECT_DOUBLE_EQ(slider.value(), 6);
    EXPECT_EQ(slider.valueLabel().get_text(), "6");
    gdouble current = 0;
    gchar* text = nullptr;
    atk_value_get_value_and_text(ATK_VALUE(obj), &current, &text);
    g_free(text);
    EXPECT_DOUBLE_EQ(current, 6);
    EXPECT_STREQ(atk_object_get_description(obj), "6");
    key(GDK_KEY_End);
    EXPECT_DOUBLE_EQ(slider.value(), 10);
    // A drag that ends between steps settles on the nearest one.
    bool handled = false;
    g_signal_emit_by_name(slider.scale().gobj(), "change-value", GTK_SCROLL_JUMP, 3.4, &handled);
    pump();
    EXPECT_DOUBLE_EQ(slider.value(), 3);
    EXPECT_EQ(slider.valueLabel().get_text(), "3");
    slider.setValue(7.6);  // the owner's value: shown, not reported
    EXPECT_DOUBLE_EQ(slider.value(), 8);
    EXPECT_EQ(reports, (std::vector<double>{6, 10, 3}));
}

TEST_F(SelectionTest, ChipRowWrapsOntoLinesPackedFromTheStart) {
    auto* row = Gtk::make_managed<platform::ChipRow>(8, 6);
    std::vector<Gtk::Button*> chips;
    for (int i = 0; i < 6; ++i) {
        auto* b = Gtk::make_managed<Gtk::Button>(std::string(i % 2 ? "Wide chip " : "Chip ") + std::to_string(i));
        chips.push_back(b);
        row->append(*b);
    }
    show(row);
    const int width = 260;
    int natural = 0, minimum = 0;
    row->get_preferred_width(minimum, natural);
    ASSERT_LT(width, natural) << "would not fit on one line";
    int height = 0, naturalHeight = 0;
    row->get_preferred_height_for_width(width, height, naturalHeight);
    Gtk::Allocation given(row->get_allocation().get_x(), row->get_allocation().get_y(), width, naturalHeight);
    row->size_allocate(given);
    const int originX = row->get_allocation().get_x();
    std::vector<int> lineTops;
    for (auto* b : chips) {
        const auto a = b->get_allocation();
        EXPECT_LE(a.get_x() + a.get_width() - originX, width);
        if (lineTops.empty() || a.get_y() > lineTops.back()) {
            lineTops.push_back(a.get_y());
            EXPECT_EQ(a.get_x(), originX) << "each line starts at the start";
        }
    }
    EXPECT_GE(lineTops.size(), 2u);
    EXPECT_EQ(naturalHeight, chips.back()->get_allocation().get_y() + chips.back()->get_allocated_height() -
                                 row->get_allocation().get_y());
    // Keyboard focus walks the chips in order.
    chips[0]->grab_focus();
    key(GDK_KEY_Tab);
    EXPECT_EQ(focus(), GTK_WIDGET(chips[1]->gobj()));
}

}  // namespace
