// The UI kit's chips, segments and slider in the design system's look, next
// to MChip, light and dark, to PNGs for a person to look at.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

#include "app/config/theme/theme_style.h"
#include "app/widgets/quorvane/m_chip.h"
#include "platform/async/test_event_loop.h"
#include "platform/ui/counted_text.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;

namespace {

const std::vector<platform::ChoiceOption> kWeeks = {{"1", "Week 1"}, {"2", "Week 2"}, {"3", "Week 3"},
                                                    {"4", "Week 4"}, {"5", "Last"}};

Gtk::Label* lookCaption(const std::string& t) {
    auto* l = Gtk::make_managed<Gtk::Label>(t);
    l->get_style_context()->add_class("text-label-medium");
    l->set_xalign(0);
    return l;
}

Gtk::Widget* page() {
    auto* c = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    c->set_border_width(16);
    c->pack_start(*lookCaption("Filter chips (many)"), Gtk::PACK_SHRINK);
    c->pack_start(*Gtk::make_managed<MFilterChips>(MFilterChips::Params{.options = kWeeks, .selected = {"2", "5"}}),
                  Gtk::PACK_SHRINK);
    c->pack_start(*lookCaption("Choice chips (one, a second tap clears)"), Gtk::PACK_SHRINK);
    c->pack_start(*Gtk::make_managed<MChoiceChips>(MChoiceChips::Params{
                      .options = {{"nice_to_have", "Nice to have", "emblem-favorite-symbolic"},
                                  {"daily_use", "Would use daily", "x-office-calendar-symbolic"},
                                  {"critical", "Can't use app without it", "dialog-warning-symbolic"}},
                      .selected = std::string("daily_use"),
                      .allowClear = true}),
                  Gtk::PACK_SHRINK);
    c->pack_start(*lookCaption("Menu chips: chosen, not chosen"), Gtk::PACK_SHRINK);
    auto* menus = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    menus->pack_start(
        *Gtk::make_managed<MMenuChip>(MMenuChip::Params{
            .label = "Hygienist", .options = {{"d", "Dentist"}, {"h", "Hygienist"}}, .chosen = std::string("h")}),
        Gtk::PACK_SHRINK);
    menus->pack_start(
        *Gtk::make_managed<MMenuChip>(MMenuChip::Params{.label = "Specialty", .options = {{"e", "Endodontist"}}}),
        Gtk::PACK_SHRINK);
    c->pack_start(*menus, Gtk::PACK_SHRINK);
    c->pack_start(*lookCaption("Segmented control"), Gtk::PACK_SHRINK);
    auto* segmented = Gtk::make_managed<MSegmentedControl>(MSegmentedControl::Params{
        .segments = {{"weekly", "Weekly"}, {"monthly_weeks", "Monthly (weeks)"}, {"custom", "Custom"}},
        .selected = "monthly_weeks"});
    segmented->set_halign(Gtk::ALIGN_START);
    c->pack_start(*segmented, Gtk::PACK_SHRINK);
    c->pack_start(*lookCaption("Priority: 4"), Gtk::PACK_SHRINK);
    c->pack_start(*Gtk::make_managed<MSlider>(MSlider::Params{.min = 0, .max = 10, .value = 4, .divisions = 10}),
                  Gtk::PACK_SHRINK);
    c->pack_start(*lookCaption("Counted text"), Gtk::PACK_SHRINK);
    c->pack_start(*Gtk::make_managed<platform::CountedTextView>(platform::CountedTextParams{
                      .maxLength = 4000, .unit = platform::LengthUnit::utf16, .text = "Visible to admins only"}),
                  Gtk::PACK_SHRINK);
    return c;
}

// An MChip and a kit chip, both selected, one above the other.
Gtk::Widget* pair(platform::FilterChips** kit) {
    auto* c = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* chip =
        Gtk::make_managed<MChip>(MChip::Params{.label = "Week 2", .selected = true, .onSelected = [](bool) {}});
    c->pack_start(*chip, Gtk::PACK_SHRINK);
    *kit = Gtk::make_managed<MFilterChips>(MFilterChips::Params{.options = kWeeks, .selected = {"1"}});
    c->pack_start(**kit, Gtk::PACK_SHRINK);
    return c;
}

TEST(SelectionLook, KitChipsTakeTheChipColoursInBothThemes) {
    uitest::ensureGtk();
    platform::TestEventLoop loop;
    const std::string dir = uitest::screenshotDir();
    for (Brightness b : {Brightness::light, Brightness::dark}) {
        ThemeStyle::instance().apply(b, false);
        const std::string mode = b == Brightness::dark ? "dark" : "light";
        auto [w, h] = uitest::renderToPng(*page(), dir + "/gallery-selection-" + mode + ".png", 560);
        EXPECT_GT(h, 300);

        platform::FilterChips* kit = nullptr;
        Gtk::Widget* both = pair(&kit);
        both->show_all();
        int minH = 0, kitH = 0;
        kit->chip("1")->get_preferred_height(minH, kitH);
        const std::string path = dir + "/selection-look-pair-" + mode + ".png";
        uitest::renderToPng(*both, path, 560);
        // The MChip's surface lies 8 px inside its 48 px tap target; the kit's
        // row starts under it. Both are sampled just inside their border.
        const unsigned mchipSelected = uitest::pixelAt(path, 4, 24);
        const unsigned kitSelected = uitest::pixelAt(path, 4, 48 + kitH / 2);
        EXPECT_EQ(kitSelected, mchipSelected) << path;
        const unsigned background = uitest::pixelAt(path, 550, 2);
        EXPECT_NE(kitSelected, background) << path;
    }
    ThemeStyle::instance().apply(Brightness::light, false);
    loop.runUntilIdle();
}

TEST(SelectionLook, TheLookKeepsRoleNameAndState) {
    uitest::ensureGtk();
    std::optional<std::string> picked;
    MChoiceChips chips({.options = kWeeks, .selected = std::string("3"),
                        .onChanged = [&](const std::optional<std::string>& id) { picked = id; }});
    auto* three = chips.chip("3");
    ASSERT_NE(three, nullptr);
    EXPECT_TRUE(three->get_style_context()->has_class("m-chip"));
    const auto a = uitest::accessibleOf(*three);
    EXPECT_EQ(a.role, ATK_ROLE_RADIO_BUTTON);
    EXPECT_EQ(a.name, "Week 3");
    EXPECT_TRUE(a.selected);
    chips.chip("4")->clicked();
    EXPECT_EQ(picked, std::optional<std::string>("4"));
    EXPECT_FALSE(uitest::accessibleOf(*three).selected);
}

}  // namespace
