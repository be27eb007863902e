#include <gtkmm/entry.h>
#include <gtkmm/popover.h>
#include <gtkmm/spinner.h>
#include <gtkmm/textview.h>

#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/c_dropdown_button.h"
#include "app/views/shared/widgets/c_form_field.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/s_button.h"
#include "tests/app/views/shared/widgets/shared_controls_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/app/widgets/quorvane/widget_tree.h"

namespace quorvane {
namespace {

using sharedcontrolstest::accessibleName;
using sharedcontrolstest::ControlsTest;

bool tabSelected(Gtk::Widget& w) {
    AtkStateSet* set = atk_object_ref_state_set(gtk_widget_get_accessible(GTK_WIDGET(w.gobj())));
    const bool on = atk_state_set_contains_state(set, ATK_STATE_SELECTED);
    g_object_unref(set);
    return on;
}

TEST_F(ControlsTest, ALoadingButtonStillPressesWhileEnabled) {
    int presses = 0;
    auto* filled = Gtk::make_managed<CButton>(
        "Save", [&] { ++presses; }, CButtonType::filled, "b.filled");
    auto* outlined = Gtk::make_managed<CButton>(
        "Later", [&] { ++presses; }, CButtonType::outlined, "b.outlined");
    showColumn({filled, outlined});
    filled->setLoading(true);
    filled->clicked();
    EXPECT_EQ(presses, 1);
    auto spinners = uitest::descendantsOf<Gtk::Spinner>(*filled);
    ASSERT_EQ(spinners.size(), 1u);
    EXPECT_TRUE(spinners[0]->get_visible());
    filled->setEnabled(false);
    filled->clicked();
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(spinners[0]->get_visible());
    // Full width and 56 high, or the caller's height.
    EXPECT_EQ(filled->get_allocated_width(), outlined->get_allocated_width());
    EXPECT_GE(filled->get_allocated_height(), CButton::kHeight);
    outlined->setHeight(72);
    // The new height reaches the allocation at a frame of the window's clock.
    viewtest::runUntil(loop, [&] { return outlined->get_allocated_height() >= 72; });
    EXPECT_GE(outlined->get_allocated_height(), 72);
    EXPECT_TRUE(outlined->get_style_context()->has_class("outlined"));
}

TEST_F(ControlsTest, ACustomColourFillsAFilledButton) {
    CButton button("Share", [] {}, CButtonType::filled);
    button.setColor(Color(0xFF10B981));
    const std::string png = uitest::screenshotDir() + "/c_button_color.png";
    uitest::renderToPng(button, png, 200, 56);
    EXPECT_EQ(uitest::pixelAt(png, 20, 28), 0xFF10B981u);
    button.setColor(std::nullopt);
    uitest::renderToPng(button, png, 200, 56);
    EXPECT_NE(uitest::pixelAt(png, 20, 28), 0xFF10B981u);
}

TEST_F(ControlsTest, TheDropdownHighlightsOnlyTheExactCompletedLabel) {
    enum class Status { draft, completed, lowerCompleted };
    std::vector<Status> picked;
    auto* dd = Gtk::make_managed<CDropdownButton<Status>>(
        CDropdownButton<Status>::Params{.items = {Status::draft, Status::completed, Status::lowerCompleted},
                                        .value = Status::completed,
                                        .onChanged = [&](const Status& s) { picked.push_back(s); },
                                        .labelOf = [](const Status& s) -> std::string {
                                            switch (s) {
                                                case Status::draft:
                                                    return "Draft";
                                                case Status::completed:
                                                    return "Completed";
                                                case Status::lowerCompleted:
                                                    return "completed";
                                            }
                                            return "";
                                        },
                                        .key = "status"});
    showColumn({dd});
    EXPECT_TRUE(dd->highlighted());
    EXPECT_TRUE(dd->get_style_context()->has_class("completed"));
    EXPECT_EQ(dd->shownText(), "Completed");
    EXPECT_EQ(accessibleName(*dd), "Completed");
    dd->clicked();
    settle();
    ASSERT_NE(dd->menu(), nullptr);
    EXPECT_TRUE(dd->menu()->get_visible());
    auto items = viewtest::findAll(dd->menu(), "status.item.0");
    ASSERT_EQ(items.size(), 1u);
    auto* draft = dynamic_cast<Gtk::Button*>(items[0]);
    ASSERT_NE(draft, nullptr);
    draft->clicked();
    EXPECT_TRUE(viewtest::runUntil(loop, [&] { return !dd->menu()->get_visible(); }));
    EXPECT_EQ(picked, std::vector<Status>{Status::draft});
    EXPECT_FALSE(dd->get_style_context()->has_class("completed"));
    dd->setValue(Status::lowerCompleted);
    EXPECT_FALSE(dd->highlighted());
    dd->setValue(std::nullopt);
    EXPECT_EQ(dd->shownText(), "");
}

TEST_F(ControlsTest, AFormFieldNamesItsControl) {
    auto* dd = Gtk::make_managed<CDropdownButton<int>>(
        CDropdownButton<int>::Params{.items = {2020, 2021}, .labelOf = [](const int& y) { return std::to_string(y); }});
    auto* line = Gtk::make_managed<CFormField>("Graduation Year", "Select your graduation year", dd);
    showColumn({line});
    auto texts = uitest::labelTexts(*line);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Graduation Year");
    EXPECT_EQ(texts[1], "Select your graduation year");
    const char* d = atk_object_get_description(gtk_widget_get_accessible(GTK_WIDGET(dd->gobj())));
    EXPECT_STREQ(d, "Graduation Year. Select your graduation year");
}

TEST_F(ControlsTest, MonoUpperCasesOnlyPlainTextTabs) {
    auto* bar = Gtk::make_managed<CTabBar>(
        CTabBar::Params{.tabs = {CTab{.text = "Cases"}, CTab{.text = "Saved", .icon = "bookmark"}}, .mono = true});
    showColumn({bar});
    EXPECT_EQ(bar->shownText(0), "CASES");
    EXPECT_EQ(bar->shownText(1), "Saved");
    EXPECT_EQ(accessibleName(bar->tab(0)), "Cases");
    EXPECT_GE(bar->get_allocated_height(), CTabBar::kHeight);
    EXPECT_TRUE(bar->get_style_context()->has_class("mono"));
}

TEST_F(ControlsTest, TheTabBarScrollsOnWideWindowsAndIsFixedOnMobileOnes) {
    struct Case {
        int width;
        std::optional<bool> isScrollable;
        bool mobile;
        bool scrollable;
    };
    for (const Case& c : {Case{1200, std::nullopt, false, true}, Case{500, std::nullopt, true, false},
                          Case{550, std::nullopt, true, false}, Case{551, std::nullopt, false, true},
                          Case{500, true, true, true}, Case{1200, false, false, false}}) {
        auto* bar = Gtk::make_managed<CTabBar>(
            CTabBar::Params{.tabs = {CTab{.text = "Light"}, CTab{.text = "Dark"}}, .isScrollable = c.isScrollable});
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        box->pack_start(*bar, Gtk::PACK_SHRINK);
        show(*box, c.width, 300);
        ASSERT_TRUE(viewtest::runUntil(loop, [&] { return window->get_allocated_width() == c.width; })) << c.width;
        settle();
        EXPECT_EQ(bar->mobile(), c.mobile) << c.width;
        EXPECT_EQ(bar->scrollable(), c.scrollable) << c.width;
        EXPECT_EQ(bar->get_style_context()->has_class("indicator-tab"), c.mobile) << c.width;
        if (!c.scrollable) {
            // Fixed: the tabs share the width (once the relayout has been drawn).
            viewtest::runUntil(loop, [&] { return bar->tab(0).get_allocated_width() * 2 >= c.width - 4; });
            EXPECT_EQ(bar->tab(0).get_allocated_width(), bar->tab(1).get_allocated_width());
            EXPECT_GE(bar->tab(0).get_allocated_width() * 2, c.width - 4);
        }
        window.reset();
        settle(2);
    }
}

TEST_F(ControlsTest, ArrowKeysMoveBetweenTabsAndTheChosenOneIsSelected) {
    std::vector<std::size_t> chosen;
    auto* bar =
        Gtk::make_managed<CTabBar>(CTabBar::Params{.tabs = {CTab{.text = "A"}, CTab{.text = "B"}, CTab{.text = "C"}},
                                                   .onSelected = [&](std::size_t i) { chosen.push_back(i); }});
    showColumn({bar});
    window->present();
    bar->tab(0).grab_focus();
    settle();
    EXPECT_TRUE(tabSelected(bar->tab(0)));
    viewtest::sendKey(*window, loop, GDK_KEY_Right);
    viewtest::sendKey(*window, loop, GDK_KEY_Right);
    viewtest::sendKey(*window, loop, GDK_KEY_Right);  // already at the end
    EXPECT_EQ(chosen, (std::vector<std::size_t>{1, 2}));
    EXPECT_TRUE(bar->tab(2).has_focus());
    EXPECT_TRUE(tabSelected(bar->tab(2)));
    EXPECT_FALSE(tabSelected(bar->tab(0)));
    bar->tab(0).clicked();
    EXPECT_EQ(bar->selected(), 0u);
}

TEST_F(ControlsTest, SButtonScalesItsSize) {
    int taps = 0;
    auto* outlined =
        Gtk::make_managed<SButton>(SButton::Params{.onTap = [&] { ++taps; }, .label = "Withdraw", .key = "withdraw"});
    auto* filled = Gtk::make_managed<SButton>(
        SButton::Params{.onTap = [] {}, .label = "Accept", .filled = true, .scale = 1.5, .width = 80});
    showColumn({outlined, filled});
    EXPECT_EQ(outlined->scaledHeight(), 36);
    EXPECT_EQ(outlined->scaledWidth(), 102);
    EXPECT_GE(outlined->get_allocated_width(), 102);
    EXPECT_EQ(filled->scaledHeight(), 57);
    EXPECT_EQ(filled->scaledWidth(), 120);
    EXPECT_GE(filled->get_allocated_height(), 57);
    EXPECT_EQ(accessibleName(*outlined), "Withdraw");
    outlined->clicked();
    EXPECT_EQ(taps, 1);
}

TEST_F(ControlsTest, TheKeyboardFollowsTheLineCount) {
    struct Case {
        std::optional<int> maxLines;
        std::optional<KeyboardType> given;
        KeyboardType expected;
        bool multiline;
    };
    for (const Case& c : {Case{1, std::nullopt, KeyboardType::text, false},
                          Case{5, std::nullopt, KeyboardType::multiline, true},
                          Case{std::nullopt, std::nullopt, KeyboardType::multiline, true},
                          Case{1, KeyboardType::email, KeyboardType::email, false}}) {
        InputField::Params p;
        p.label = "Notes";
        p.maxLines = c.maxLines;
        p.keyboardType = c.given;
        auto* field = Gtk::make_managed<InputField>(p);
        showColumn({field});
        EXPECT_EQ(field->keyboardType(), c.expected);
        EXPECT_EQ(field->multiline(), c.multiline);
        field->setText("one");
        EXPECT_EQ(field->text(), "one");
        window.reset();
        settle(2);
    }
}

TEST_F(ControlsTest, AnInputFieldCountsHelpsAndFloatsItsLabel) {
    std::vector<std::string> changes;
    InputField::Params p;
    p.label = "Case title";
    p.hint = "Class II MOD on #30";
    p.maxLength = 5;
    p.helperText = "No patient names.";
    p.prefixIcon = "edit";
    p.key = "title";
    p.onChanged = [&](const std::string& t) { changes.push_back(t); };
    auto* field = Gtk::make_managed<InputField>(p);
    auto* other = Gtk::make_managed<Gtk::Entry>();
    showColumn({field, other});
    // A window gives its first entry the focus once it is active, whenever
    // the display says so: the resting field is looked at with the focus
    // elsewhere.
    other->grab_focus();
    settle();
    auto texts = uitest::labelTexts(*field);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "No patient names."), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "0/5"), texts.end());
    EXPECT_FALSE(field->labelFloats());
    EXPECT_EQ(field->entry().get_placeholder_text(), "Case title");
    window->present();
    field->entry().grab_focus();
    settle();
    EXPECT_TRUE(field->labelFloats());
    EXPECT_EQ(field->entry().get_placeholder_text(), "Class II MOD on #30");
    for (guint k : {GDK_KEY_a, GDK_KEY_b, GDK_KEY_c, GDK_KEY_d, GDK_KEY_e, GDK_KEY_f}) viewtest::sendKey(*window, loop, k);
    EXPECT_EQ(field->text(), "abcde");
    texts = uitest::labelTexts(*field);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "5/5"), texts.end());
    EXPECT_EQ(changes.back(), "abcde");
    EXPECT_EQ(accessibleName(field->entry()), "Case title");
}

TEST_F(ControlsTest, TheCallersErrorShowsUntilTheValidatorSpeaks) {
    InputField::Params p;
    p.label = "NPI";
    p.key = "npi";
    p.errorText = "Enter a 10-digit NPI.";
    p.validateOnChange = true;
    p.validator = [](const std::string& t) -> std::optional<std::string> {
        if (t == "bad") return std::string("Not a number");
        return std::nullopt;
    };
    auto* field = Gtk::make_managed<InputField>(p);
    showColumn({field});
    auto* line = find("npi.error");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(accessibleName(*line), "Enter a 10-digit NPI.");
    field->setText("bad");
    settle();
    line = find("npi.error");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(accessibleName(*line), "Not a number");
    field->setText("1234567890");
    settle();
    line = find("npi.error");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(accessibleName(*line), "Enter a 10-digit NPI.");
}

TEST_F(ControlsTest, AMultiLineFieldValidatesWhenItLosesFocus) {
    InputField::Params p;
    p.label = "Notes";
    p.minLines = 2;
    p.maxLines = std::nullopt;
    p.key = "notes";
    p.validator = [](const std::string& t) -> std::optional<std::string> {
        if (t.empty()) return std::string("Add a note");
        return std::nullopt;
    };
    auto* field = Gtk::make_managed<InputField>(p);
    auto* other = Gtk::make_managed<Gtk::Entry>();
    showColumn({field, other});
    window->present();
    ASSERT_NE(field->textView(), nullptr);
    field->textView()->grab_focus();
    settle();
    EXPECT_EQ(field->errorText(), std::nullopt);
    other->grab_focus();
    settle();
    EXPECT_EQ(field->errorText(), std::optional<std::string>("Add a note"));
    EXPECT_EQ(accessibleName(*field->textView()), "Notes");
}

TEST_F(ControlsTest, TabReachesTheTextBeforeTheSuffix) {
    auto* before = Gtk::make_managed<Gtk::Entry>();
    InputField::Params p;
    p.label = "Search";
    p.prefixIcon = "search";
    p.suffixIcon = Gtk::make_managed<Gtk::Button>("Clear");
    auto* field = Gtk::make_managed<InputField>(p);
    showColumn({before, field});
    window->present();
    before->grab_focus();
    settle();
    viewtest::sendKey(*window, loop, GDK_KEY_Tab);
    EXPECT_TRUE(field->entry().has_focus());
    viewtest::sendKey(*window, loop, GDK_KEY_Tab);
    EXPECT_TRUE(p.suffixIcon->has_focus());
}

}  // namespace
}  // namespace quorvane
