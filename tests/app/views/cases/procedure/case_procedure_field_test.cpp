// The procedure field on real widgets, owned by a page that keeps its
// value: the chips in order, a pick by keyboard, the code picker's
// preferred chip, the site picker keyed by mode and code, and the
// tooth-required line.
#include "app/views/cases/procedure/case_procedure_field.h"

#include <functional>
#include <vector>

#include "app/views/cases/procedure/cdt_code_picker.h"
#include "app/views/cases/procedure/tooth_site_picker.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "platform/ui/selection_controls.h"
#include "tests/app/views/cases/procedure/procedure_scope.h"
#include "tests/app/widgets/quorvane/widget_tree.h"

namespace quorvane {
namespace {

using namespace proceduretest;

class CaseProcedureFieldTest : public ScopedWindowTest {
protected:
    CaseProcedureField& mount(CaseProcedure initial = {}) {
        value = initial;
        field = Gtk::make_managed<CaseProcedureField>(initial, [this](const CaseProcedure& next) {
            ++changes;
            value = next;
            field->setValue(next);
        });
        ScopedWindowTest::mount(*field);
        return *field;
    }
    CdtPickerSheet* openPicker() {
        press(field->codePicker().field());
        auto sheets = uitest::descendantsOf<CdtPickerSheet>(host);
        return sheets.size() == 1 ? sheets[0] : nullptr;
    }

    CaseProcedureField* field = nullptr;
    CaseProcedure value;
    int changes = 0;
};

TEST_F(CaseProcedureFieldTest, TwelveChipsInOrderAndAHeading) {
    auto& f = mount();
    auto* group = named(f, "case-procedure-chips");
    ASSERT_TRUE(group);
    std::vector<std::string> names, labels;
    for (auto* chip : uitest::descendantsOf<platform::SelectableButton>(*group)) {
        names.push_back(chip->get_name());
        labels.push_back(chip->label().get_text());
    }
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(names[0], "case-procedure-endodontics");
    EXPECT_EQ(names[3], "case-procedure-periodontics");
    EXPECT_EQ(names[11], "case-procedure-adjunctive");
    EXPECT_EQ(labels[0], "Endodontics");
    EXPECT_EQ(labels[2], "Implants");
    EXPECT_FALSE(f.sitePicker());
    EXPECT_TRUE(shows(f, "case-procedure-cdt"));
}

TEST_F(CaseProcedureFieldTest, ACategoryThenAPerToothCodeAsksForATooth) {
    auto& f = mount();
    press(*named(f, "case-procedure-periodontics"));
    EXPECT_EQ(value.category, "periodontics");
    EXPECT_TRUE(value.isChosen());
    ASSERT_TRUE(f.sitePicker());
    EXPECT_EQ(f.siteKey(), "case-procedure-site-quadrant-");
    press(*named(f, "tooth-site-chip-UR"));
    EXPECT_EQ(value.metadata.toothSite, ToothSiteSelection::quadrant("UR"));

    // The sheet lists the chosen category first.
    auto* sheet = openPicker();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->chips()[1], "periodontics");
    press(*named(*sheet, "cdt-chip-restorative"));
    press(await(*sheet, "cdt-code-tile-D2740"));
    EXPECT_EQ(value.category, "restorative") << "the code's category takes the chip";
    EXPECT_EQ(value.metadata.cdtCode->code, "D2740");
    EXPECT_FALSE(value.metadata.toothSite);
    EXPECT_EQ(f.siteKey(), "case-procedure-site-tooth-D2740");
    auto* error = named(f, "photo-metadata-tooth-required");
    ASSERT_TRUE(error);
    auto texts = uitest::labelTexts(*error);
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Pick a tooth number. D2740 is charted per tooth, so the case needs at least one."),
              texts.end());
    press(*f.sitePicker()->chart()->cell(3));
    press(*f.sitePicker()->chart()->cell(4));
    EXPECT_EQ(value.metadata.toothSite, ToothSiteSelection::teeth({3, 4}));
    EXPECT_FALSE(shows(f, "photo-metadata-tooth-required"));
    EXPECT_TRUE(f.sitePicker()->allowMultiple());

    // Clearing the code keeps category and teeth.
    press(*named(f, "cdt-code-picker-clear"));
    EXPECT_EQ(value.category, "restorative");
    EXPECT_FALSE(value.metadata.cdtCode);
    EXPECT_EQ(value.metadata.toothSite, ToothSiteSelection::teeth({3, 4}));
    EXPECT_EQ(f.sitePicker()->selection(), ToothSiteSelection::teeth({3, 4}));

    // The chosen chip again clears the whole choice in one change.
    const int before = changes;
    press(*named(f, "case-procedure-restorative"));
    EXPECT_EQ(changes, before + 1);
    EXPECT_EQ(value, CaseProcedure{});
    EXPECT_FALSE(f.sitePicker());
}

TEST_F(CaseProcedureFieldTest, AQuadrantDoesNotSatisfyAPerToothCode) {
    auto& f = mount({"periodontics", {cdt("D4212", "periodontics", "Gum recontouring, per tooth"), std::nullopt}});
    EXPECT_EQ(f.siteKey(), "case-procedure-site-tooth-D4212");
    EXPECT_TRUE(shows(f, "photo-metadata-tooth-required"));
    press(*f.sitePicker()->chart()->cell(30));
    EXPECT_FALSE(shows(f, "photo-metadata-tooth-required"));
}

// The fields below the procedure stay where the member saw them: no pick
// changes the field's height.
TEST_F(CaseProcedureFieldTest, APickNeverChangesTheFieldsHeight) {
    struct Step {
        const char* what;
        std::function<void(CaseProcedureField&)> act;
    };
    auto& f = mount();
    auto height = [&f] {
        int min = 0, nat = 0;
        f.get_preferred_height_for_width(480, min, nat);
        return nat;
    };
    const int start = height();
    const std::vector<Step> steps{
        {"a category with a tooth chart", [this](CaseProcedureField& g) { press(*named(g, "case-procedure-restorative")); }},
        {"a tooth", [this](CaseProcedureField& g) { press(*g.sitePicker()->chart()->cell(30)); }},
        {"a second tooth", [this](CaseProcedureField& g) { press(*g.sitePicker()->chart()->cell(31)); }},
        {"the teeth cleared", [this](CaseProcedureField& g) { press(*named(g, "tooth-clear-button")); }},
        {"a category with quadrants", [this](CaseProcedureField& g) { press(*named(g, "case-procedure-periodontics")); }},
        {"a quadrant", [this](CaseProcedureField& g) { press(*named(g, "tooth-site-chip-UR")); }},
        {"a per-tooth code without a tooth",
         [this](CaseProcedureField& g) {
             g.setValue({"periodontics", {cdt("D4212", "periodontics", "Gum recontouring, per tooth"), std::nullopt}});
             value = g.value();
         }},
        {"the chosen chip again", [this](CaseProcedureField& g) { press(*named(g, "case-procedure-periodontics")); }},
    };
    for (const Step& step : steps) {
        step.act(f);
        EXPECT_EQ(height(), start) << "after " << step.what;
    }
}

}  // namespace
}  // namespace quorvane
