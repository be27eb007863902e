// The student's forms in the application's window against the local
// backend in this process: the start submission form's table (Continue's
// conditions, a course change, a tag that fails, a submission that exists,
// the window widths, a close while the requests run) and the
// self-assessment sheet's three starting states and a refused status
// change.
#include "../auth/auth_view_test_support.h"

#include <atk/atk.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/listbox.h>
#include <gtkmm/textview.h>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/db/db_helper.h"
#include "app/providers/cases/case_lists.h"
#include "app/api/cbde_api.h"
#include "app/services/auth/session/session_end.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/utils/cbde_draft_store.h"
#include "app/views/cbde/views/case_assessment_sheet.h"
#include "app/views/cbde/views/cbde_form_frame.h"
#include "app/views/cbde/views/my_progress_page.h"
#include "app/views/cbde/views/start_submission_flow.h"
#include "app/views/cbde/widgets/case_feedback_section.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/cbde/widgets/assignment_picker.h"
#include "app/views/cbde/widgets/procedure_category_picker.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "app/widgets/cbde/dynamic_assessment_form.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/shared/searchable_list.h"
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
    void press(Gtk::Widget& widget) { viewtest::pressAccessibly(widget, loop); }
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
    // After a sign-out: the next member signs in from the login page.
    void signInFromLoginPage(const std::string& email) {
        ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
        SignInForm& signIn = loginPage()->signInForm();
        signIn.emailField().setText(email);
        signIn.passwordField().setText(kDemoPassword);
        signIn.submitButton().clicked();
        ASSERT_TRUE(runAdvancing([&] { return loginPage() == nullptr && onScreen("main-page") != nullptr; }));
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
        keepCases.close();
        AuthViewTest::TearDown();
    }

    std::string caseId;
    platform::ProviderSubscription keepCourses;
    platform::ProviderSubscription keepCases;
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
    // Picked through the shared list, as Enter or a click on the row does.
    auto* assignments = dynamic_cast<SearchableList*>(onScreen("assignment-picker-list"));
    ASSERT_NE(assignments, nullptr);
    ASSERT_EQ(assignments->size(), 2u);
    EXPECT_TRUE(assignments->shown(0));
    EXPECT_EQ(static_cast<Gtk::Widget*>(assignments->row(0)), viewtest::findAll(window.get(), "assignment-picker-row")[0]);
    assignments->row(0)->activate();
    viewtest::settle(loop, 2);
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
    EXPECT_EQ(sheet()->form()->schema().fields.size(), 3u);
}

TEST_F(StudentRoadTest, ClosingWhileTheRequestsRunLeavesNothingOnScreen) {
    ASSERT_NO_FATAL_FAILURE(signInAsSam());
    StartSubmissionForm* form = openForm("student-endo-sam");
    ASSERT_NE(form, nullptr);
    ASSERT_NO_FATAL_FAILURE(choose("start-submission-course", fixedPros));
    ASSERT_NO_FATAL_FAILURE(choose("start-submission-category", "crown_prep"));
    // The tag's answer waits at the server until the form is gone. Nothing
    // here may run the test loop until idle meanwhile: that waits for the
    // held answer.
    const char* tagRoute = "/cases/:caseId/procedure_tags";
    server->faults().holdNext("POST", tagRoute);
    AtkObject* continueAction = gtk_widget_get_accessible(GTK_WIDGET(form->continueButton()->gobj()));
    ASSERT_TRUE(ATK_IS_ACTION(continueAction));
    EXPECT_TRUE(atk_action_do_action(ATK_ACTION(continueAction), 0));
    // The accessible action clicks after the button's pressed look, on a
    // real-time timeout.
    auto turnUntil = [&](const std::function<bool()>& done) {
        const gint64 until = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
        while (!done() && g_get_monotonic_time() < until) {
            while (gtk_events_pending()) gtk_main_iteration_do(false);
            loop.runUntil(done, std::chrono::milliseconds(20));
        }
        return done();
    };
    ASSERT_TRUE(turnUntil([&] { return server->faults().holding("POST", tagRoute); }));
    EXPECT_TRUE(form->busy());
    // Escape dismisses the form before the answers come back, after what is
    // queued before it, as a member's key would be. The answers may come
    // before the form's widgets are gone.
    while (gtk_events_pending()) gtk_main_iteration_do(false);
    quorvane::testing::sendKeyEvent(GTK_WIDGET(window->gobj()), GDK_KEY_Escape);
    EXPECT_EQ(onScreen("start-submission-form"), nullptr);
    server->faults().release("POST", tagRoute);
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
        const auto points = sheet()->form()->scaleButtons("preparation");
        ASSERT_EQ(points.size(), 5u);
        press(*points[2]);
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
    press(*sheet()->form()->scaleButtons("preparation").at(0));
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

TEST_F(StudentRoadTest, TheCaseChooserHandsItsCaseToTheForm) {
    ASSERT_NO_FATAL_FAILURE(signInAsSam());
    keepCases = platform::listen(*container, personalCasesProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(runAdvancing([&] {
        auto v = platform::read(*container, personalCasesProvider);
        return v.valueOrNull() && !v.isLoading();
    }));
    pickCaseAndSubmit(*onScreen("main-page"), *container, devserver::demoMemberId("sam-okafor")).ignore();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("case-picker-sheet") != nullptr; }));
    viewtest::screenshotIfAsked(*window, "student_case_chooser");
    auto rows = viewtest::findAll(window.get(), "case-picker-row");
    if (rows.empty()) {
        // No case of his in the feed's posts: the way to make one, and no form.
        EXPECT_TRUE(shows("You don't have any cases yet. Create one first, then submit it for review."));
        return;
    }
    EXPECT_NE(accessibleName(*rows[0]).find(", tap to submit"), std::string::npos);
    press(*rows[0]);
    ASSERT_TRUE(runAdvancing([&] { return onScreen("start-submission-form") != nullptr; }));
    EXPECT_EQ(onScreen("case-picker-sheet"), nullptr);
}

// Two members: Sam signs out with his sheet open and typing still to be
// saved; Chloe signs in and finds neither his sheet nor his draft.
TEST_F(StudentRoadTest, SignOutTakesTheSheetAndItsDraftAwayFromTheNextMember) {
    ASSERT_NO_FATAL_FAILURE(signInAsSam());
    const CaseSubmissionModel submission = submissionOf("student-composite-sam");
    const std::string id = devserver::demoId("case", "student-composite-sam");
    CaseAssessmentSheet::show(*onScreen("main-page"), *container, id, std::nullopt, "class_ii_composite", submission)
        .ignore();
    ASSERT_TRUE(runAdvancing([&] { return sheet() && sheet()->form() && !sheet()->form()->restoring(); }));
    auto* text = dynamic_cast<Gtk::TextView*>(sheet()->form()->inputOf("difficulties"));
    ASSERT_NE(text, nullptr);
    text->get_buffer()->set_text("Sam's notes");
    const std::string key = *CaseAssessmentSheet::draftKeyFor(devserver::demoMemberId("sam-okafor"), submission.id);
    ASSERT_TRUE(runAdvancing([&] { return draftOf(key).has_value(); }));
    // More typing, its save still a second away, when he signs out.
    text->get_buffer()->set_text("Sam's notes, more");
    auto leaving = runLogoutFromTap(*container);
    ASSERT_TRUE(runAdvancing([&] { return leaving.isReady() && loginPage() != nullptr; }));
    EXPECT_EQ(sheet(), nullptr);
    ASSERT_NO_FATAL_FAILURE(signInFromLoginPage("chloe.dumont@quorvane.test"));
    loop.advance(DynamicAssessmentForm::kSaveInterval + std::chrono::seconds(1));
    viewtest::settle(loop, 3);
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_FALSE(shows("Sam's notes, more"));
    EXPECT_FALSE(draftOf(key).has_value());
}

}  // namespace

namespace {

// The progress page over providers the test answers: loading, a failure
// with Retry, the empty state, and the list with its order and labels.
class MyProgressPageTest : public AuthViewTest {
protected:
    MyProgressPageTest() { inProcessBackend = false; }
    void openPage(std::optional<std::string> member = std::string("m1")) {
        std::vector<platform::ProviderOverride> o;
        o.push_back(currentUserIdProvider.overrideWithValue(member));
        o.push_back(competencyProgressProvider("m1").overrideWith([this](platform::Ref) {
            ++progressBuilds;
            return progress.future();
        }));
        o.push_back(studentFeedbackProvider("m1").overrideWith(
            [this](platform::Ref) { return platform::Future<std::vector<CbdeFeedbackItem>>::ready(feedback); }));
        makeContainer(std::move(o));
        page = Gtk::make_managed<MyProgressPage>(*container);
        show(*page, 900, 800);
    }
    void answer(CompetencyProgressModel model) {
        progress.setValue(std::move(model));
        viewtest::settle(loop, 3);
    }
    static CompetencyCategoryProgress category(const char* name, int signedOff, std::optional<int> minimum, int needsWork) {
        CompetencyCategoryProgress c;
        c.categoryId = name;
        c.displayName = name;
        c.signedOffCount = signedOff;
        c.minimumRequired = minimum;
        c.needsWorkCount = needsWork;
        return c;
    }
    std::vector<std::string> rowLabels() {
        std::vector<std::string> out;
        for (Gtk::Widget* r : viewtest::findAll(window.get(), "progress-category-row")) out.push_back(accessibleName(*r));
        return out;
    }

    platform::Promise<CompetencyProgressModel> progress;
    std::vector<CbdeFeedbackItem> feedback;
    int progressBuilds = 0;
    MyProgressPage* page = nullptr;
};

TEST_F(MyProgressPageTest, LoadingThenAFailureWithRetryThenTheList) {
    CbdeFeedbackItem item;
    item.caseId = "c1";
    item.decision = CbdeDecision::needsWork;
    for (int i = 0; i < 6; ++i) feedback.push_back(item);
    openPage();
    EXPECT_FALSE(viewtest::findAll(window.get(), "my-progress-loading").empty());
    progress.setError(std::make_exception_ptr(std::runtime_error("down")));
    viewtest::settle(loop, 3);
    EXPECT_FALSE(viewtest::findAll(window.get(), "my-progress-error").empty());
    EXPECT_TRUE(viewtest::findAll(window.get(), "recent-feedback-section").empty());
    const int before = progressBuilds;
    progress = {};
    auto retry = viewtest::findAll(window.get(), "my-progress-retry");
    ASSERT_EQ(retry.size(), 1u);
    dynamic_cast<Gtk::Button*>(retry.front())->clicked();
    viewtest::settle(loop, 3);
    EXPECT_EQ(progressBuilds, before + 1);
    CompetencyProgressModel m;
    m.totalSignedOff = 14;
    m.categories = {category("Molar endodontics", 2, 3, 0), category("Crown preparation", 12, 10, 1),
                    category("Bleaching", 2, std::nullopt, 3), category("Sealants", 0, 0, 0)};
    answer(m);
    // Most signed off first, equal counts by name; the total is the server's.
    EXPECT_EQ(rowLabels(), (std::vector<std::string>{"Crown preparation: 12 of 10 signed off, 1 need work",
                                                     "Bleaching: 2 signed off, 3 need work",
                                                     "Molar endodontics: 2 of 3 signed off",
                                                     "Sealants: 0 of 0 signed off"}));
    EXPECT_EQ(accessibleName(*viewtest::findAll(window.get(), "my-progress-total").front()),
              "Signed off across all procedure categories: 14");
    // Only five of the six decisions, each an "Untitled case".
    auto rows = viewtest::findAll(window.get(), "feedback-row");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(accessibleName(*rows[0]).rfind("Untitled case, ", 0), 0u);
    viewtest::screenshotIfAsked(*window, "student_progress_list");
    window->resize(480, 800);
    viewtest::settle(loop, 4);
    viewtest::screenshotIfAsked(*window, "student_progress_list_narrow");
}

TEST_F(MyProgressPageTest, NoCategoryShowsTheEmptyStateAndNoFeedback) {
    CbdeFeedbackItem item;
    item.caseId = "c1";
    feedback.push_back(item);
    openPage();
    answer(CompetencyProgressModel{});
    auto empty = viewtest::findAll(window.get(), "my-progress-empty-submit");
    EXPECT_EQ(empty.size(), 1u);
    EXPECT_TRUE(viewtest::findAll(window.get(), "recent-feedback-section").empty());
    viewtest::screenshotIfAsked(*window, "student_progress_empty");
}

TEST_F(MyProgressPageTest, WithoutAMemberItAsksToSignIn) {
    openPage(std::nullopt);
    EXPECT_EQ(viewtest::findAll(window.get(), "my-progress-not-signed-in").size(), 1u);
    EXPECT_TRUE(viewtest::findAll(window.get(), "my-progress-submit").empty());
}

TEST(MyProgressText, CountsBarsAndFeedbackRows) {
    EXPECT_EQ(progressNeedsWorkText(1), "1 needs work");
    EXPECT_EQ(progressNeedsWorkText(3), "3 need work");
    EXPECT_EQ(progressBarFraction(12, 10), 1.0);
    EXPECT_EQ(progressBarFraction(3, 6), 0.5);
    EXPECT_EQ(progressBarFraction(3, 0), 0.0);
    EXPECT_EQ(progressBarFraction(3, std::nullopt), 0.0);
    CbdeFeedbackItem item;
    item.caseTitle = "  ";
    item.procedure = "Crown preparation";
    EXPECT_EQ(feedbackRowTitle(item), "Crown preparation");
    // The procedure is not said twice.
    EXPECT_EQ(feedbackRowSubtitle(item, std::string(" Helen Brooks ")).rfind("Helen Brooks \u00b7 ", 0), 0u);
    item.caseTitle = "Crown #3";
    EXPECT_EQ(feedbackRowSubtitle(item, std::nullopt).rfind("Crown preparation \u00b7 ", 0), 0u);
}

platform::DateTime atMs(std::int64_t ms) { return platform::DateTime::fromMicrosecondsSinceEpoch(ms * 1000, true); }

// The timeline and the review the feedback section derives.
TEST(CaseFeedbackView, TheLatestOwnSubmissionItsReviewsAndItsSteps) {
    auto submission = [](const char* id, const char* student, CaseSubmissionStatus status, int updated) {
        CaseSubmissionModel s;
        s.id = id;
        s.studentId = student;
        s.status = status;
        s.createdAt = atMs(1000);
        s.updatedAt = atMs(updated);
        return s;
    };
    auto record = [](const char* submissionId, const char* kind, int created, Json answers) {
        CaseAssessmentRecord r;
        r.submissionId = submissionId;
        r.kind = kind;
        r.createdAt = atMs(created);
        r.responseJson = std::move(answers);
        return r;
    };
    // Another student's only: nothing.
    EXPECT_FALSE(caseFeedbackViewOf({submission("x", "other", CaseSubmissionStatus::signedOff, 5)}, {}, "me").latest);
    // Two of his (two courses): the later one.
    const std::vector<CaseSubmissionModel> subs{submission("a", "me", CaseSubmissionStatus::needsWork, 5000),
                                                submission("b", "me", CaseSubmissionStatus::selfSubmitted, 9000)};
    const std::vector<CaseAssessmentRecord> recs{record("b", "faculty", 6000, {{"competency_signoff", "needs_work"}}),
                                                 record("b", "self", 8000, Json::object()),
                                                 record("a", "faculty", 7000, Json::object())};
    CaseFeedbackView v = caseFeedbackViewOf(subs, recs, "me");
    ASSERT_TRUE(v.latest);
    EXPECT_EQ(v.latest->id, "b");
    ASSERT_TRUE(v.faculty);
    EXPECT_EQ(v.faculty->createdAt.millisecondsSinceEpoch(), 6000);
    // A self-assessment newer than the review while it waits for faculty.
    EXPECT_TRUE(v.superseded);
    auto steps = submissionTimeline(*v.latest, v.faculty);
    EXPECT_TRUE(steps[1].reached && steps[1].current && steps[1].date);
    EXPECT_EQ(steps[2].accessibleText(), "In faculty review, not yet");
    // Draft: only started.
    steps = submissionTimeline(submission("d", "me", CaseSubmissionStatus::draft, 1000), std::nullopt);
    EXPECT_EQ(steps[1].accessibleText(), "Submitted, not yet");
    EXPECT_EQ(steps[3].accessibleText(), "Decision, not yet");
    // In review: submitted reached without a date, the claim time shown.
    CaseSubmissionModel reviewing = submission("r", "me", CaseSubmissionStatus::facultyReviewing, 3000);
    reviewing.claimedAt = atMs(4000);
    steps = submissionTimeline(reviewing, std::nullopt);
    EXPECT_EQ(steps[1].accessibleText(), "Submitted");
    EXPECT_TRUE(steps[2].date);
    // Signed off without its time: the review's date.
    steps = submissionTimeline(submission("s", "me", CaseSubmissionStatus::signedOff, 3000),
                               record("s", "faculty", 86400000, Json::object()));
    EXPECT_EQ(steps[3].label, "Signed off");
    EXPECT_EQ(steps[3].date->millisecondsSinceEpoch(), 86400000);
    // Needs work: the error step with the review's date.
    steps = submissionTimeline(submission("n", "me", CaseSubmissionStatus::needsWork, 3000),
                               record("n", "faculty", 5000, Json::object()));
    EXPECT_EQ(steps[3].label, "Needs work");
    EXPECT_TRUE(steps[3].errorStyle && steps[3].current);
    // Once graded again the review is current, not superseded.
    std::vector<CaseSubmissionModel> graded{submission("b", "me", CaseSubmissionStatus::signedOff, 9000)};
    EXPECT_FALSE(caseFeedbackViewOf(graded, recs, "me").superseded);
}

}  // namespace

namespace {

TEST(ProcedureCategoryPickerRules, TogglingAndChipsOfUnloadedIds) {
    EXPECT_EQ(toggledCategories({"a", "b"}, "a"), (std::vector<std::string>{"b"}));
    EXPECT_EQ(toggledCategories({"a"}, "c"), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(categoryChipLabel("class_ii_composite", nullptr), "Class ii composite");
    std::vector<ProcedureCategoryModel> loaded{{"srp", "Scaling and root planing", std::nullopt, 1}};
    EXPECT_EQ(categoryChipLabel("srp", &loaded), "Scaling and root planing");
    EXPECT_EQ(categoryChipLabel("crown_prep", &loaded), "Crown prep");
}

TEST(AssignmentPickerRules, MatchesAndLabels) {
    const auto now = atMs(10 * 86400000LL);
    AssignmentModel due;
    due.id = "1";
    due.name = "Crown Lab";
    due.dueAt = atMs(9 * 86400000LL);
    AssignmentModel archived;
    archived.id = "2";
    archived.name = "Crown wax-up";
    archived.archivedAt = atMs(1);
    AssignmentModel plain;
    plain.id = "3";
    plain.name = "Endo";
    const std::vector<AssignmentModel> all{due, archived, plain};
    EXPECT_EQ(assignmentPickerMatches(all, "").size(), 2u);
    ASSERT_EQ(assignmentPickerMatches(all, "crown").size(), 1u);
    EXPECT_TRUE(assignmentPickerMatches(all, "wax").empty());
    const std::string label = assignmentPickerLabel(due, true, now);
    EXPECT_EQ(label.rfind("Crown Lab, due ", 0), 0u);
    EXPECT_NE(label.find(", late, selected, tap to deselect"), std::string::npos);
    EXPECT_EQ(assignmentPickerLabel(plain, false, now), "Endo, tap to select");
}

}  // namespace
