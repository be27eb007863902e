// Faculty grading in the application built as main() builds it, against the
// local backend in this process: Helen Brooks reaches "To grade" from the
// rail, the queue shows her submissions once their cases load, the grading
// panel claims, refuses to act on another grader's claim, carries a failed
// claim to the outbox, asks before approving, and keeps every grade whether
// it is sent, queued or refused, also when the panel closes mid-send.
#include <atk/atk.h>

#include "app/config/router/app_router.h"
#include "app/config/router/records/admin.h"
#include "app/db/db_helper.h"
#include "app/providers/cbde/grading_queue_summary.h"
#include "app/providers/user/user_lookups.h"
#include "app/api/cbde_api.h"
#include "app/services/auth/session/session_end.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/providers/pending_grade_queue.h"
#include "app/views/cbde/views/grading_queue_page.h"
#include "app/views/cbde/widgets/course_cases_tab.h"
#include "app/views/cbde/widgets/faculty_grading_sheet.h"
#include "app/views/cbde/widgets/space_request_status_badge.h"
#include "app/views/cbde/widgets/to_grade_rail_item.h"
#include "app/views/main/nav/c_nav_item.h"
#include "app/models/cases/case_model.h"
#include "app/views/postable/postable_controller.h"
#include "app/widgets/cbde/dynamic_assessment_form.h"
#include "app/widgets/quorvane/m_button.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/faults.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/config/quorvane_app/app_journey.h"

using namespace quorvane;
using namespace quorvane::authviewtest;
using Json = nlohmann::ordered_json;

namespace {

TEST(GradingUtilities, CategoryLatenessAndTheStripTexts) {
    CaseSubmissionModel s;
    AssignmentModel a;
    a.defaultCategoryId = "A";
    s.procedureCategoryIds = {" B ", "A"};
    EXPECT_EQ(resolveGradingCategoryId(s, a), std::optional<std::string>("A"));
    s.procedureCategoryIds = {" B "};
    EXPECT_EQ(resolveGradingCategoryId(s, a), std::optional<std::string>("B"));
    s.procedureCategoryIds = {};
    EXPECT_EQ(resolveGradingCategoryId(s, a), std::optional<std::string>("A"));
    EXPECT_EQ(resolveGradingCategoryId(s), std::nullopt);

    a.dueAt = platform::DateTime::utc(2026, 3, 1);
    s.createdAt = platform::DateTime::utc(2026, 3, 1);
    EXPECT_FALSE(isSubmissionLate(a, s));
    s.createdAt = platform::DateTime::utc(2026, 3, 1, 0, 0, 1);
    EXPECT_TRUE(isSubmissionLate(a, s));
    EXPECT_FALSE(isSubmissionLate(std::nullopt, s));

    s.claimedBy = "dana";
    const auto now = platform::DateTime::utc(2026, 3, 2);
    s.claimedAt = now.subtract(std::chrono::hours(23) + std::chrono::minutes(59));
    EXPECT_TRUE(claimedByAnother(s, std::string("helen"), now));
    s.claimedAt = now.subtract(std::chrono::hours(24));
    EXPECT_FALSE(claimedByAnother(s, std::string("helen"), now));
    EXPECT_FALSE(claimedByAnother(s, std::string("dana"), now));

    PendingGrade pending, conflict;
    pending.caseTitle = "Crown";
    conflict.kind = PendingGradeKind::approve;
    conflict.state = PendingGradeState::conflict;
    conflict.caseTitle = "Inlay";
    EXPECT_EQ(describePendingGrade(pending), "Sign-off \u00b7 Crown \u00b7 waiting for connection");
    EXPECT_EQ(describePendingGrade(conflict),
              "Approve as submitted \u00b7 Inlay \u00b7 not recorded: the server refused it");
    EXPECT_EQ(unsentStripHeading({pending, conflict}), "1 grade saved on this device, not sent yet");
    EXPECT_EQ(unsentStripHeading({pending, pending, pending}), "3 grades saved on this device, not sent yet");
    EXPECT_EQ(unsentStripHeading({conflict}), "Grades that could not be recorded");
}

TEST(GradingSmallPieces, TheNotificationsRowTitleAndTheSpaceRequestTones) {
    EXPECT_EQ(ToGradeNotificationsRow::titleFor(1), "1 waiting to grade");
    EXPECT_EQ(ToGradeNotificationsRow::titleFor(4), "4 waiting to grade");
    EXPECT_EQ(spaceRequestStatusTone("pending"), "tertiary-container");
    EXPECT_EQ(spaceRequestStatusTone("contacted"), "primary-container");
    EXPECT_EQ(spaceRequestStatusTone("approved"), "secondary-container");
    EXPECT_EQ(spaceRequestStatusTone("closed"), "surface-container-highest");
    EXPECT_EQ(spaceRequestStatusTone("on_hold"), "surface-container-highest");
}

TEST(GradingSheetRules, SmartDefaultsAndTheApprovalBlock) {
    auto field = [](std::string key, CbdeFieldType type, std::vector<std::string> options = {}, bool critical = false,
                    std::vector<std::string> fail = {}) {
        CbdeFieldSchema f;
        f.key = std::move(key);
        f.type = type;
        f.options = std::move(options);
        f.critical = critical;
        f.criticalFailValues = std::move(fail);
        return f;
    };
    CbdeFormSchema self{1,
                        {field("l", CbdeFieldType::likert5), field("s", CbdeFieldType::select, {"a", "x"}),
                         field("b", CbdeFieldType::boolean), field("t", CbdeFieldType::text),
                         field("m", CbdeFieldType::likert5)}};
    CbdeFormSchema faculty{1,
                           {field("l", CbdeFieldType::likert5), field("s", CbdeFieldType::select, {"a"}),
                            field("b", CbdeFieldType::boolean), field("t", CbdeFieldType::text),
                            field("m", CbdeFieldType::select, {"3"})}};
    EXPECT_EQ(computeSmartDefaults(faculty, Json{{"l", 4}, {"s", "a"}, {"b", true}, {"t", "x"}, {"m", 3}}, self),
              (Json{{"l", 4}, {"s", "a"}, {"b", true}}));
    EXPECT_EQ(computeSmartDefaults(faculty, Json{{"l", 6}, {"s", "x"}, {"b", "yes"}}, self), Json::object());

    CbdeFormSchema critical{1,
                            {field("c1", CbdeFieldType::select, {"pass", "fail"}, true, {"fail"}),
                             field("c2", CbdeFieldType::boolean, {}, true)}};
    CbdeFormSchema selfCritical{1,
                                {field("c1", CbdeFieldType::select, {"pass", "fail"}),
                                 field("c2", CbdeFieldType::boolean)}};
    EXPECT_EQ(approveBlockedByCriticalItems(critical, Json{{"c1", "fail"}, {"c2", true}}, selfCritical),
              std::optional<std::string>(
                  "A critical item failed in the self-assessment. Grade with the full rubric (needs work)."));
    EXPECT_EQ(approveBlockedByCriticalItems(critical, Json{{"c1", "pass"}, {"c2", true}}, selfCritical),
              std::optional<std::string>(
                  "This rubric has critical items only faculty can score. Grade with the full rubric."));
    EXPECT_EQ(approveBlockedByCriticalItems(self, Json::object(), std::nullopt), std::nullopt);
}

class FacultyGradingTest : public AppJourneyTest {
protected:
    void signInAsHelen(int width = 1280, std::vector<platform::ProviderOverride> extra = {}) {
        wireAsTheStartUp();
        LocalDatabaseSettings settings;
        settings.directory = dir;
        extra.push_back(localDatabaseProvider.overrideWithValue(std::make_shared<LocalDatabase>(settings)));
        openTheApp(width, 900, std::move(extra));
        ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("helen.brooks@quorvane.test", kDemoPassword));
    }
    template <class W>
    W* shown(const std::string& name) {
        return dynamic_cast<W*>(onScreen(name));
    }
    void press(Gtk::Widget& widget) {
        viewtest::pressAccessibly(widget, loop);
    }
    std::string snack() {
        for (platform::SnackbarHost* h : {platform::SnackbarHost::of(*onScreen("main-page")), platform::SnackbarHost::root()})
            if (h && !h->currentMessage().empty()) return h->currentMessage();
        return "";
    }
    GradingQueuePage* openQueueFromTheRail() {
        EXPECT_TRUE(runAdvancing([&] { return shown<CNavItemWithBadge>("nav-to-grade") != nullptr; }));
        auto* item = shown<CNavItemWithBadge>("nav-to-grade");
        if (!item) return nullptr;
        item->activate();
        EXPECT_TRUE(runAdvancing([&] { return shown<GradingQueuePage>("grading-queue-page") != nullptr; }));
        return shown<GradingQueuePage>("grading-queue-page");
    }
    GradingQueueRow* rowOf(GradingQueuePage& page, const std::string& caseName) {
        const std::string id = devserver::demoId("submission", caseName);
        for (auto* r : page.rows())
            if (r->submission().id == id) return r;
        return nullptr;
    }
    FacultyGradingSheet* sheet() { return shown<FacultyGradingSheet>("faculty-grading-sheet"); }
    CaseSubmissionModel submissionOf(const std::string& name) {
        std::shared_ptr<CbdeApi> api = platform::read(*container, cbdeApiProvider);
        std::optional<CaseSubmissionList> list;
        api->listSubmissions(devserver::demoId("case", name)).onResult([&](const CaseSubmissionList* l, std::exception_ptr) {
            list = l ? *l : CaseSubmissionList{};
        });
        runAdvancing([&] { return list.has_value(); });
        return list && !list->empty() ? list->front() : CaseSubmissionModel{};
    }
    std::string dumpRequests() {
        std::lock_guard lock(logMutex);
        std::string out;
        for (const auto& l : requestLines)
            if (l.find("student-crown-sam") != std::string::npos || l.find("post") != std::string::npos) out += "\n" + l;
        return out;
    }
    std::vector<PendingGrade> outbox() { return platform::read(*container, pendingGradeQueueProvider); }
    void gradeFailingAfterTheNextMemberSignedIn(bool idle);
    // The administration page of a space, on one of its tabs.
    void openAdminTab(const std::string& space, const std::string& tab) {
        AdminSpaceDetailPageRoute route;
        route.spaceId = devserver::demoId("space", space);
        route.tab = tab;
        AppRouter::authenticatedRouterConfig(*container)->push(route.location()).ignore();
    }
    SubmissionInboxRow* inboxRow(SubmissionInboxTab& tab, const std::string& caseName) {
        for (auto* r : tab.rows())
            if (r->submission().id == devserver::demoId("submission", caseName)) return r;
        return nullptr;
    }
    void choose(SubmissionInboxTab& tab, std::size_t chip) {
        press(*tab.chips().at(chip));
        viewtest::settle(loop, 2);
    }
};

TEST_F(FacultyGradingTest, HelenGradesFromTheQueueAndASignOffIsSent) {
    ASSERT_NO_FATAL_FAILURE(signInAsHelen());
    GradingQueuePage* page = openQueueFromTheRail();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(runAdvancing([&] { return rowOf(*page, "student-crown-sam") && rowOf(*page, "student-crown-sam")->hasCase() && rowOf(*page, "student-crown-sam")->get_sensitive(); }))
        << page->rows().size() << " rows; posts " << [&] {
               auto v = platform::read(*container, postableControllerProvider);
               return std::string(v.valueOrNull() ? "value " + std::to_string(v.valueOrNull()->postables.size()) : v.hasError() ? "error" : "loading");
           }() << " " << requestsTo("GET /cases/" + devserver::demoId("case", "student-crown-sam"))
        << dumpRequests();
    GradingQueueRow* row = rowOf(*page, "student-crown-sam");
    EXPECT_EQ(row->accessibleLabel().rfind("Crown prep on #30, by ", 0), 0u) << row->accessibleLabel();
    EXPECT_NE(row->accessibleLabel().find(", tap to grade"), std::string::npos);
    viewtest::screenshotIfAsked(*window, "grading_queue_wide");
    press(*row);
    ASSERT_TRUE(runAdvancing([&] { return sheet() && sheet()->claimState() && sheet()->form(); }));
    EXPECT_EQ(sheet()->claimState(), GradingClaimState::success);
    EXPECT_GE(requestsTo("PATCH /cases/" + devserver::demoId("case", "student-crown-sam") + "/submissions/"), 1u);
    EXPECT_TRUE(sheet()->formEnabled());
    viewtest::screenshotIfAsked(*window, "grading_sheet_wide");
    ASSERT_NE(sheet()->approveButton(), nullptr);
    // Cancel in the confirmation sends nothing.
    sheet()->handleApprove([] { return platform::makeReadyFuture(false); }).ignore();
    viewtest::settle(loop, 2);
    EXPECT_EQ(requestsTo("POST /cases/" + devserver::demoId("case", "student-crown-sam") + "/submissions/" +
                         devserver::demoId("submission", "student-crown-sam") + "/approve"),
              0u);
    Json answers{{"competency_signoff", "signed_off"}};
    for (const auto& f : sheet()->form()->schema().fields)
        if (!answers.contains(f.key)) {
            if (f.type == CbdeFieldType::likert5) answers[f.key] = 4;
            else if (f.type == CbdeFieldType::boolean) answers[f.key] = true;
            else if (f.type == CbdeFieldType::select && !f.options.empty()) answers[f.key] = f.options.front();
            else answers[f.key] = "ok";
        }
    FacultyGradingSheet* s = sheet();
    std::optional<bool> ok;
    s->handleSubmit(CaseReviewTemplate{}, answers).then([&] { ok = true; }).catchError([&](std::exception_ptr) { ok = false; }).ignore();
    ASSERT_TRUE(runAdvancing([&] { return ok.has_value(); }));
}

TEST_F(FacultyGradingTest, AnotherGradersClaimIsReadOnlyAndSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(signInAsHelen());
    CaseSubmissionModel s = submissionOf("student-crown-sam");
    s.status = CaseSubmissionStatus::facultyReviewing;
    s.claimedBy = devserver::demoMemberId("dana-reyes");
    const std::size_t before = requestsTo("PATCH ");
    FacultyGradingSheet::show(*onScreen("main-page"), *container, {nullptr, s, std::string("crown_prep"), std::nullopt, s.courseSpaceId}).ignore();
    ASSERT_TRUE(runAdvancing([&] { return sheet() && sheet()->claimState(); }));
    EXPECT_EQ(sheet()->claimState(), GradingClaimState::alreadyClaimed);
    EXPECT_FALSE(sheet()->formEnabled());
    EXPECT_EQ(requestsTo("PATCH "), before);
    ASSERT_TRUE(runAdvancing([&] { return sheet()->form() != nullptr; }));
    EXPECT_EQ(sheet()->approveButton(), nullptr);
}

// The side panel's backdrop is named for what it does.
TEST_F(FacultyGradingTest, TheSidePanelsBackdropIsNamedCloseGradingPanel) {
    ASSERT_NO_FATAL_FAILURE(signInAsHelen());
    CaseSubmissionModel s = submissionOf("student-crown-sam");
    FacultyGradingSheet::show(*onScreen("main-page"), *container,
                              {nullptr, s, std::string("crown_prep"), std::nullopt, s.courseSpaceId})
        .ignore();
    ASSERT_TRUE(runAdvancing([&] { return sheet() != nullptr; }));
    std::vector<Gtk::Widget*> scrims;
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
        if (w->get_mapped() && w->get_style_context()->has_class("quorvane-scrim")) scrims.push_back(w);
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : c->get_children()) walk(child);
    };
    walk(window.get());
    ASSERT_EQ(scrims.size(), 1u);
    EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(scrims[0]->gobj())), "Close grading panel");
}

TEST_F(FacultyGradingTest, AFailedClaimIsCarriedToTheOutboxAndAQueuedGradeShowsTheToast) {
    ASSERT_NO_FATAL_FAILURE(signInAsHelen());
    CaseSubmissionModel s = submissionOf("student-crown-sam");
    server->faults().failNext("PATCH", "/cases/:caseId/submissions/:submissionId", 503, 1);
    server->faults().failNext("POST", "/cases/:caseId/assessments", 503, 1);
    FacultyGradingSheet::show(*onScreen("main-page"), *container, {nullptr, s, std::string("crown_prep"), std::nullopt, s.courseSpaceId}).ignore();
    ASSERT_TRUE(runAdvancing([&] { return sheet() && sheet()->claimState() && sheet()->form(); }));
    EXPECT_EQ(sheet()->claimState(), GradingClaimState::networkError);
    EXPECT_TRUE(sheet()->formEnabled());
    std::optional<bool> ok;
    CaseReviewTemplate t;
    t.id = devserver::demoId("rubric", "faculty-crown");
    sheet()->handleSubmit(t, Json{{"competency_signoff", "needs_work"}}).then([&] { ok = true; }).catchError([&](std::exception_ptr) { ok = false; }).ignore();
    ASSERT_TRUE(runAdvancing([&] { return ok.has_value(); }));
    EXPECT_EQ(ok, std::optional<bool>(true));
    EXPECT_EQ(snack(), "No connection. Grade saved on this device and will be sent automatically.");
    ASSERT_EQ(outbox().size(), 1u);
    EXPECT_TRUE(outbox()[0].needsClaim);
}

TEST_F(FacultyGradingTest, ARefusalIsShownOnTheOpenPanelAndKeptAsAConflictOnceItClosed) {
    ASSERT_NO_FATAL_FAILURE(signInAsHelen());
    // Sam's composite needs work: the server refuses to approve it.
    CaseSubmissionModel s = submissionOf("student-composite-sam");
    s.status = CaseSubmissionStatus::facultyReviewing;
    s.claimedBy = devserver::demoMemberId("helen-brooks");
    FacultyGradingSheet::show(*onScreen("main-page"), *container, {nullptr, s, std::string("class_ii_composite"), std::nullopt, s.courseSpaceId}).ignore();
    ASSERT_TRUE(runAdvancing([&] { return sheet() && sheet()->claimState() && sheet()->approveButton(); }));
    EXPECT_EQ(sheet()->claimState(), GradingClaimState::noopReclaim);
    sheet()->handleApprove([] { return platform::makeReadyFuture(true); }).ignore();
    ASSERT_TRUE(runAdvancing([&] { return sheet()->errorText().has_value(); }));
    EXPECT_EQ(sheet()->errorText(), std::optional<std::string>("Only a submitted self-assessment can be approved."));
    EXPECT_FALSE(sheet()->submitting());
    EXPECT_TRUE(outbox().empty());  // the open panel shows it; nothing is queued

    // The same refusal once the panel is gone: the outbox keeps it.
    PendingGrade g;
    g.caseId = s.caseId;
    g.submissionId = s.id;
    g.studentId = s.studentId;
    g.kind = PendingGradeKind::approve;
    g.templateId = devserver::demoId("rubric", "faculty-default");
    g.caseTitle = "Composite";
    std::optional<GradeSubmitOutcome> outcome;
    submitGrade(*container, g, [] { return false; }).then([&](GradeSubmitOutcome o) { outcome = o; }).ignore();
    ASSERT_TRUE(runAdvancing([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->kind, GradeSubmitOutcome::Kind::refused);
    ASSERT_EQ(outbox().size(), 1u);
    EXPECT_EQ(outbox()[0].state, PendingGradeState::conflict);
    EXPECT_EQ(outbox()[0].lastError, std::optional<std::string>("Only a submitted self-assessment can be approved."));

    // A send that cannot reach the server while the panel is gone is queued.
    server->faults().failNext("POST", "/cases/:caseId/assessments", 503, 1);
    PendingGrade a = g;
    a.kind = PendingGradeKind::assessment;
    a.submissionId = submissionOf("student-crown-sam").id;
    a.caseId = devserver::demoId("case", "student-crown-sam");
    outcome.reset();
    submitGrade(*container, a, [] { return false; }).then([&](GradeSubmitOutcome o) { outcome = o; }).ignore();
    ASSERT_TRUE(runAdvancing([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->kind, GradeSubmitOutcome::Kind::queued);
    ASSERT_EQ(outbox().size(), 2u);
    EXPECT_EQ(outbox()[1].state, PendingGradeState::pending);
}

// Saves refused while `failing`; nothing stored to read back.
struct RefusingStorage final : PendingGradeStorage {
    bool failing = true;
    platform::Future<StoredPendingGrades> load(std::string) override {
        return platform::makeReadyFuture(StoredPendingGrades{});
    }
    platform::Future<bool> save(std::string, std::vector<PendingGrade>, std::vector<Json>) override {
        return platform::makeReadyFuture(!failing);
    }
};

TEST_F(FacultyGradingTest, TheStripSaysWhenGradesAreHeldButNotStoredUntilTheyAre) {
    auto storage = std::make_shared<RefusingStorage>();
    ASSERT_NO_FATAL_FAILURE(
        signInAsHelen(1280, {pendingGradeStorageProvider.overrideWithValue(std::shared_ptr<PendingGradeStorage>(storage))}));
    GradingQueuePage* page = openQueueFromTheRail();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(onScreen("grading-queue-unstored"), nullptr);
    PendingGrade g;
    g.caseId = devserver::demoId("case", "student-crown-sam");
    g.submissionId = submissionOf("student-crown-sam").id;
    g.studentId = devserver::demoMemberId("sam-okafor");
    g.templateId = devserver::demoId("rubric", "faculty-crown");
    g.responseJson = Json{{"competency_signoff", "needs_work"}};
    g.caseTitle = "Crown";
    std::optional<bool> enqueued;
    platform::notifier(*container, pendingGradeQueueProvider)
        ->enqueue(g)
        .then([&] { enqueued = true; })
        .catchError([&](std::exception_ptr) { enqueued = false; })
        .ignore();
    ASSERT_TRUE(runAdvancing([&] { return enqueued.has_value(); }));
    EXPECT_EQ(enqueued, std::optional<bool>(false));
    ASSERT_TRUE(runAdvancing([&] { return onScreen("grading-queue-unstored") != nullptr; }));
    auto* warning = dynamic_cast<Gtk::Label*>(onScreen("grading-queue-unstored"));
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->get_text(),
              "These grades are only in this window: the device could not save them yet. Keep the app open.");
    auto* heading = dynamic_cast<Gtk::Label*>(onScreen("grading-queue-unsent-heading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->get_text(), "1 grade saved on this device, not sent yet");
    viewtest::screenshotIfAsked(*window, "grading_queue_unstored_wide");

    // The next pass stores them first; the send fails and the grade waits.
    storage->failing = false;
    server->faults().failNext("POST", "/cases/:caseId/assessments", 503, 1);
    bool passed = false;
    platform::notifier(*container, pendingGradeQueueProvider)->flush().then([&] { passed = true; }).ignore();
    ASSERT_TRUE(runAdvancing([&] { return passed && onScreen("grading-queue-unstored") == nullptr; }));
    EXPECT_NE(onScreen("grading-queue-unsent-" + g.submissionId), nullptr);
    EXPECT_EQ(outbox().size(), 1u);
}

// Nine rows over three cases, none loaded: each case is read once, post and
// details, however many rows show it, and every row becomes tappable.
TEST_F(FacultyGradingTest, RowsOfTheSameCaseReadItsPostAndDetailsOnce) {
    ASSERT_NO_FATAL_FAILURE(signInAsHelen());
    const std::vector<std::string> names{"student-crown-sam", "student-crown-aisha", "student-crown-ben-provisional"};
    auto posts = platform::notifier(*container, postableControllerProvider);
    for (const auto& n : names) posts->evictCase(devserver::demoId("case", n));
    viewtest::settle(loop, 2);
    const std::size_t postReadsBefore = requestsTo("GET /postables/");
    Gtk::Box list(Gtk::ORIENTATION_VERTICAL, 0);
    std::vector<GradingQueueRow*> rows;
    for (int i = 0; i < 9; ++i) {
        CaseSubmissionModel s;
        s.id = "bench-row-" + std::to_string(i);
        s.caseId = devserver::demoId("case", names[static_cast<std::size_t>(i) % names.size()]);
        s.studentId = devserver::demoMemberId("sam-okafor");
        s.courseSpaceId = devserver::demoId("space", "umich-fixed-pros-3");
        s.status = CaseSubmissionStatus::selfSubmitted;
        auto* row = Gtk::make_managed<GradingQueueRow>(*container, s);
        rows.push_back(row);
        list.pack_start(*row, Gtk::PACK_SHRINK);
    }
    Gtk::Window window;
    window.add(list);
    window.show_all();
    ASSERT_TRUE(runAdvancing([&] {
        return std::all_of(rows.begin(), rows.end(), [](GradingQueueRow* r) { return r->hasCase() && r->get_sensitive(); });
    }));
    viewtest::settle(loop, 4);
    for (const auto& n : names) {
        const std::string id = devserver::demoId("case", n);
        EXPECT_EQ(requestsTo("GET /postables/" + id), 1u) << n << dumpRequests();
        EXPECT_EQ(requestsTo("GET /postable_treatments/by_post_id/" + id), 1u) << n;
        std::size_t mentions = 0;
        {
            std::lock_guard lock(logMutex);
            for (const auto& l : requestLines)
                if (l.find(id) != std::string::npos && l.rfind("GET ", 0) == 0) ++mentions;
        }
        // The post, its photos, its likes and its treatments.
        EXPECT_LE(mentions, 4u) << n;
    }
    EXPECT_EQ(requestsTo("GET /postables/") - postReadsBefore, names.size() + 0u);
    window.remove();
}

TEST_F(FacultyGradingTest, AnIdleLogOffKeepsTheGradesForTheirOwnerAndNotTheNextMember) {
    ASSERT_NO_FATAL_FAILURE(signInAsHelen());
    CaseSubmissionModel s = submissionOf("student-crown-sam");
    server->faults().failNext("POST", "/cases/:caseId/assessments", 503, 1);
    PendingGrade g;
    g.caseId = s.caseId;
    g.submissionId = s.id;
    g.studentId = s.studentId;
    g.templateId = devserver::demoId("rubric", "faculty-crown");
    g.responseJson = Json{{"competency_signoff", "needs_work"}, {"comments", "Open margin."}};
    g.caseTitle = "Crown";
    std::optional<GradeSubmitOutcome> outcome;
    submitGrade(*container, g, [] { return true; }).then([&](GradeSubmitOutcome o) { outcome = o; }).ignore();
    ASSERT_TRUE(runAdvancing([&] { return outcome.has_value(); }));
    ASSERT_EQ(outcome->kind, GradeSubmitOutcome::Kind::queued);
    const std::string posted = "POST /cases/" + s.caseId + "/assessments 201";
    EXPECT_EQ(requestsTo(posted), 0u);

    // The idle log-off keeps unsent work; Dana signs in next and sees none of it.
    runLogoutFromTap(*container, /*keepUnsentWork=*/true).ignore();
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage(kDemoEmail, kDemoPassword));
    ASSERT_TRUE(runAdvancing([&] { return platform::notifier(*container, pendingGradeQueueProvider)->restored(); }));
    EXPECT_TRUE(outbox().empty());
    EXPECT_EQ(platform::notifier(*container, pendingGradeQueueProvider)->memberId(),
              std::optional<std::string>(devserver::demoMemberId("dana-reyes")));
    EXPECT_EQ(requestsTo(posted), 0u);

    // Helen's next sign-in sends it, once.
    runLogoutFromTap(*container, /*keepUnsentWork=*/true).ignore();
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("helen.brooks@quorvane.test", kDemoPassword));
    ASSERT_TRUE(runAdvancing([&] { return requestsTo(posted) == 1u && outbox().empty(); }));
    runAdvancing([&] { return false; });
    EXPECT_EQ(requestsTo(posted), 1u);
}

// A grade still on its way when its member's session ends, and failing only
// after another member signed in: kept for its owner when the session ended
// keeping unsent work, written back for nobody after an explicit sign-out.
void FacultyGradingTest::gradeFailingAfterTheNextMemberSignedIn(bool idle) {
    ASSERT_NO_FATAL_FAILURE(signInAsHelen());
    CaseSubmissionModel s = submissionOf("student-crown-sam");
    const std::string route = "/cases/:caseId/assessments";
    server->faults().delayNext("POST", route, std::chrono::seconds(8), 1);
    server->faults().failNext("POST", route, 503, 1);
    PendingGrade g;
    g.caseId = s.caseId;
    g.submissionId = s.id;
    g.studentId = s.studentId;
    g.templateId = devserver::demoId("rubric", "faculty-crown");
    g.responseJson = Json{{"competency_signoff", "signed_off"}};
    g.caseTitle = "In flight";
    std::optional<GradeSubmitOutcome> outcome;
    submitGrade(*container, g, [] { return false; }).then([&](GradeSubmitOutcome o) { outcome = o; }).ignore();
    // Without waiting for the held answer itself.
    ASSERT_TRUE(loop.runUntil([&] { return server->faults().delaysLeft("POST", route) == 0; }));

    runLogoutFromTap(*container, /*keepUnsentWork=*/idle).ignore();
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage(kDemoEmail, kDemoPassword));
    ASSERT_TRUE(runAdvancing([&] { return outcome.has_value(); }));
    ASSERT_TRUE(runAdvancing([&] { return platform::notifier(*container, pendingGradeQueueProvider)->restored(); }));
    EXPECT_EQ(outcome->kind, idle ? GradeSubmitOutcome::Kind::queued : GradeSubmitOutcome::Kind::notStored);
    // Dana neither sees it nor sends it, and her own sign-out leaves it.
    EXPECT_TRUE(outbox().empty());
    runAdvancing([&] { return false; });
    const std::string posted = "POST /cases/" + s.caseId + "/assessments 201";
    EXPECT_EQ(requestsTo(posted), 0u);
    runLogoutFromTap(*container, /*keepUnsentWork=*/false).ignore();

    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("helen.brooks@quorvane.test", kDemoPassword));
    ASSERT_TRUE(runAdvancing([&] { return platform::notifier(*container, pendingGradeQueueProvider)->restored(); }));
    if (idle) {
        ASSERT_TRUE(runAdvancing([&] { return requestsTo(posted) == 1u && outbox().empty(); }));
    } else {
        runAdvancing([&] { return false; });
        EXPECT_TRUE(outbox().empty());
    }
    EXPECT_EQ(requestsTo(posted), idle ? 1u : 0u);
}

TEST_F(FacultyGradingTest, AGradeFailingAfterAnIdleLogOffAndTheNextSignInIsKeptForItsOwnerOnly) {
    gradeFailingAfterTheNextMemberSignedIn(true);
}

TEST_F(FacultyGradingTest, AGradeFailingAfterAConfirmedSignOutAndTheNextSignInIsWrittenBackForNobody) {
    gradeFailingAfterTheNextMemberSignedIn(false);
}

TEST_F(FacultyGradingTest, AConfirmedSignOutDeletesTheMembersGrades) {
    ASSERT_NO_FATAL_FAILURE(signInAsHelen());
    CaseSubmissionModel s = submissionOf("student-crown-sam");
    server->faults().failNext("POST", "/cases/:caseId/submissions/:submissionId/approve", 503, 1);
    PendingGrade g;
    g.caseId = s.caseId;
    g.submissionId = s.id;
    g.studentId = s.studentId;
    g.kind = PendingGradeKind::approve;
    g.templateId = devserver::demoId("rubric", "faculty-crown");
    std::optional<GradeSubmitOutcome> outcome;
    submitGrade(*container, g, [] { return true; }).then([&](GradeSubmitOutcome o) { outcome = o; }).ignore();
    ASSERT_TRUE(runAdvancing([&] { return outcome.has_value(); }));
    ASSERT_EQ(outcome->kind, GradeSubmitOutcome::Kind::queued);
    runLogoutFromTap(*container, /*keepUnsentWork=*/false).ignore();
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("helen.brooks@quorvane.test", kDemoPassword));
    ASSERT_TRUE(runAdvancing([&] { return platform::notifier(*container, pendingGradeQueueProvider)->restored(); }));
    runAdvancing([&] { return false; });
    EXPECT_TRUE(outbox().empty());
    EXPECT_EQ(requestsTo("POST /cases/" + s.caseId + "/submissions/" + s.id + "/approve 2"), 0u);
}

TEST_F(FacultyGradingTest, TheCoursesCasesTabFiltersByStatusMarksLatenessAndOpensTheGradingPanel) {
    ASSERT_NO_FATAL_FAILURE(signInAsHelen());
    // The list fails first (every retry of the read too): the error offers Retry.
    server->faults().failNext("GET", "/spaces/:spaceId/submissions", 500, 3);
    openAdminTab("umich-fixed-pros-3", "cases");
    ASSERT_TRUE(runAdvancing([&] { return shown<CourseCasesTab>("course-cases-tab") != nullptr; }));
    auto* tab = shown<CourseCasesTab>("course-cases-tab");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("inbox-error") != nullptr; }));
    EXPECT_NE(dynamic_cast<EvaluationImportEntry*>(tab->get_parent()), nullptr);
    auto* retry = shown<MButton>("inbox-retry");
    ASSERT_NE(retry, nullptr);
    press(*retry);

    // "Awaiting grading" first: Sam's crown, and Ben's provisional crown
    // handed in after its assignment was due.
    ASSERT_TRUE(runAdvancing([&] {
        return tab->rows().size() == 2u && inboxRow(*tab, "student-crown-sam") &&
               inboxRow(*tab, "student-crown-ben-provisional") && inboxRow(*tab, "student-crown-sam")->hasCase() &&
               inboxRow(*tab, "student-crown-ben-provisional")->assignment().has_value();
    })) << tab->rows().size();
    ASSERT_EQ(tab->chips().size(), 5u);
    EXPECT_EQ(accessibleName(*tab->chips()[0]), "Awaiting grading filter, selected");
    EXPECT_EQ(accessibleName(*tab->chips()[4]), "All filter");
    SubmissionInboxRow* late = inboxRow(*tab, "student-crown-ben-provisional");
    EXPECT_TRUE(late->late());
    EXPECT_NE(late->accessibleLabel().find(", in Provisional crowns, awaiting grading, late, tap to grade"),
              std::string::npos)
        << late->accessibleLabel();
    SubmissionInboxRow* sam = inboxRow(*tab, "student-crown-sam");
    EXPECT_FALSE(sam->late());
    EXPECT_EQ(sam->accessibleLabel().rfind("Crown prep on #30, by ", 0), 0u) << sam->accessibleLabel();
    viewtest::screenshotIfAsked(*window, "course_cases_tab_wide");

    // "In review": Aisha's crown, with who holds it.
    choose(*tab, 1);
    EXPECT_EQ(accessibleName(*tab->chips()[1]), "In review filter, selected");
    ASSERT_TRUE(runAdvancing([&] { return tab->rows().size() == 1u && inboxRow(*tab, "student-crown-aisha"); }));
    EXPECT_FALSE(viewtest::findAll(inboxRow(*tab, "student-crown-aisha"), "inbox-pill-claimed").empty());
    // "Needs work" is empty here, and says so.
    choose(*tab, 3);
    ASSERT_TRUE(runAdvancing([&] { return onScreen("inbox-empty") != nullptr; }));
    EXPECT_TRUE(tab->rows().empty());

    // Back to the first filter; a row opens the grading panel, which claims.
    choose(*tab, 0);
    ASSERT_TRUE(runAdvancing([&] { return inboxRow(*tab, "student-crown-sam") && inboxRow(*tab, "student-crown-sam")->hasCase(); }));
    press(*inboxRow(*tab, "student-crown-sam"));
    ASSERT_TRUE(runAdvancing([&] { return sheet() && sheet()->claimState(); }));
    EXPECT_EQ(sheet()->claimState(), GradingClaimState::success);
}

TEST_F(FacultyGradingTest, TheSchoolsPendingSignOffsHoldOnlyWhatWasLoggedOutsideACourse) {
    ASSERT_NO_FATAL_FAILURE(signInAsHelen());
    openAdminTab("umich-dentistry", "pending_signoffs");
    ASSERT_TRUE(runAdvancing([&] { return shown<CrossCourseInboxTab>("cross-course-inbox-tab") != nullptr; }));
    auto* tab = shown<CrossCourseInboxTab>("cross-course-inbox-tab");
    ASSERT_TRUE(runAdvancing([&] {
        return tab->rows().size() == 1u && inboxRow(*tab, "student-extramural-aisha") &&
               inboxRow(*tab, "student-extramural-aisha")->hasCase();
    }));
    const std::string label = inboxRow(*tab, "student-extramural-aisha")->accessibleLabel();
    EXPECT_EQ(label.rfind("Crown prep on #3, clinic rotation, by ", 0), 0u) << label;
    EXPECT_EQ(label.substr(label.size() - std::string(", awaiting grading, tap to grade").size()),
              ", awaiting grading, tap to grade");
    EXPECT_EQ(label.find(", in "), std::string::npos);
    viewtest::screenshotIfAsked(*window, "pending_signoffs_wide");

    // A filter with nothing reads the narrower empty title; "All" has both.
    choose(*tab, 3);
    ASSERT_TRUE(runAdvancing([&] { return onScreen("inbox-empty") != nullptr; }));
    choose(*tab, 4);
    ASSERT_TRUE(runAdvancing([&] { return tab->rows().size() == 2u; }));
    EXPECT_NE(inboxRow(*tab, "student-extramural-ben"), nullptr);

    // An administrator of the school claims it from the panel.
    ASSERT_TRUE(runAdvancing([&] { return inboxRow(*tab, "student-extramural-aisha") && inboxRow(*tab, "student-extramural-aisha")->hasCase(); }));
    press(*inboxRow(*tab, "student-extramural-aisha"));
    ASSERT_TRUE(runAdvancing([&] { return sheet() && sheet()->claimState(); }));
    EXPECT_EQ(sheet()->claimState(), GradingClaimState::success);
}

TEST_F(FacultyGradingTest, OnANarrowWindowTheQueueOpensFromItsRouteAndThePanelIsABottomSheet) {
    ASSERT_NO_FATAL_FAILURE(signInAsHelen(560));
    auto* router = platform::routerOf(*onScreen("main-page"));
    ASSERT_NE(router, nullptr);
    router->go("/grading");
    ASSERT_TRUE(runAdvancing([&] { return shown<GradingQueuePage>("grading-queue-page") != nullptr; }));
    GradingQueuePage* page = shown<GradingQueuePage>("grading-queue-page");
    ASSERT_TRUE(runAdvancing([&] { return rowOf(*page, "student-crown-sam") && rowOf(*page, "student-crown-sam")->get_sensitive(); }));
    viewtest::screenshotIfAsked(*window, "grading_queue_narrow");
    // The space request pill shows an unexpected status exactly as received.
    SpaceRequestStatusBadge odd("on_hold");
    EXPECT_EQ(odd.get_text(), "on_hold");
    EXPECT_TRUE(odd.get_style_context()->has_class("surface-container-highest"));
    press(*rowOf(*page, "student-crown-sam"));
    ASSERT_TRUE(runAdvancing([&] { return sheet() && sheet()->form(); }));
    viewtest::screenshotIfAsked(*window, "grading_sheet_narrow");
}

}  // namespace
