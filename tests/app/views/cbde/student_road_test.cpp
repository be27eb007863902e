// The student's forms in the application's window against the local
// backend in this process: the start submission form's table (Continue's
// conditions, a course change, a tag that fails, a submission that exists,
// the window widths, a close while the requests run) and the
// self-assessment sheet's three starting states and a refused status
// change.
#include "../auth/auth_view_test_support.h"

#include <atk/atk.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/textview.h>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/db/db_helper.h"
#include "app/repositories/cbde/cbde_api.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/utils/cbde_draft_store.h"
#include "app/views/cbde/views/case_assessment_sheet.h"
#include "app/views/cbde/views/cbde_form_frame.h"
#include "app/views/cbde/views/start_submission_flow.h"
#include "app/views/cbde/widgets/assignment_picker.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "app/widgets/cbde/dynamic_assessment_form.h"
#include "app/widgets/quorvane/m_button.h"
#include "platform/ui/snackbar_host.h"
#include "devserver/server/demo_seed.h"

using namespace quorvane;
using namespace quorvane::authviewtest;
using Json = nlohmann::ordered_json;

namespace {

TEST(CbdeFormFrame, TheFormsOpenAsDialogsFrom600AndWiderFrom1024) {
    struct Row {
        int width;
        CbdeFormFrame flow;
        CbdeFormFrame sheet;
    };
    const Row rows[] = {
        {599, {true, 599, 850}, {true, 599, 950}},
        {600, {false, 560, -1}, {false, 600, 850}},
        {1023, {false, 560, -1}, {false, 600, 850}},
        {1024, {false, 640, -1}, {false, 720, 850}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.width);
        EXPECT_EQ(startSubmissionFlowFrame(r.width, 1000), r.flow);
        EXPECT_EQ(caseAssessmentSheetFrame(r.width, 1000), r.sheet);
    }
}

class StudentRoadTest : public AuthViewTest {
protected:
    Gtk::Widget* onScreen(const std::string& name) {
        auto all = viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : all.front();
    }
    template <class W>
    W* shown(const std::string& name) {
        return dynamic_cast<W*>(onScreen(name));
    }
    LoginPage* loginPage() { return dynamic_cast<LoginPage*>(onScreen("login-page")); }
    // Any label in the window (overlays included) that reads `text`.
    bool shows(const std::string& text) {
        std::function<bool(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (!w || !w->get_visible()) return false;
            if (auto* l = dynamic_cast<Gtk::Label*>(w); l && l->get_text() == text) return true;
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* child : c->get_children())
                    if (walk(child)) return true;
            return false;
        };
        return walk(window.get());
    }
    // The snack bar on screen, on the main page's host or the root one.
    std::string snack() {
        for (platform::SnackbarHost* h : {platform::SnackbarHost::of(*onScreen("main-page")), platform::SnackbarHost::root()})
            if (h && !h->currentMessage().empty()) return h->currentMessage();
        return "";
    }
    void press(Gtk::Widget& widget) {
        AtkObject* accessible = gtk_widget_get_accessible(widget.gobj());
        ASSERT_TRUE(ATK_IS_ACTION(accessible));
        EXPECT_TRUE(atk_action_do_action(ATK_ACTION(accessible), 0));
        viewtest::settle(loop, 2);
    }
    void signInAsSam(int width = 1200, std::vector<platform::ProviderOverride> extra = {}) {
        wiredOverrides = arrivedAreaOverrides();
        addArrivedLoginHooks(loginHooks);
        openStore();
        store->setBool("IS_FIRST_TIME", false).ignore();
        loop.runUntilIdle();
        LocalDatabaseSettings settings;
        settings.directory = dir;
        extra.push_back(localDatabaseProvider.overrideWithValue(std::make_shared<LocalDatabase>(settings)));
        makeContainer(std::move(extra));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 900);
        window->show();
        mountQuorvaneApp(*window, *container);
        window->present();
        viewtest::settle(loop);
        ASSERT_TRUE(viewtest::runUntil(loop, [&] { return loginPage() != nullptr; }));
        SignInForm& signIn = loginPage()->signInForm();
        signIn.emailField().setText("sam.okafor@quorvane.test");
        signIn.passwordField().setText(kDemoPassword);
        signIn.submitButton().clicked();
        ASSERT_TRUE(runAdvancing([&] { return loginPage() == nullptr && onScreen("main-page") != nullptr; }));
        // Held the way the case page holds it.
        keepCourses = platform::listen(*container, enrolledCoursesProvider, [](const auto*, const auto&) {});
        ASSERT_TRUE(runAdvancing([&] {
            auto v = platform::read(*container, enrolledCoursesProvider);
            return v.valueOrNull() && !v.valueOrNull()->empty();
        }));
    }
    // Opens the form for `caseName` over the main page.
    StartSubmissionForm* openForm(const std::string& caseName) {
        caseId = devserver::demoId("case", caseName);
        StartSubmissionFlow::show(*onScreen("main-page"), *container, caseId, devserver::demoMemberId("sam-okafor"))
            .ignore();
        runAdvancing([&] { return shown<Gtk::ComboBoxText>("start-submission-course") != nullptr; });
        return shown<StartSubmissionForm>("start-submission-form");
    }
    void choose(const std::string& comboName, const std::string& id) {
        auto* combo = shown<Gtk::ComboBoxText>(comboName);
        ASSERT_NE(combo, nullptr) << comboName;
        combo->set_active_id(id);
        viewtest::settle(loop, 3);
    }
    CaseAssessmentSheet* sheet() { return shown<CaseAssessmentSheet>("case-assessment-sheet"); }
    CaseSubmissionModel submissionOf(const std::string& name) {
        std::shared_ptr<CbdeApi> api = platform::read(*container, cbdeApiProvider);
        std::optional<CaseSubmissionList> list;
        api->listSubmissions(devserver::demoId("case", name)).onResult([&](const CaseSubmissionList* l, std::exception_ptr) {
            list = l ? *l : CaseSubmissionList{};
        });
        runAdvancing([&] { return list.has_value(); });
        EXPECT_FALSE(list->empty()) << name;
        return list->empty() ? CaseSubmissionModel{} : list->front();
    }
    std::optional<Json> draftOf(const std::string& key) {
        CbdeDraftStore drafts(dbHelperOf(*container));
        std::optional<Json> out;
        bool done = false;
        drafts.loadDraft(key).onResult([&](const std::optional<Json>* v, std::exception_ptr) {
            if (v) out = *v;
            done = true;
        });
        runAdvancing([&] { return done; });
        return out;
    }

    const std::string fixedPros = devserver::demoId("space", "umich-fixed-pros-3");
    const std::string operative = devserver::demoId("space", "umich-operative-2");
    void TearDown() override {
        keepCourses.close();
        AuthViewTest::TearDown();
    }

    std::string caseId;
    platform::ProviderSubscription keepCourses;
};

TEST_F(StudentRoadTest, ContinueWantsACourseAndACategoryAndAnotherCourseClearsTheAssignment) {
    ASSERT_NO_FATAL_FAILURE(signInAsSam());
    StartSubmissionForm* form = openForm("student-endo-sam");
    ASSERT_NE(form, nullptr);
    // Nothing is chosen for him, not even the first course.
    EXPECT_FALSE(form->selectedCourse());
    EXPECT_FALSE(form->canContinue());
    EXPECT_FALSE(form->continueButton()->enabled());
    ASSERT_NO_FATAL_FAILURE(choose("start-submission-course", fixedPros));
    ASSERT_TRUE(runAdvancing([&] { return !viewtest::findAll(window.get(), "assignment-picker-row").empty(); }));
    EXPECT_FALSE(form->canContinue());  // a course, no category
    // The archived wax-up is not offered; the past one is late.
    std::vector<std::string> rows;
    for (Gtk::Widget* r : viewtest::findAll(window.get(), "assignment-picker-row")) rows.push_back(accessibleName(*r));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].rfind("Crown Lab 1, due ", 0), 0u);
    EXPECT_NE(rows[1].find(", late, tap to select"), std::string::npos);
    press(*viewtest::findAll(window.get(), "assignment-picker-row")[0]);
    EXPECT_EQ(form->selectedAssignment(), devserver::demoId("assignment", "crown-lab"));
    EXPECT_NE(onScreen("assignment-picker-chip"), nullptr);
    EXPECT_FALSE(form->canContinue());  // the assignment never decides
    ASSERT_NO_FATAL_FAILURE(choose("start-submission-category", "crown_prep"));
    EXPECT_TRUE(form->canContinue());
    EXPECT_TRUE(form->continueButton()->enabled());
    // Another course: the assignment goes, the category stays.
    ASSERT_NO_FATAL_FAILURE(choose("start-submission-course", operative));
    ASSERT_TRUE(runAdvancing([&] { return form->selectedCourse() == operative; }));
    EXPECT_FALSE(form->selectedAssignment());
    EXPECT_EQ(form->selectedCategory(), "crown_prep");
    EXPECT_TRUE(form->canContinue());
    // A category with no course is not enough either.
    form->selectCourse(std::nullopt);
    EXPECT_FALSE(form->canContinue());
    viewtest::screenshotIfAsked(*window, "student_flow_wide");
}

TEST_F(StudentRoadTest, AFailedTagSendsNoSubmissionAndKeepsTheChoices) {
    // A category the server does not know: its tag is refused.
    std::vector<ProcedureCategoryModel> categories{{"no_such_category", "Unknown procedure", std::nullopt, 1}};
    ASSERT_NO_FATAL_FAILURE(signInAsSam(1200, {procedureCategoriesProvider.overrideWithValue(categories)}));
    StartSubmissionForm* form = openForm("student-endo-sam");
    ASSERT_NE(form, nullptr);
    ASSERT_NO_FATAL_FAILURE(choose("start-submission-course", fixedPros));
    ASSERT_NO_FATAL_FAILURE(choose("start-submission-category", "no_such_category"));
    press(*form->continueButton());
    ASSERT_TRUE(runAdvancing([&] { return form->errorText().has_value(); }));
    EXPECT_EQ(*form->errorText(), "Could not start the submission. Please try again.");
    EXPECT_TRUE(shows("Could not start the submission. Please try again."));
    EXPECT_EQ(requestsTo("POST /cases/" + caseId + "/procedure_tags 404", 1), 1u);
    EXPECT_EQ(requestsTo("POST /cases/" + caseId + "/submissions"), 0u);
    EXPECT_FALSE(form->busy());
    EXPECT_EQ(form->selectedCourse(), fixedPros);
    EXPECT_TRUE(form->canContinue());
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(StudentRoadTest, AnExistingSubmissionToTheCourseIsUsedWhenTheCreateIsRefused) {
    ASSERT_NO_FATAL_FAILURE(signInAsSam());
    // Sam's crown is already with Fixed Prosthodontics III.
    StartSubmissionForm* form = openForm("student-crown-sam");
    ASSERT_NE(form, nullptr);
    ASSERT_NO_FATAL_FAILURE(choose("start-submission-course", fixedPros));
    ASSERT_NO_FATAL_FAILURE(choose("start-submission-category", "crown_prep"));
    press(*form->continueButton());
    ASSERT_TRUE(runAdvancing([&] { return sheet() != nullptr && sheet()->form() != nullptr; }));
    EXPECT_EQ(requestsTo("POST /cases/" + caseId + "/submissions 409", 1), 1u);
    EXPECT_EQ(onScreen("start-submission-form"), nullptr);
    EXPECT_EQ(sheet()->form()->schema().fields.size(), 2u);
}

TEST_F(StudentRoadTest, ClosingWhileTheRequestsRunLeavesNothingOnScreen) {
    ASSERT_NO_FATAL_FAILURE(signInAsSam());
    StartSubmissionForm* form = openForm("student-endo-sam");
    ASSERT_NE(form, nullptr);
    ASSERT_NO_FATAL_FAILURE(choose("start-submission-course", fixedPros));
    ASSERT_NO_FATAL_FAILURE(choose("start-submission-category", "crown_prep"));
    press(*form->continueButton());
    EXPECT_TRUE(form->busy());
    // Escape dismisses the form before the answers come back.
    viewtest::sendKey(*window, loop, GDK_KEY_Escape);
    runAdvancing([&] { return requestsTo("POST /cases/" + caseId + "/submissions 201") == 1; });
    for (int i = 0; i < 10; ++i) runAdvancing([] { return false; });
    EXPECT_EQ(onScreen("start-submission-form"), nullptr);
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_FALSE(shows("Could not start the submission. Please try again."));
}

TEST_F(StudentRoadTest, ANarrowWindowGetsTheBottomSheet) {
    ASSERT_NO_FATAL_FAILURE(signInAsSam(560));
    ASSERT_NE(openForm("student-endo-sam"), nullptr);
    viewtest::screenshotIfAsked(*window, "student_flow_narrow");
}

// The sheet from each starting state: what it sends and what it says.
TEST_F(StudentRoadTest, TheSheetSendsWhatEachStatusNeedsAndSaysSo) {
    ASSERT_NO_FATAL_FAILURE(signInAsSam());
    // A fresh submission of the endo case, still a draft.
    std::shared_ptr<CbdeApi> api = platform::read(*container, cbdeApiProvider);
    bool made = false;
    api->createSubmission(devserver::demoId("case", "student-endo-sam"), fixedPros).onResult(
        [&](const CaseSubmissionModel*, std::exception_ptr) { made = true; });
    ASSERT_TRUE(runAdvancing([&] { return made; }));
    struct Row {
        const char* caseName;
        const char* category;
        CaseSubmissionStatus status;
        bool patches;
        const char* snack;
    };
    const Row rows[] = {
        {"student-endo-sam", "crown_prep", CaseSubmissionStatus::draft, true, "Submitted. Faculty will review."},
        {"student-composite-sam", "class_ii_composite", CaseSubmissionStatus::needsWork, true,
         "Resubmitted. Faculty will review."},
        {"student-crown-sam", "crown_prep", CaseSubmissionStatus::selfSubmitted, false, "Submitted. Faculty will review."},
    };
    const std::string umich = devserver::demoId("organization", "umich-dentistry");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.caseName);
        const CaseSubmissionModel submission = submissionOf(r.caseName);
        ASSERT_EQ(submission.status, r.status);
        const std::string id = devserver::demoId("case", r.caseName);
        CaseAssessmentSheet::show(*onScreen("main-page"), *container, id, umich, r.category, submission).ignore();
        ASSERT_TRUE(runAdvancing([&] { return sheet() && sheet()->form() && !sheet()->form()->restoring(); }));
        EXPECT_EQ(CaseAssessmentSheet::draftKeyFor(devserver::demoMemberId("sam-okafor"), submission.id),
                  "self_" + devserver::demoMemberId("sam-okafor") + "_" + submission.id);
        auto* first = sheet()->form()->inputOf("preparation");
        ASSERT_NE(first, nullptr);
        press(*first->get_parent()->get_children()[2]);
        press(*sheet()->form()->submitButton());
        ASSERT_TRUE(runAdvancing([&] { return sheet() && sheet()->done(); }));
        EXPECT_EQ(snack(), r.snack);
        for (platform::SnackbarHost* h : {platform::SnackbarHost::of(*onScreen("main-page")), platform::SnackbarHost::root()})
            if (h) h->clearSnackbars();
        EXPECT_EQ(onScreen("case-assessment-close"), nullptr);
        EXPECT_EQ(requestsTo("POST /cases/" + id + "/assessments 201", 1), 1u);
        EXPECT_EQ(requestsTo("PATCH /cases/" + id + "/submissions/" + submission.id + " 200", r.patches ? 1 : 0),
                  r.patches ? 1u : 0u);
        // It closes by itself a moment later.
        ASSERT_TRUE(runAdvancing([&] { return sheet() == nullptr; }));
        EXPECT_EQ(submissionOf(r.caseName).status,
                  r.patches ? CaseSubmissionStatus::selfSubmitted : CaseSubmissionStatus::selfSubmitted);
    }
}

TEST_F(StudentRoadTest, ARefusedStatusChangeKeepsTheFormAndTheDraft) {
    ASSERT_NO_FATAL_FAILURE(signInAsSam());
    // The caller still thinks the crown is a draft; the server has it with faculty.
    CaseSubmissionModel stale = submissionOf("student-crown-sam");
    stale.status = CaseSubmissionStatus::draft;
    const std::string id = devserver::demoId("case", "student-crown-sam");
    CaseAssessmentSheet::show(*onScreen("main-page"), *container, id, devserver::demoId("organization", "umich-dentistry"),
                              "crown_prep", stale)
        .ignore();
    ASSERT_TRUE(runAdvancing([&] { return sheet() && sheet()->form() && !sheet()->form()->restoring(); }));
    auto* text = dynamic_cast<Gtk::TextView*>(sheet()->form()->inputOf("difficulties"));
    ASSERT_NE(text, nullptr);
    text->get_buffer()->set_text("Shade");
    press(*sheet()->form()->inputOf("preparation"));
    const std::string key = *CaseAssessmentSheet::draftKeyFor(devserver::demoMemberId("sam-okafor"), stale.id);
    ASSERT_TRUE(runAdvancing([&] { return draftOf(key).has_value(); }));
    press(*sheet()->form()->submitButton());
    ASSERT_TRUE(runAdvancing([&] { return sheet()->errorText().has_value(); }));
    EXPECT_EQ(requestsTo("PATCH /cases/" + id + "/submissions/" + stale.id + " 409", 1), 1u);
    EXPECT_EQ(*sheet()->errorText(), "A submission that is self_submitted cannot become self_submitted.");
    EXPECT_TRUE(shows(*sheet()->errorText()));
    EXPECT_FALSE(sheet()->done());
    EXPECT_FALSE(sheet()->form()->submitting());
    EXPECT_NE(onScreen("case-assessment-close"), nullptr);
    EXPECT_EQ(text->get_buffer()->get_text(), "Shade");
    const auto draft = draftOf(key);
    ASSERT_TRUE(draft.has_value());
    EXPECT_EQ(draft->value("difficulties", ""), "Shade");
    viewtest::screenshotIfAsked(*window, "student_sheet_refused");
}

}  // namespace
