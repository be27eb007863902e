// Tagging photos on real widgets: the stage field against the local
// backend's stage lists (loading, none, failed with Retry, the list, a
// change of code), the Edit Case page's tagging block, and the privacy
// statement with the reset note.
#include "app/views/cases/procedure/photo_metadata_form.h"

#include "app/repositories/cdt/cdt_repository.h"
#include "app/views/cases/procedure/cdt_code_picker.h"
#include "app/views/cases/procedure/phi_attestation_form.h"
#include "app/views/cases/procedure/tooth_site_picker.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/views/cases/procedure/procedure_scope.h"
#include "tests/app/widgets/quorvane/widget_tree.h"

namespace quorvane {
namespace {

using namespace proceduretest;

// The local backend's stage lists; the next `failures` reads fail before
// they reach it.
struct FlakyStages : CdtRepository {
    std::shared_ptr<CdtRepository> real;
    int failures = 0;
    int stageCalls = 0;
    platform::Future<CdtCodeList> listCodes(std::optional<std::string> category) override {
        return real->listCodes(std::move(category));
    }
    platform::Future<CdtStageList> stagesForCode(std::string code) override {
        ++stageCalls;
        if (failures > 0) {
            --failures;
            return platform::Future<CdtStageList>::failed(std::make_exception_ptr(std::runtime_error("down")));
        }
        return real->stagesForCode(std::move(code));
    }
};

class StageDropdownTest : public ScopedWindowTest {
protected:
    void SetUp() override {
        backend.start(loop);
        // No fallback: REST only, so the gRPC calls are never made.
        flaky->real = std::make_shared<CdtRepositoryImpl>(backend.api, nullptr, CdtRepositoryImpl::ListCodesCall{},
                                                          CdtRepositoryImpl::ListStagesCall{});
        ScopedWindowTest::SetUp();
    }
    std::shared_ptr<CdtRepository> repository() override { return flaky; }

    CdtStageDropdown& mount(std::optional<CdtCode> code) {
        dropdown = Gtk::make_managed<CdtStageDropdown>(CdtStageDropdown::Params{
            .code = std::move(code),
            .onChanged = [this](const std::optional<CdtProcedureStage>& s) { reports.push_back(s); }});
        ScopedWindowTest::mount(*dropdown);
        return *dropdown;
    }
    bool waitFor(const std::string& state) {
        return viewtest::runUntil(loop, [&] { return dropdown->state() == state; });
    }
    std::string disabledText() { return static_cast<Gtk::Label*>(named(*dropdown, "cdt-stage-disabled"))->get_text(); }

    testing_repositories::SignedInDevserver backend;
    std::shared_ptr<FlakyStages> flaky = std::make_shared<FlakyStages>();
    CdtStageDropdown* dropdown = nullptr;
    std::vector<std::optional<CdtProcedureStage>> reports;
};

TEST_F(StageDropdownTest, WithoutACodeItAsksForTheProcedureFirst) {
    auto& d = mount(std::nullopt);
    EXPECT_EQ(d.state(), "none");
    EXPECT_EQ(disabledText(), "Select procedure first");
    EXPECT_EQ(flaky->stageCalls, 0);
}

TEST_F(StageDropdownTest, ListsTheCodesStagesAndReportsTheChoiceByKeyboard) {
    auto& d = mount(std::nullopt);
    d.setCode(cdt("D2740", "restorative", "Ceramic crown"));
    EXPECT_EQ(d.state(), "loading");
    auto labels = uitest::labelTexts(d);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Loading stages..."), labels.end());
    ASSERT_TRUE(waitFor("list"));
    frame();
    reports.clear();
    auto* combo = named(d, "cdt-stage-dropdown");
    ASSERT_TRUE(combo);
    auto model = d.dropdown().get_model();
    EXPECT_EQ(model->children().size(), 5u);
    EXPECT_EQ(d.dropdown().get_active_row_number(), -1) << "no stage yet";
    combo->grab_focus();
    key(GDK_KEY_Down);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]->stageKey, "pre_op");
    EXPECT_EQ(d.dropdown().get_active_text(), "Before");
    key(GDK_KEY_Down);
    EXPECT_EQ(reports.back()->stageKey, "preparation");
    EXPECT_EQ(d.selected()->stageKey, "preparation");
}

TEST_F(StageDropdownTest, ACodeWithoutStagesSaysSo) {
    mount(cdt("D2950", "restorative", "Core build-up"));
    ASSERT_TRUE(waitFor("empty"));
    EXPECT_EQ(disabledText(), "No stages defined for D2950");
}

TEST_F(StageDropdownTest, AFailedListOffersRetry) {
    flaky->failures = 1;
    auto& d = mount(cdt("D3330", "endodontics", "Root canal, molar"));
    ASSERT_TRUE(waitFor("failed"));
    auto labels = uitest::labelTexts(d);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Failed to load stages"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Could not load stages."), labels.end());
    press(*named(d, "cdt-stage-retry"));
    ASSERT_TRUE(waitFor("list"));
    EXPECT_EQ(flaky->stageCalls, 2);
    EXPECT_EQ(d.dropdown().get_model()->children().size(), 6u);
    EXPECT_TRUE(reports.empty());
}

TEST_F(StageDropdownTest, AnotherCodeClearsTheStageAndReportsNoneOnceAfterTheFrame) {
    auto& d = mount(cdt("D2740", "restorative", "Ceramic crown"));
    ASSERT_TRUE(waitFor("list"));
    d.dropdown().set_active(3);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]->stageKey, "final_restoration");
    d.setCode(cdt("D2740", "restorative", "Another label"));
    frame();
    EXPECT_EQ(reports.size(), 1u) << "the same code text keeps the stage";
    d.setCode(cdt("D2950", "restorative", "Core build-up"));
    EXPECT_FALSE(d.selected());
    EXPECT_EQ(reports.size(), 1u) << "not before the frame";
    frame();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], std::nullopt);
    ASSERT_TRUE(waitFor("empty"));
    EXPECT_EQ(disabledText(), "No stages defined for D2950");
    frame();
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(StageDropdownTest, TheInitialStageIsShownByItsKey) {
    auto& d = mount(cdt("D7140", "oral_surgery", "Extraction"));
    (void)d;
    window.remove();
    slot.remove(*dropdown);
    dropdown = Gtk::make_managed<CdtStageDropdown>(CdtStageDropdown::Params{
        .code = cdt("D7140", "oral_surgery", "Extraction"), .initialStage = CdtProcedureStage{"recovery", "", 0}});
    ScopedWindowTest::mount(*dropdown);
    ASSERT_TRUE(waitFor("list"));
    EXPECT_EQ(dropdown->dropdown().get_active_text(), "Recovery");
}

// ---------------------------------------------------------------------------

class EditFormTest : public ScopedWindowTest {
protected:
    EditCasePhotoMetadataForm& mount(std::vector<std::string> existing, PhotoMetadata initial = {}) {
        form = Gtk::make_managed<EditCasePhotoMetadataForm>(
            EditCasePhotoMetadataForm::Params{.existingCodes = std::move(existing),
                                              .initial = std::move(initial),
                                              .onChanged = [this](const PhotoMetadata& m) { reports.push_back(m); }});
        ScopedWindowTest::mount(*form);
        return *form;
    }
    bool checked(const std::string& name) { return uitest::accessibleOf(*named(*form, name)).checked; }

    EditCasePhotoMetadataForm* form = nullptr;
    std::vector<PhotoMetadata> reports;
};

TEST_F(EditFormTest, ExistingCodesWithoutAnInitialCodeSelectNothing) {
    auto& f = mount({"D2740", "D2950"});
    EXPECT_FALSE(f.mode());
    EXPECT_FALSE(checked("edit-case-existing-cdt-D2740"));
    EXPECT_FALSE(checked("edit-case-add-new-procedure-toggle"));
    EXPECT_FALSE(shows(f, "edit-case-add-new-procedure-picker"));
    EXPECT_FALSE(f.sitePicker());
    auto row = uitest::accessibleOf(*named(f, "edit-case-existing-cdt-D2740"));
    EXPECT_EQ(row.role, ATK_ROLE_RADIO_BUTTON);
    EXPECT_EQ(row.name, "D2740: Ceramic crown (existing on case)") << "the short label from the code set";
    EXPECT_TRUE(reports.empty());
}

TEST_F(EditFormTest, AnInitialCodeTheCaseLacksIsANewProcedure) {
    auto& f = mount({"D2740", "D2950"}, {cdt("D7140", "oral_surgery", "Extraction, erupted tooth"), std::nullopt});
    EXPECT_EQ(f.mode(), EditCasePhotoMetadataForm::ChoiceMode::addNew);
    EXPECT_TRUE(checked("edit-case-add-new-procedure-toggle"));
    ASSERT_TRUE(shows(f, "edit-case-add-new-procedure-picker"));
    EXPECT_EQ(f.picker()->displayText(), "D7140 \xC2\xB7 Extraction, erupted tooth");
    ASSERT_TRUE(f.sitePicker());
    EXPECT_EQ(f.sitePicker()->mode(), ToothSiteMode::tooth);
    EXPECT_FALSE(f.sitePicker()->allowMultiple());
}

TEST_F(EditFormTest, AnotherExistingCodeAfterAToothClearsTheTooth) {
    auto& f = mount({"D2740", "D2950"});
    press(*named(f, "edit-case-existing-cdt-D2740"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].cdtCode->shortLabel, "Ceramic crown") << "the code set's record";
    ASSERT_TRUE(f.sitePicker());
    press(*f.sitePicker()->chart()->cell(3));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].toothSite, ToothSiteSelection::teeth({3}));
    EXPECT_EQ(reports[1].photoToothNumber(), "3");
    press(*named(f, "edit-case-existing-cdt-D2950"));
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[2].cdtCode->code, "D2950");
    EXPECT_FALSE(reports[2].toothSite);
    EXPECT_TRUE(checked("edit-case-existing-cdt-D2950"));
    EXPECT_FALSE(checked("edit-case-existing-cdt-D2740"));
}

TEST_F(EditFormTest, AddNewReportsOnceAndAnUnknownCodeStaysUsable) {
    auto& f = mount({"D2740", "X999"});
    press(*named(f, "edit-case-add-new-procedure-toggle"));
    press(*named(f, "edit-case-add-new-procedure-toggle"));
    ASSERT_EQ(reports.size(), 1u) << "a second tap reports nothing";
    EXPECT_FALSE(reports[0].cdtCode);
    EXPECT_TRUE(shows(f, "edit-case-add-new-procedure-picker"));
    press(*named(f, "edit-case-existing-cdt-X999"));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].cdtCode->code, "X999");
    EXPECT_EQ(reports[1].cdtCode->shortLabel, "X999");
    EXPECT_EQ(reports[1].cdtCode->category, "");
    EXPECT_FALSE(f.sitePicker()) << "no category, no site";
    EXPECT_FALSE(shows(f, "edit-case-add-new-procedure-picker"));
}

TEST_F(EditFormTest, ACaseWithoutCodesPicksThroughThePicker) {
    auto& f = mount({});
    EXPECT_EQ(f.mode(), EditCasePhotoMetadataForm::ChoiceMode::addNew);
    auto labels = uitest::labelTexts(f);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "No procedure tagged on this case yet. Pick one for the new photos."),
              labels.end());
    press(f.picker()->field());
    auto sheets = uitest::descendantsOf<CdtPickerSheet>(host);
    ASSERT_EQ(sheets.size(), 1u);
    press(await(*sheets[0], "cdt-code-tile-D4341"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].cdtCode->code, "D4341");
    ASSERT_TRUE(f.sitePicker());
    EXPECT_EQ(f.sitePicker()->mode(), ToothSiteMode::quadrant);
    press(*named(f, "tooth-site-chip-UL"));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].toothSite, ToothSiteSelection::quadrant("UL"));
    EXPECT_EQ(reports[1].photoToothNumber(), std::nullopt) << "a quadrant is no tooth number";
}

// ---------------------------------------------------------------------------

class AttestationTest : public ScopedWindowTest {
protected:
    PhiAttestationForm& mount(PhiAttestationForm::Params p) {
        p.onChanged = [this](const std::optional<PhiAttestation>& v) {
            reports.push_back(v);
            form->setValue(v);
        };
        form = Gtk::make_managed<PhiAttestationForm>(std::move(p));
        ScopedWindowTest::mount(*form);
        return *form;
    }
    PhiAttestationForm* form = nullptr;
    std::vector<std::optional<PhiAttestation>> reports;
};

TEST_F(AttestationTest, TheRowIsOneCheckBoxThatTogglesTheStatement) {
    auto& f = mount({.compact = true, .enabled = true});
    auto row = uitest::accessibleOf(f.row());
    EXPECT_EQ(row.role, ATK_ROLE_CHECK_BOX);
    EXPECT_EQ(row.name, "These images are de-identified: no face, eyes, names or dates visible");
    EXPECT_FALSE(row.checked);
    EXPECT_TRUE(uitest::accessibleOf(*named(f, "phi-attestation-checkbox")).excluded);
    EXPECT_GE(f.row().get_allocated_height(), 48);
    EXPECT_EQ(f.row().get_allocated_width(), named(f, "phi-attestation-heading")->get_allocated_width())
        << "compact: every part spans the width";
    press(f.row());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], PhiAttestation::deidentified);
    EXPECT_TRUE(uitest::accessibleOf(f.row()).checked);
    EXPECT_TRUE(f.row().get_style_context()->has_class("checked"));
    key(GDK_KEY_space);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], std::nullopt);
    EXPECT_FALSE(uitest::accessibleOf(f.row()).checked);
}

TEST_F(AttestationTest, ADisabledFormIsDimmedAndIgnoresTaps) {
    auto& f = mount({.compact = false, .enabled = false, .value = PhiAttestation::deidentified});
    EXPECT_FALSE(f.row().is_sensitive());
    EXPECT_FALSE(uitest::accessibleOf(f.row()).enabled);
    EXPECT_TRUE(uitest::accessibleOf(f.row()).checked);
    EXPECT_FALSE(f.row().get_can_focus() && f.row().is_sensitive()) << "the keyboard cannot reach it";
    f.row().activate();
    f.toggle();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(f.row().get_halign(), Gtk::ALIGN_START) << "not compact: aligned to the start";
    f.setEnabled(true);
    press(f.row());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::nullopt);
}

TEST_F(AttestationTest, TheResetNoteIsAPoliteLiveRegion) {
    auto* note = Gtk::make_managed<AttestationResetNote>();
    ScopedWindowTest::mount(*note);
    auto a = uitest::accessibleOf(*note);
    EXPECT_TRUE(a.liveRegion);
    EXPECT_EQ(a.name, "Photos changed. Confirm again.");
    EXPECT_EQ(note->get_name(), "attestation-reset-note");
}

}  // namespace
}  // namespace quorvane
