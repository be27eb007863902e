// The student's road in the application built as main() builds it, against
// the local backend in this process: Sam Okafor opens one of his cases,
// submits it for review through the accessibility tree, half-fills the
// self-assessment, the app is torn down and opened again, the answers come
// back from the device, he submits, and the case's feedback section and his
// progress page follow.
#include "../auth/auth_view_test_support.h"

#include <atk/atk.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/router/records/cases.h"
#include "app/config/router/records/users.h"
#include "app/db/db_helper.h"
#include "app/views/cases/detail/case_detail_page.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/utils/cbde_draft_store.h"
#include "app/views/cbde/views/case_assessment_sheet.h"
#include "app/views/cbde/views/my_progress_page.h"
#include "app/views/cbde/views/start_submission_flow.h"
#include "app/views/cbde/widgets/case_feedback_section.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "app/widgets/cbde/dynamic_assessment_form.h"
#include "app/widgets/quorvane/m_button.h"
#include "devserver/server/demo_seed.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class StudentRoadJourneyTest : public AuthViewTest {
protected:
    Gtk::Widget* onScreen(const std::string& name) {
        auto all = viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : all.front();
    }
    LoginPage* loginPage() { return dynamic_cast<LoginPage*>(onScreen("login-page")); }
    template <class W>
    W* shown(const std::string& name) {
        return dynamic_cast<W*>(onScreen(name));
    }
    // Presses a control the way an assistive technology does.
    void press(Gtk::Widget& widget, const std::string& expectedName) {
        AtkObject* accessible = gtk_widget_get_accessible(widget.gobj());
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessibleName(widget), expectedName);
        viewtest::pressAccessibly(widget, loop);
    }
    std::vector<platform::ProviderOverride> onDisk() {
        LocalDatabaseSettings settings;
        settings.directory = dir;
        return {localDatabaseProvider.overrideWithValue(std::make_shared<LocalDatabase>(settings))};
    }
    void openApp() {
        makeContainer(onDisk());
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1200, 900);
        window->show();
        mountQuorvaneApp(*window, *container);
        window->present();
        viewtest::settle(loop);
    }
    void closeApp() {
        window.reset();
        viewtest::settle(loop, 2);
        container.reset();
        loop.runUntilIdle();
    }
    void signInAsSam() {
        wiredOverrides = arrivedAreaOverrides();
        addArrivedLoginHooks(loginHooks);
        openStore();
        store->setBool("IS_FIRST_TIME", false).ignore();
        loop.runUntilIdle();
        openApp();
        ASSERT_TRUE(viewtest::runUntil(loop, [&] { return loginPage() != nullptr; }));
        SignInForm& signIn = loginPage()->signInForm();
        signIn.emailField().setText("sam.okafor@quorvane.test");
        signIn.passwordField().setText(kDemoPassword);
        signIn.submitButton().clicked();
        ASSERT_TRUE(runAdvancing([&] { return loginPage() == nullptr && onScreen("main-page") != nullptr; }));
    }
    void openTheCase() {
        CaseDetailPageRoute route;
        route.caseId = caseId;
        AppRouter::authenticatedRouterConfig(*container)->go(route.location());
        const bool opened = runAdvancing([&] { return onScreen("case-owner-actions-menu") != nullptr; });
        if (!opened) viewtest::screenshotIfAsked(*window, "student_case_not_opened");
        ASSERT_TRUE(opened);
    }
    // The owner's menu, then "Submit for review", then the course and the
    // category, then Continue: the self-assessment opens.
    void submitForReview() {
        // Offered once his courses are known.
        auto item = [&]() -> Gtk::Widget* {
            auto* page = shown<CaseDetailPage>("case-detail-page");
            return page ? page->menuItem("case-submit-for-review-menu-item") : nullptr;
        };
        ASSERT_TRUE(runAdvancing([&] { return item() != nullptr; }));
        press(*onScreen("case-owner-actions-menu"), "Case actions");
        press(*item(), "Submit for review");
        ASSERT_TRUE(runAdvancing([&] { return shown<Gtk::ComboBoxText>("start-submission-course") != nullptr; }));
        auto* form = shown<StartSubmissionForm>("start-submission-form");
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(form->canContinue());
        auto* course = shown<Gtk::ComboBoxText>("start-submission-course");
        EXPECT_EQ(accessibleName(*course), "Course");
        course->set_active_id(fixedPros);
        ASSERT_TRUE(runAdvancing([&] { return shown<Gtk::ComboBoxText>("start-submission-category") != nullptr; }));
        shown<Gtk::ComboBoxText>("start-submission-category")->set_active_id("crown_prep");
        ASSERT_TRUE(runAdvancing([&] { return form->canContinue(); }));
        viewtest::screenshotIfAsked(*window, "student_submit_flow");
        press(*onScreen("start-submission-continue"), "Continue");
        ASSERT_TRUE(runAdvancing([&] {
            auto* sheet = shown<CaseAssessmentSheet>("case-assessment-sheet");
            return sheet && sheet->form() && !sheet->form()->restoring();
        }));
        EXPECT_EQ(onScreen("start-submission-form"), nullptr);
    }
    DynamicAssessmentForm* form() {
        auto* sheet = shown<CaseAssessmentSheet>("case-assessment-sheet");
        return sheet ? sheet->form() : nullptr;
    }
    Gtk::TextView* difficulties() { return form() ? dynamic_cast<Gtk::TextView*>(form()->inputOf("difficulties")) : nullptr; }
    std::optional<nlohmann::ordered_json> storedDraft() {
        CbdeDraftStore drafts(dbHelperOf(*container));
        auto loading = drafts.loadDraft(draftKey());
        std::optional<nlohmann::ordered_json> out;
        bool done = false;
        loading.onResult([&](const std::optional<nlohmann::ordered_json>* v, std::exception_ptr) {
            if (v) out = *v;
            done = true;
        });
        runAdvancing([&] { return done; });
        return out;
    }
    std::string draftKey() const {
        return "self_" + devserver::demoMemberId("sam-okafor") + "_" + submissionId;
    }

    const std::string caseId = devserver::demoId("case", "student-endo-sam");
    const std::string fixedPros = devserver::demoId("space", "umich-fixed-pros-3");
    std::string submissionId;
};

TEST_F(StudentRoadJourneyTest, SamSubmitsACaseHisAnswersSurviveARestartAndHisPagesFollow) {
    ASSERT_NO_FATAL_FAILURE(signInAsSam());
    ASSERT_NO_FATAL_FAILURE(openTheCase());
    // Never submitted: the section takes no room.
    auto* section = shown<CaseFeedbackSection>("case-feedback-section");
    EXPECT_EQ(section, nullptr);
    ASSERT_NO_FATAL_FAILURE(submitForReview());
    EXPECT_EQ(requestsTo("POST /cases/" + caseId + "/procedure_tags", 1), 1u);
    EXPECT_EQ(requestsTo("POST /cases/" + caseId + "/submissions 201", 1), 1u);
    auto subs = platform::read(*container, caseSubmissionsProvider(caseId));
    ASSERT_TRUE(runAdvancing([&] {
        subs = platform::read(*container, caseSubmissionsProvider(caseId));
        return subs.valueOrNull() && !subs.valueOrNull()->empty();
    }));
    submissionId = subs.valueOrNull()->front().id;

    // Half the rubric: the free text, not the required scale.
    ASSERT_NE(difficulties(), nullptr);
    EXPECT_EQ(accessibleName(*difficulties()), "What was difficult");
    difficulties()->grab_focus();
    difficulties()->get_buffer()->set_text("The distal margin.");
    viewtest::screenshotIfAsked(*window, "student_self_assessment");
    ASSERT_TRUE(runAdvancing([&] {
        auto d = storedDraft();
        return d && d->value("difficulties", "") == "The distal margin.";
    }));

    // The app goes away with the sheet open, and comes back signed in.
    closeApp();
    openApp();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("main-page") != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(openTheCase());
    // The draft submission shows on the case; starting again reuses it.
    ASSERT_TRUE(runAdvancing([&] {
        auto* s = shown<CaseFeedbackSection>("case-feedback-section");
        return s && s->view().latest.has_value();
    }));
    ASSERT_NO_FATAL_FAILURE(submitForReview());
    EXPECT_EQ(requestsTo("POST /cases/" + caseId + "/submissions 409", 1), 1u);
    ASSERT_NE(difficulties(), nullptr);
    EXPECT_EQ(difficulties()->get_buffer()->get_text(), "The distal margin.");

    // Submit without the scale: the scale is marked and focused.
    press(*form()->submitButton(), "Submit");
    EXPECT_EQ(form()->errors().count("preparation"), 1u);
    // The window's own focus: another window on the display may hold the
    // keyboard.
    EXPECT_TRUE(form()->inputOf("preparation")->is_focus());
    EXPECT_EQ(requestsTo("POST /cases/" + caseId + "/assessments"), 0u);
    const auto points = form()->scaleButtons("preparation");
    ASSERT_EQ(points.size(), 5u);
    press(*points[3], "Preparation design, Proficient, 4 of 5");
    EXPECT_EQ(form()->response().value("preparation", 0), 4);
    press(*form()->submitButton(), "Submit");
    const bool closed = runAdvancing([&] { return shown<CaseAssessmentSheet>("case-assessment-sheet") == nullptr; });
    if (!closed) {
        auto* sheet = shown<CaseAssessmentSheet>("case-assessment-sheet");
        ADD_FAILURE() << (sheet && sheet->errorText() ? *sheet->errorText() : "no error") << " done "
                      << (sheet && sheet->done());
        std::lock_guard lock(logMutex);
        for (const auto& l : requestLines)
            if (l.find("/cases/") != std::string::npos) ADD_FAILURE() << l;
    }
    ASSERT_TRUE(closed);
    EXPECT_EQ(requestsTo("POST /cases/" + caseId + "/assessments 201", 1), 1u);
    EXPECT_EQ(requestsTo("PATCH /cases/" + caseId + "/submissions/" + submissionId + " 200", 1), 1u);
    EXPECT_FALSE(storedDraft().has_value());

    // The section follows: submitted, waiting for faculty.
    ASSERT_TRUE(runAdvancing([&] {
        auto* s = shown<CaseFeedbackSection>("case-feedback-section");
        return s && s->view().latest && s->view().latest->status == CaseSubmissionStatus::selfSubmitted;
    }));
    std::vector<std::string> steps;
    for (Gtk::Widget* row : viewtest::findAll(window.get(), "submission-timeline-row")) steps.push_back(accessibleName(*row));
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].rfind("Started, ", 0), 0u);
    EXPECT_EQ(steps[1].rfind("Submitted, ", 0), 0u);
    EXPECT_EQ(steps[2], "In faculty review, not yet");
    EXPECT_EQ(steps[3], "Decision, not yet");
    viewtest::screenshotIfAsked(*window, "student_case_feedback");

    // His progress page, from the route the navigation's entry pushes.
    AppRouter::authenticatedRouterConfig(*container)->go(MyProgressPageRoute{}.location());
    ASSERT_TRUE(runAdvancing([&] { return !viewtest::findAll(window.get(), "progress-category-row").empty(); }));
    std::vector<std::string> rows;
    for (Gtk::Widget* row : viewtest::findAll(window.get(), "progress-category-row")) rows.push_back(accessibleName(*row));
    // The signed-off composite leads; the rest follow by name.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "Class II composite: 1 of 8 signed off, 1 need work");
    EXPECT_EQ(rows[1], "Crown preparation: 0 of 6 signed off");
    auto feedback = viewtest::findAll(window.get(), "feedback-row");
    ASSERT_EQ(feedback.size(), 2u);
    EXPECT_NE(accessibleName(*feedback[0]).find("Needs work, open the case"), std::string::npos);
    viewtest::screenshotIfAsked(*window, "student_progress");
    // A feedback row reopens its case with the section on top.
    press(*feedback[0], accessibleName(*feedback[0]));
    ASSERT_TRUE(runAdvancing([&] {
        auto* s = shown<CaseFeedbackSection>("case-feedback-section");
        return s && s->view().latest && s->view().latest->status == CaseSubmissionStatus::needsWork;
    }));
    EXPECT_NE(onScreen("case-feedback-resubmit"), nullptr);
    // Faculty wrote what to fix.
    ASSERT_NE(onScreen("case-feedback-comment"), nullptr);
    EXPECT_EQ(onScreen("case-feedback-no-reason"), nullptr);
    viewtest::screenshotIfAsked(*window, "student_case_needs_work");
    window->resize(560, 900);
    viewtest::settle(loop, 4);
    viewtest::screenshotIfAsked(*window, "student_case_needs_work_narrow");
    // Resubmitting reopens the self-assessment with his earlier answers.
    press(*onScreen("case-feedback-resubmit"), "Resubmit for review");
    ASSERT_TRUE(runAdvancing([&] { return form() != nullptr && !form()->restoring(); }));
    EXPECT_EQ(form()->response().value("preparation", 0), 4);
    EXPECT_EQ(difficulties()->get_buffer()->get_text(), "Margins on the distal.");
    viewtest::screenshotIfAsked(*window, "student_resubmit_sheet_narrow");
}

}  // namespace
