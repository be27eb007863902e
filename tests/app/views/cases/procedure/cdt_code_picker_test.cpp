// The code field and its sheet on real widgets in a window: dialog or
// sheet by the window's width, the chips and where they start, code and
// word queries, searching everywhere, favourites and recents kept for the
// signed-in member, clearing and dismissing, a failed load; all by keyboard.
#include "app/views/cases/procedure/cdt_code_picker.h"

#include <gtkmm/button.h>

#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "app/widgets/quorvane/m_states.h"
#include "platform/state/providers.h"
#include "platform/ui/selection_controls.h"
#include "platform/ui/virtual_list.h"
#include "tests/app/views/cases/procedure/procedure_scope.h"
#include "tests/app/widgets/quorvane/widget_tree.h"

namespace quorvane {
namespace {

using namespace proceduretest;

class CdtCodePickerTest : public ScopedWindowTest {
protected:
    CdtCodePicker& field(std::optional<CdtCode> value = std::nullopt,
                         std::optional<std::vector<std::string>> preferred = std::nullopt, int width = 480,
                         int height = 800) {
        picker = Gtk::make_managed<CdtCodePicker>(
            CdtCodePicker::Params{.onChanged = [this](const std::optional<CdtCode>& c) { changes.push_back(c); },
                                  .value = std::move(value),
                                  .preferredCategories = std::move(preferred),
                                  .labelText = "CDT code (optional)",
                                  .hintText = "Tap to add a CDT code"});
        mount(*picker, width, height);
        return *picker;
    }
    CdtPickerSheet* open() {
        press(picker->field());
        auto sheets = uitest::descendantsOf<CdtPickerSheet>(host);
        EXPECT_EQ(sheets.size(), 1u);
        sheet = sheets.empty() ? nullptr : sheets[0];
        // The list builds its rows once laid out.
        if (sheet) viewtest::runUntil(loop, [&] { return sheet->rows().empty() || sheet->list()->builtCount() > 0; });
        return sheet;
    }
    bool sheetOpen() { return !uitest::descendantsOf<CdtPickerSheet>(host).empty(); }
    std::vector<std::string> rowTexts() {
        std::vector<std::string> out;
        for (const auto& r : sheet->rows()) out.push_back(r.header ? "# " + *r.header : r.code.code);
        return out;
    }
    void type(const std::string& text) {
        sheet->searchField().grab_focus();
        sheet->searchField().set_text(text);
        settle();
    }
    std::vector<std::string> stored(const std::string& key) {
        return prefs->getStringList(key).value_or(std::vector<std::string>{});
    }

    CdtCodePicker* picker = nullptr;
    CdtPickerSheet* sheet = nullptr;
    std::vector<std::optional<CdtCode>> changes;
};

TEST_F(CdtCodePickerTest, ADialogFrom720PixelsWideABottomSheetBelow) {
    field(std::nullopt, std::nullopt, 720, 900);
    ASSERT_TRUE(open());
    Gtk::Widget* surface = sheet->get_parent()->get_parent();
    EXPECT_TRUE(surface->get_style_context()->has_class("quorvane-dialog"));
    EXPECT_EQ(surface->get_allocated_width(), CdtCodePicker::kDialogWidth);
    EXPECT_EQ(surface->get_allocated_height(), CdtCodePicker::kDialogHeight);
    key(GDK_KEY_Escape);
    EXPECT_FALSE(sheetOpen());

    window.remove();
    slot.remove(*picker);
    field(std::nullopt, std::nullopt, 719, 900);
    ASSERT_TRUE(open());
    surface = sheet->get_parent()->get_parent();
    EXPECT_TRUE(surface->get_style_context()->has_class("quorvane-sheet"));
    int w = 0, h = 0;
    sheet->get_size_request(w, h);
    EXPECT_EQ(h + 32, static_cast<int>(0.85 * 900)) << "85 % of the window with the frame";
    viewtest::screenshotIfAsked(window, "cdt_picker_sheet");
}

TEST_F(CdtCodePickerTest, ChipsInOrderStartingOnTheSelectedCodesBucket) {
    field(scripted->codes[3], std::vector<std::string>{"endodontics", "nonsense", "endodontics"});
    ASSERT_TRUE(open());
    ASSERT_EQ(sheet->chips().size(), 14u);
    EXPECT_EQ(sheet->chips()[0], "__for_you__");
    EXPECT_EQ(sheet->chips()[1], "endodontics");
    EXPECT_EQ(sheet->chips()[2], "diagnostic");
    EXPECT_EQ(sheet->chips().back(), "__all__");
    EXPECT_FALSE(shows(*sheet, "cdt-chip-nonsense"));
    EXPECT_EQ(sheet->activeChip(), "restorative") << "D2740 starts on its chip";
    auto* chip = static_cast<platform::SelectableButton*>(named(*sheet, "cdt-chip-restorative"));
    ASSERT_TRUE(chip);
    EXPECT_TRUE(chip->selected());
    EXPECT_EQ(chip->label().get_text(), "Restorative (D2000s)");
    // A D2 code the backend files under endodontics is listed here.
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"D2391", "D2740", "D2750", "D2950"}));
    EXPECT_TRUE(shows(*sheet, "cdt-picker-clear")) << "Clear is offered while a code is selected";
    EXPECT_TRUE(shows(*sheet, "cdt-copyright-notice"));

    press(*named(*sheet, "cdt-chip-endodontics"));
    EXPECT_EQ(sheet->activeChip(), "endodontics");
    EXPECT_FALSE(chip->selected());
    EXPECT_EQ(rowTexts(), std::vector<std::string>{"D3330"});
}

TEST_F(CdtCodePickerTest, WithoutACodeItStartsOnForYouWithTheCommonCodes) {
    field();
    ASSERT_TRUE(open());
    EXPECT_EQ(sheet->activeChip(), "__for_you__");
    EXPECT_FALSE(shows(*sheet, "cdt-picker-clear"));
    const std::string dot = " \xC2\xB7 ";
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"# Common" + dot + "Diagnostic", "D0120", "# Common" + dot + "Preventive",
                                                    "D1110", "# Common" + dot + "Restorative", "D2391", "D2740",
                                                    "# Common" + dot + "Endodontics", "D3330", "# Common" + dot + "Periodontics",
                                                    "D4341", "# Common" + dot + "Oral Surgery", "D7140"}));
    // The rows on screen are the list's own widgets.
    ASSERT_TRUE(sheet->list());
    EXPECT_TRUE(sheet->list()->rowContent("c|D2740"));
    EXPECT_EQ(uitest::accessibleOf(await(*sheet, "cdt-code-tile-D2740")).name, "D2740 Ceramic crown");
}

TEST_F(CdtCodePickerTest, ACodeQueryIgnoresTheActiveChip) {
    field();
    ASSERT_TRUE(open());
    press(*named(*sheet, "cdt-chip-endodontics"));
    type("2740");
    EXPECT_EQ(rowTexts(), std::vector<std::string>{"D2740"});
    EXPECT_TRUE(shows(*sheet, "cdt-picker-clear-search"));
    press(*named(*sheet, "cdt-picker-clear-search"));
    EXPECT_EQ(sheet->searchField().get_text(), "");
    EXPECT_FALSE(shows(*sheet, "cdt-picker-clear-search"));
    EXPECT_EQ(rowTexts(), std::vector<std::string>{"D3330"});
}

TEST_F(CdtCodePickerTest, AWordWithNoMatchUnderTheChipOffersTheOtherCategories) {
    field();
    ASSERT_TRUE(open());
    press(*named(*sheet, "cdt-chip-endodontics"));
    type("crown");
    EXPECT_TRUE(sheet->rows().empty());
    auto labels = uitest::labelTexts(*named(*sheet, "cdt-picker-empty"));
    EXPECT_NE(std::find(labels.begin(), labels.end(), "No matches for \"crown\"."), labels.end());
    auto* everywhere = dynamic_cast<MButton*>(named(*sheet, "cdt-search-everywhere"));
    ASSERT_TRUE(everywhere);
    EXPECT_EQ(everywhere->params().label, "Search all categories (3)");
    press(*everywhere);
    EXPECT_EQ(sheet->activeChip(), "__all__");
    EXPECT_EQ(sheet->searchField().get_text(), "crown") << "the query stays";
    EXPECT_EQ(sheet->rows().size(), 3u);

    type("zzzz");
    EXPECT_FALSE(shows(*sheet, "cdt-search-everywhere")) << "nothing anywhere: no action";
}

TEST_F(CdtCodePickerTest, PickingRecordsARecentAndStarsKeepFavouritesForTheMember) {
    auto& f = field();
    ASSERT_TRUE(open());
    press(await(*sheet, "cdt-code-tile-D7140"));
    EXPECT_FALSE(sheetOpen());
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]->code, "D7140");
    EXPECT_EQ(f.displayText(), "D7140 \xC2\xB7 Extraction, erupted tooth");
    EXPECT_TRUE(shows(f, "cdt-code-picker-clear"));
    EXPECT_EQ(stored("cdt_picker_recents_v1_member-1"), std::vector<std::string>{"D7140"});

    ASSERT_TRUE(open());
    EXPECT_EQ(sheet->activeChip(), "oral_surgery");
    press(*named(*sheet, "cdt-chip-__for_you__"));
    EXPECT_EQ(rowTexts()[0], "# Recent");
    EXPECT_EQ(rowTexts()[1], "D7140");
    auto* star = dynamic_cast<MIconButton*>(&await(*sheet, "cdt-favorite-D2740"));
    ASSERT_TRUE(star);
    EXPECT_EQ(star->get_tooltip_text(), "Add to favorites");
    press(*star);
    const auto texts = rowTexts();
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ((std::vector<std::string>(texts.begin(), texts.begin() + 4)),
              (std::vector<std::string>{"# Favorites", "D2740", "# Recent", "D7140"}));
    star = dynamic_cast<MIconButton*>(&await(*sheet, "cdt-favorite-D2740"));
    ASSERT_TRUE(star);
    EXPECT_EQ(star->get_tooltip_text(), "Remove from favorites");
    EXPECT_TRUE(sheetOpen()) << "the star does not pick";
    EXPECT_EQ(stored("cdt_picker_favorites_v1_member-1"), std::vector<std::string>{"D2740"});
    press(await(*sheet, "cdt-code-tile-D2740"));
    EXPECT_EQ(stored("cdt_picker_recents_v1_member-1"), (std::vector<std::string>{"D2740", "D7140"}));

    // Another member in the same run has lists of their own.
    signIn("member-2");
    ASSERT_TRUE(open());
    press(*named(*sheet, "cdt-chip-__for_you__"));
    EXPECT_NE(rowTexts()[0], "# Favorites");
    EXPECT_NE(rowTexts()[0], "# Recent");
    press(await(*sheet, "cdt-code-tile-D3330"));
    EXPECT_EQ(stored("cdt_picker_recents_v1_member-2"), std::vector<std::string>{"D3330"});
    EXPECT_EQ(stored("cdt_picker_recents_v1_member-1"), (std::vector<std::string>{"D2740", "D7140"}));
    signIn("member-1");
    EXPECT_EQ(platform::read(*container, cdtUserPrefsProvider).favorites, std::vector<std::string>{"D2740"});
}

TEST_F(CdtCodePickerTest, ClearingAndDismissing) {
    auto& f = field(scripted->codes[3]);
    EXPECT_EQ(f.displayText(), "D2740 \xC2\xB7 Ceramic crown");
    ASSERT_TRUE(open());
    press(*named(*sheet, "cdt-picker-cancel"));
    EXPECT_FALSE(sheetOpen());
    EXPECT_TRUE(changes.empty()) << "Cancel changes nothing";
    ASSERT_TRUE(open());
    key(GDK_KEY_Escape);
    EXPECT_FALSE(sheetOpen());
    EXPECT_TRUE(changes.empty());

    ASSERT_TRUE(open());
    press(*named(*sheet, "cdt-picker-clear"));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], std::nullopt);
    EXPECT_FALSE(f.shown());

    f.setValue(scripted->codes[6]);
    EXPECT_EQ(f.displayText(), "D3330 \xC2\xB7 Root canal, molar");
    EXPECT_EQ(changes.size(), 1u) << "the owner's value is not reported back";
    press(*named(f, "cdt-code-picker-clear"));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1], std::nullopt);
    EXPECT_FALSE(shows(f, "cdt-code-picker-clear"));
    EXPECT_TRUE(stored("cdt_picker_recents_v1_member-1").empty()) << "clearing records no use";
}

TEST_F(CdtCodePickerTest, AFailedLoadOffersRetry) {
    scripted->failures = 1;
    field();
    ASSERT_TRUE(open());
    auto labels = uitest::labelTexts(*sheet);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Could not load CDT codes."), labels.end());
    press(*named(*sheet, "cdt-picker-retry"));
    EXPECT_EQ(scripted->listCalls, 2);
    EXPECT_FALSE(sheet->rows().empty());
    EXPECT_NO_THROW(await(*sheet, "cdt-code-tile-D2740"));
}

}  // namespace
}  // namespace quorvane
