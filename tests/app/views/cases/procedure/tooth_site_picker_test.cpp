// The tooth site picker on real widgets: the chart's two layouts by width,
// what assistive technology reads, single and multiple taps from the
// keyboard, the caption and its clear button, the chips of quadrants and
// arches, and a change of mode.
#include "app/views/cases/procedure/tooth_site_picker.h"

#include "app/widgets/quorvane/m_chip.h"
#include "tests/app/views/cases/procedure/procedure_ui_support.h"

namespace quorvane {
namespace {

using namespace proceduretest;

class ToothSitePickerTest : public WindowTest {
protected:
    ToothSitePicker& mount(ToothSitePicker::Params p, int width = 420) {
        p.onChanged = [this](const std::optional<ToothSiteSelection>& s) { reports.push_back(s); };
        picker = Gtk::make_managed<ToothSitePicker>(std::move(p));
        present(*picker, width);
        return *picker;
    }
    Gtk::Widget& cell(int n) { return *picker->chart()->cell(n); }
    std::vector<int> selectedCells() {
        std::vector<int> out;
        for (int n = 1; n <= 32; ++n)
            if (hasState(cell(n), ATK_STATE_SELECTED)) out.push_back(n);
        return out;
    }

    ToothSitePicker* picker = nullptr;
    std::vector<std::optional<ToothSiteSelection>> reports;
};

TEST_F(ToothSitePickerTest, ArchRowsFrom380PixelsUpperLeftToRightLowerFrom32) {
    auto& p = mount({.mode = ToothSiteMode::tooth, .allowMultiple = true}, 380);
    ASSERT_TRUE(p.chart());
    EXPECT_TRUE(p.chart()->archLayout());
    // Upper row 1..16 left to right, lower row 32..17 below it.
    EXPECT_LT(cell(1).get_allocation().get_x(), cell(2).get_allocation().get_x());
    EXPECT_LT(cell(8).get_allocation().get_x(), cell(9).get_allocation().get_x());
    EXPECT_EQ(cell(1).get_allocation().get_y(), cell(16).get_allocation().get_y());
    EXPECT_EQ(cell(32).get_allocation().get_x(), cell(1).get_allocation().get_x());
    EXPECT_EQ(cell(17).get_allocation().get_x(), cell(16).get_allocation().get_x());
    EXPECT_GT(cell(32).get_allocation().get_y(), cell(1).get_allocation().get_y());
    // The halves are 8 px apart; cells at least 36 high.
    const auto& a8 = cell(8).get_allocation();
    EXPECT_GE(cell(9).get_allocation().get_x() - (a8.get_x() + a8.get_width()), 7);
    EXPECT_GE(a8.get_height(), 36);
}

TEST_F(ToothSitePickerTest, FourStackedBlocksBelow380Pixels) {
    auto& p = mount({.mode = ToothSiteMode::tooth}, 379);
    EXPECT_FALSE(p.chart()->archLayout());
    // Rows of eight: 1..8, 9..16, 32..25, 24..17, one under the other.
    EXPECT_EQ(cell(1).get_allocation().get_y(), cell(8).get_allocation().get_y());
    EXPECT_LT(cell(8).get_allocation().get_y(), cell(9).get_allocation().get_y());
    EXPECT_EQ(cell(9).get_allocation().get_x(), cell(1).get_allocation().get_x());
    EXPECT_EQ(cell(32).get_allocation().get_x(), cell(1).get_allocation().get_x());
    EXPECT_LT(cell(16).get_allocation().get_y(), cell(32).get_allocation().get_y());
    EXPECT_LT(cell(25).get_allocation().get_y(), cell(24).get_allocation().get_y());
    EXPECT_EQ(cell(17).get_allocation().get_x(), cell(8).get_allocation().get_x());
    EXPECT_NEAR(cell(1).get_allocation().get_width(), 379 / 8.0, 1.0);
    auto [w, h] =
        uitest::renderToPng(*Gtk::make_managed<ToothSitePicker>(ToothSitePicker::Params{.mode = ToothSiteMode::tooth}),
                            uitest::screenshotDir() + "/tooth_chart_stacked.png", 360);
    EXPECT_GT(h, 4 * 36);
}

TEST_F(ToothSitePickerTest, CellsAreNamedButtonsMarkedSelected) {
    mount({.mode = ToothSiteMode::tooth, .initialSelection = ToothSiteSelection::teeth({8, 30})});
    auto one = uitest::accessibleOf(cell(1));
    EXPECT_EQ(one.role, ATK_ROLE_PUSH_BUTTON);
    EXPECT_EQ(one.name, "Tooth Upper-right third molar");
    EXPECT_EQ(uitest::accessibleOf(cell(27)).name, "Tooth Lower-right canine");
    EXPECT_EQ(cell(14).get_name(), "tooth-cell-14");
    EXPECT_EQ(selectedCells(), (std::vector<int>{8, 30}));
    EXPECT_TRUE(cell(8).get_can_focus());
    EXPECT_TRUE(reports.empty()) << "the initial site is not a change";
}

TEST_F(ToothSitePickerTest, SingleToothTapsReplaceAndOnlyClearEmpties) {
    auto& p = mount({.mode = ToothSiteMode::tooth, .allowMultiple = false});
    EXPECT_FALSE(shows(p, "tooth-selection-caption")) << "no caption without a tooth";
    EXPECT_FALSE(shows(p, "tooth-clear-button"));
    press(cell(3));
    press(cell(14));
    EXPECT_EQ(selectedCells(), std::vector<int>{14});
    press(cell(14));
    EXPECT_EQ(selectedCells(), std::vector<int>{14}) << "tapping the chosen tooth keeps it";
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[2], ToothSiteSelection::teeth({14}));
    auto* caption = dynamic_cast<Gtk::Label*>(named(p, "tooth-selection-caption"));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->get_text(), "#14 \xC2\xB7 Upper-left first molar");

    auto* clear = named(p, "tooth-clear-button");
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->get_tooltip_text(), "Clear");
    press(*clear);
    EXPECT_TRUE(selectedCells().empty());
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[3], std::nullopt);
    EXPECT_FALSE(shows(p, "tooth-selection-caption"));
}

TEST_F(ToothSitePickerTest, MultipleTapsToggleTeeth) {
    auto& p = mount({.mode = ToothSiteMode::tooth, .allowMultiple = true});
    press(cell(3));
    press(cell(4));
    press(cell(5));
    auto* caption = dynamic_cast<Gtk::Label*>(named(p, "tooth-selection-caption"));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->get_text(), "#3, #4, #5 \xC2\xB7 3 teeth");
    EXPECT_EQ(reports.back()->label(), "#3-5");
    press(cell(3));
    press(cell(5));
    EXPECT_EQ(selectedCells(), std::vector<int>{4});
    EXPECT_EQ(reports.back(), ToothSiteSelection::teeth({4}));
    press(cell(4));
    EXPECT_TRUE(selectedCells().empty());
    ASSERT_EQ(reports.size(), 6u) << "one report per tap";
    EXPECT_EQ(reports.back(), std::nullopt);
}

TEST_F(ToothSitePickerTest, QuadrantAndArchChips) {
    auto& p = mount({.mode = ToothSiteMode::quadrant});
    EXPECT_EQ(p.chart(), nullptr);
    auto* ur = named(p, "tooth-site-chip-UR");
    ASSERT_TRUE(ur);
    EXPECT_EQ(uitest::accessibleOf(*ur).name, "Upper right (UR)");
    press(*ur);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], ToothSiteSelection::quadrant("UR"));
    EXPECT_TRUE(hasState(*ur, ATK_STATE_SELECTED) || hasState(*ur, ATK_STATE_CHECKED));
    press(*named(p, "tooth-site-chip-LL"));
    EXPECT_EQ(reports.back(), ToothSiteSelection::quadrant("LL"));
    press(*named(p, "tooth-site-chip-LL"));
    EXPECT_EQ(reports.back(), std::nullopt) << "unselecting the chosen chip clears the site";

    window.remove();
    reports.clear();
    auto& arch = mount({.mode = ToothSiteMode::arch, .initialSelection = ToothSiteSelection::arch("lower")});
    auto* lower = named(arch, "tooth-site-chip-lower");
    ASSERT_TRUE(lower);
    EXPECT_TRUE(static_cast<Gtk::ToggleButton*>(lower)->get_active());
    press(*named(arch, "tooth-site-chip-both"));
    EXPECT_EQ(reports.back(), ToothSiteSelection::arch("both"));
    EXPECT_EQ(reports.back()->label(), "Both arches");
}

TEST_F(ToothSitePickerTest, AChangeOfModeClearsAndReportsNoneOnceAfterTheFrame) {
    auto& p = mount({.mode = ToothSiteMode::tooth, .initialSelection = ToothSiteSelection::teeth({3})});
    p.setMode(ToothSiteMode::tooth);
    EXPECT_TRUE(p.selection()) << "the same mode keeps the site";
    p.setMode(ToothSiteMode::quadrant);
    EXPECT_FALSE(p.selection());
    EXPECT_TRUE(reports.empty()) << "not before the frame";
    frame();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::nullopt);
    frame();
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_TRUE(shows(p, "tooth-site-chip-UR"));

    // Off screen before the frame: nothing is reported.
    p.setMode(ToothSiteMode::arch);
    window.remove();
    frame();
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(ToothSitePickerTest, NoneShowsNothing) {
    auto& p = mount({.mode = ToothSiteMode::none});
    EXPECT_TRUE(p.get_children().empty());
}

}  // namespace
}  // namespace quorvane
