// The round page in a window on the virtual clock: the grader's progress,
// tiles and submit with its question, the administrator's graders, cases,
// close and exports, the reveal lines, the blind-grading warning, the busy
// flag and the failure states, with what each write makes the page ask again.
#include "tests/app/views/cbde/calibration_pages_fixture.h"

namespace quorvane::calibration_test {
namespace {

TEST(CalibrationRoundTexts, TheCloseQuestionCountsTheGradersStillOpen) {
    const std::string rest = "Grading stops, results open to every participant, and you can record anchors.";
    struct Row {
        int participants, submitted;
        std::string body;
    };
    for (const Row& r : std::vector<Row>{
             {5, 4, "1 grader hasn't submitted; their grades will not be counted. " + rest},
             {5, 2, "3 graders haven't submitted; their grades will not be counted. " + rest},
             {5, 5, rest},
             {2, 3, rest}}) {
        EXPECT_EQ(calibrationCloseBody(r.participants, r.submitted), r.body) << r.participants << "/" << r.submitted;
    }
}

TEST(CalibrationRoundTexts, TheSummaryLineNamesTheRubricTheDueDateAndTheRevealPolicy) {
    CalibrationRoundSummary r;
    r.templateName = "Endo rubric";
    r.templateVersion = 2;
    EXPECT_EQ(calibrationRoundSummaryLine(r), "Endo rubric v2 · results after you submit");
    r.revealPolicy = "after_close";
    r.dueAt = platform::DateTime::utc(2025, 9, 5, 15);
    EXPECT_EQ(calibrationRoundSummaryLine(r), "Endo rubric v2 · due " + calibrationShortDate(r.dueAt) +
                                                  " · results after close");
}

TEST_F(CalibrationPagesTest, TheSubmitButtonWaitsForEveryCase) {
    struct Row {
        int cases;
        std::vector<std::string> saved;
        std::string label;
        bool enabled;
        std::optional<std::string> progress;
    };
    for (const Row& r : std::vector<Row>{
             {0, {}, "Grade all 0 cases to submit", false, std::nullopt},
             {3, {"s1", "s2"}, "Grade all 3 cases to submit", false, "2 of 3 cases graded"},
             {3, {"s1", "s2", "s3"}, "Submit my grades", true, "3 of 3 cases graded"}}) {
        SCOPED_TRACE(r.label);
        detail = roundDetail(r.cases);
        for (const auto& s : r.saved) detail["my_grades"].push_back(Json{{"slot_id", s}, {"response_json", {{"notes", "x"}}}});
        start("/calibration/rounds/r1");
        auto* page = shown<CalibrationRoundPage>();
        ASSERT_TRUE(page && page->shownState() == "round");
        EXPECT_EQ(page->title(), "Fall endo calibration");
        Gtk::Button* submit = page->body()->submitButton();
        ASSERT_NE(submit, nullptr);
        EXPECT_EQ(submit->get_label(), r.label);
        EXPECT_EQ(submit->get_sensitive(), r.enabled);
        Gtk::ProgressBar* bar = page->body()->progressBar();
        EXPECT_EQ(bar != nullptr, r.progress.has_value());
        if (bar && r.progress) {
            EXPECT_NEAR(bar->get_fraction(), static_cast<double>(r.saved.size()) / r.cases, 1e-9);
            EXPECT_EQ(atk_object_get_name(bar->get_accessible()->gobj()), *r.progress);
        }
        window.reset();
        router.reset();
        container.reset();
        settle();
    }
}

TEST_F(CalibrationPagesTest, TilesShowTheSavedStateAndOpenTheCaseWhateverTheRound) {
    detail["my_grades"] = Json::array({Json{{"slot_id", "s1"}, {"locked", true}}, Json{{"slot_id", "s2"}}});
    detail["can_grade"] = false;
    start("/calibration/rounds/r1");
    auto* page = shown<CalibrationRoundPage>();
    ASSERT_TRUE(page && page->shownState() == "round");
    EXPECT_EQ(page->body()->submitButton(), nullptr);
    std::vector<std::string> states;
    for (auto* icon : uitest::descendantsOf<CalibrationGradeStatusIcon>(*page)) states.push_back(icon->label());
    EXPECT_EQ(states, (std::vector<std::string>{"Locked", "Saved", "Not graded"}));
    ASSERT_EQ(page->body()->caseTiles().size(), 3u);
    EXPECT_EQ(page->body()->caseTiles()[2]->get_name(), "calibration-case-tile-s3");
    const int before = backend.asked["GET /calibration_rounds/r1"];
    page->body()->caseTiles()[2]->clicked();
    settle();
    EXPECT_EQ(topPath(), "/calibration/rounds/r1/cases/s3");
    router->pop();
    settle();
    // Back on the round: it is asked again.
    EXPECT_EQ(backend.asked["GET /calibration_rounds/r1"], before + 1);
}

TEST_F(CalibrationPagesTest, SubmittingAsksFirstThenReloadsWhatItMadeStale) {
    for (const char* s : {"s1", "s2", "s3"}) detail["my_grades"].push_back(Json{{"slot_id", s}});
    backend.routes["POST /calibration_rounds/r1/submit"] = [](const platform::RequestOptions&) {
        return Answer{200, Json{{"data", Json{{"submitted_at", "2025-09-04T10:00:00Z"}}}}};
    };
    start("/calibration/rounds/r1");
    auto* page = shown<CalibrationRoundPage>();
    ASSERT_TRUE(page && page->body()->submitButton());
    page->body()->submitButton()->clicked();
    settle();
    ASSERT_TRUE(shows("Submit your grades?"));
    EXPECT_TRUE(shows("You won't be able to change them afterwards. Your grades are only compared anonymously with "
                      "the other graders."));
    buttonLabelled("Cancel")->clicked();
    settle();
    EXPECT_EQ(backend.asked["POST /calibration_rounds/r1/submit"], 0);

    const int round = backend.asked["GET /calibration_rounds/r1"];
    const int mine = backend.asked["GET /calibration_rounds"];
    page->body()->submitButton()->clicked();
    settle();
    buttonLabelled("Submit")->clicked();
    settle();
    EXPECT_EQ(backend.asked["POST /calibration_rounds/r1/submit"], 1);
    EXPECT_EQ(snacks->currentMessage(), "Grades submitted.");
    EXPECT_EQ(backend.asked["GET /calibration_rounds/r1"], round + 1);
    // The member's list lives on the page beneath.
    EXPECT_EQ(backend.asked["GET /calibration_rounds"], mine + 1);
    EXPECT_FALSE(page->body()->busy());
}

TEST_F(CalibrationPagesTest, ARefusedSubmitSaysWhyAndReloadsNothing) {
    for (const char* s : {"s1", "s2", "s3"}) detail["my_grades"].push_back(Json{{"slot_id", s}});
    backend.routes["POST /calibration_rounds/r1/submit"] = [](const platform::RequestOptions&) {
        return Answer{409, Json{{"error", "Grade every case before submitting."}, {"code", "failed_precondition:incomplete"}}};
    };
    start("/calibration/rounds/r1");
    auto* page = shown<CalibrationRoundPage>();
    ASSERT_TRUE(page && page->body()->submitButton());
    const int round = backend.asked["GET /calibration_rounds/r1"];
    page->body()->submitButton()->clicked();
    settle();
    buttonLabelled("Submit")->clicked();
    settle();
    EXPECT_EQ(snacks->currentMessage(), "Grade every case before submitting.");
    EXPECT_EQ(backend.asked["GET /calibration_rounds/r1"], round);
    EXPECT_TRUE(page->body()->submitButton()->get_sensitive());
}

TEST_F(CalibrationPagesTest, WhatTheGraderIsToldAfterSubmittingFollowsTheRevealPolicy) {
    detail["my_submitted_at"] = "2025-09-04T10:00:00Z";
    detail["report_access"] = Json{{"allowed", false}, {"reason", "after_close"}};
    start("/calibration/rounds/r1");
    auto* page = shown<CalibrationRoundPage>();
    ASSERT_TRUE(page && page->shownState() == "round");
    EXPECT_TRUE(shows("Group results open when the round is closed."));
    EXPECT_TRUE(shows("Submitted " + calibrationShortDate(platform::DateTime::utc(2025, 9, 4, 10)) +
                      ". Your grades are locked."));
    EXPECT_EQ(page->body()->groupResultsButton(), nullptr);
    EXPECT_EQ(page->body()->progressBar(), nullptr);

    detail["report_access"] = Json{{"allowed", true}};
    platform::invalidate(*container, calibrationRoundProvider("r1"));
    settle();
    EXPECT_FALSE(shows("Group results open when the round is closed."));
    ASSERT_NE(page->body()->groupResultsButton(), nullptr);
    page->body()->groupResultsButton()->clicked();
    settle();
    EXPECT_EQ(topPath(), "/calibration/rounds/r1/report");
}

TEST_F(CalibrationPagesTest, TheAdministratorSeesTheGradersTheCasesAndTheBlindGradingWarning) {
    detail["role"] = "admin";
    detail["report_access"] = Json{{"allowed", true}};
    detail["participants"] = Json::array({Json{{"name", "Dana Reyes"}, {"graded", 2}},
                                          Json{{"graded", 3}, {"submitted_at", "2025-09-03T10:00:00Z"}}});
    start("/calibration/rounds/r1");
    auto* page = shown<CalibrationRoundPage>();
    ASSERT_TRUE(page && page->shownState() == "round");
    EXPECT_TRUE(shows("Your grading"));
    EXPECT_TRUE(shows("Graders"));
    EXPECT_TRUE(shows("2 of 3 cases saved"));
    EXPECT_TRUE(shows("Unknown"));
    EXPECT_TRUE(shows("Case A: Molar endo"));
    EXPECT_TRUE(shows("Case B"));
    EXPECT_TRUE(shows("Endo II · " + calibrationShortDate(platform::DateTime::utc(2025, 9, 2, 12))));
    EXPECT_TRUE(shows("Exports contain no student information and are logged."));
    // An administrator's report button is their own, never the grader's.
    EXPECT_EQ(page->body()->groupResultsButton(), nullptr);
    ASSERT_NE(page->body()->adminReportButton(), nullptr);
    EXPECT_TRUE(shows("Live report"));
    const std::string warning =
        "You are also grading this round: submit your own grades before opening the live report, or your grading is "
        "no longer blind.";
    EXPECT_EQ(page->body()->warningText(), warning);

    struct Row {
        const char* name;
        std::function<void()> change;
        bool warned;
    };
    for (const Row& r : std::vector<Row>{
             {"submitted", [&] { detail["my_submitted_at"] = "2025-09-04T10:00:00Z"; }, false},
             {"not grading", [&] { detail.erase("my_submitted_at"); detail["is_participant"] = false; }, false},
             {"closed", [&] { detail["is_participant"] = true; detail["round"]["status"] = "closed"; }, false},
             {"open again", [&] { detail["round"]["status"] = "review"; }, true}}) {
        SCOPED_TRACE(r.name);
        r.change();
        platform::invalidate(*container, calibrationRoundProvider("r1"));
        settle();
        EXPECT_EQ(page->body()->warningText().has_value(), r.warned);
    }
    // An unknown status is open: Close round is offered.
    EXPECT_NE(page->body()->closeButton(), nullptr);
    detail["round"]["status"] = "closed";
    platform::invalidate(*container, calibrationRoundProvider("r1"));
    settle();
    EXPECT_EQ(page->body()->closeButton(), nullptr);
    EXPECT_TRUE(shows("Report and anchors"));
    EXPECT_TRUE(shows("Closed"));
}

TEST_F(CalibrationPagesTest, ClosingAsksWithTheOpenGradersAndReloads) {
    detail["role"] = "admin";
    detail["is_participant"] = false;
    backend.routes["POST /calibration_rounds/r1/close"] = [](const platform::RequestOptions&) {
        return Answer{200, Json{{"data", Json::object()}}};
    };
    struct Row {
        int submitted;
        std::string starts;
    };
    for (const Row& r : std::vector<Row>{{4, "1 grader hasn't submitted;"}, {2, "3 graders haven't submitted;"},
                                         {5, "Grading stops, results open"}}) {
        SCOPED_TRACE(r.starts);
        detail["progress"] = Json{{"participants", 5}, {"submitted", r.submitted}};
        start("/calibration/rounds/r1");
        auto* page = shown<CalibrationRoundPage>();
        ASSERT_TRUE(page && page->body()->closeButton());
        const int round = backend.asked["GET /calibration_rounds/r1"];
        const int closes = backend.asked["POST /calibration_rounds/r1/close"];
        page->body()->closeButton()->clicked();
        settle();
        ASSERT_TRUE(shows("Close this round?"));
        EXPECT_TRUE(shows(calibrationCloseBody(5, r.submitted)));
        EXPECT_EQ(calibrationCloseBody(5, r.submitted).rfind(r.starts, 0), 0u);
        buttonLabelled("Close round")->clicked();
        settle();
        EXPECT_EQ(backend.asked["POST /calibration_rounds/r1/close"], closes + 1);
        EXPECT_EQ(snacks->currentMessage(), "Round closed.");
        EXPECT_EQ(backend.asked["GET /calibration_rounds/r1"], round + 1);
        window.reset();
        router.reset();
        container.reset();
        settle();
    }
}

TEST_F(CalibrationPagesTest, AnExportIsHandedToTheSaverAndBusyDisablesOnlyItsFourControls) {
    detail["role"] = "admin";
    for (const char* s : {"s1", "s2", "s3"}) detail["my_grades"].push_back(Json{{"slot_id", s}});
    backend.routes["GET /calibration_rounds/r1/export"] = [](const platform::RequestOptions&) {
        Answer a;
        a.bytes = std::vector<std::uint8_t>{'s', 'l', 'o', 't', '\n'};
        a.headers["x-export-filename"] = "fall-endo.csv";
        return a;
    };
    backend.held = "GET /calibration_rounds/r1/export";
    start("/calibration/rounds/r1");
    auto* page = shown<CalibrationRoundPage>();
    ASSERT_TRUE(page && page->body()->exportCsvButton());
    CalibrationRoundBody* body = page->body();
    ASSERT_TRUE(body->submitButton()->get_sensitive());
    body->exportCsvButton()->clicked();
    settle();
    EXPECT_TRUE(body->busy());
    for (Gtk::Button* b : {body->submitButton(), body->closeButton(), body->exportCsvButton(), body->exportPdfButton()})
        EXPECT_FALSE(b->get_sensitive()) << b->get_name();
    EXPECT_TRUE(body->adminReportButton()->get_sensitive());
    // A reload keeps the flag.
    platform::invalidate(*container, calibrationRoundProvider("r1"));
    settle();
    EXPECT_TRUE(page->body()->busy());
    EXPECT_FALSE(page->body()->exportPdfButton()->get_sensitive());
    backend.releaseAll();
    settle();
    ASSERT_EQ(saver->saved.size(), 1u);
    const SavedExport& file = saver->saved.front();
    EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.end()), "slot\n");
    EXPECT_EQ(file.fileName, "fall-endo.csv");
    EXPECT_EQ(file.mimeType, "text/csv");
    EXPECT_EQ(file.subject, std::string("Faculty calibration evidence"));
    ASSERT_TRUE(file.origin.has_value());
    EXPECT_GT(file.origin->width, 0);
    EXPECT_EQ(backend.bodies.count("GET /calibration_rounds/r1/export"), 0u);
    EXPECT_FALSE(page->body()->busy());
    EXPECT_TRUE(page->body()->exportCsvButton()->get_sensitive());
    EXPECT_EQ(snacks->currentMessage(), "");

    backend.held.clear();
    page->body()->exportPdfButton()->clicked();
    settle();
    ASSERT_EQ(saver->saved.size(), 2u);
    EXPECT_EQ(saver->saved.back().mimeType, "application/pdf");
}

TEST_F(CalibrationPagesTest, ARoundThatCannotBeLoadedSaysWhyWithRetry) {
    backend.routes.erase("GET /calibration_rounds/r1");
    start("/calibration/rounds/r1");
    auto* page = shown<CalibrationRoundPage>();
    ASSERT_TRUE(page && page->shownState() == "error");
    EXPECT_EQ(page->messageText(), "This round is not available to you.");
    EXPECT_EQ(page->title(), "Calibration round");
    backend.routes["GET /calibration_rounds/r1"] = [this](const platform::RequestOptions&) {
        return Answer{200, Json{{"data", detail}}};
    };
    Gtk::Button* retry = buttonLabelled("Retry");
    ASSERT_NE(retry, nullptr);
    retry->clicked();
    settle();
    EXPECT_EQ(page->shownState(), "round");
    EXPECT_EQ(page->title(), "Fall endo calibration");
}

TEST_F(CalibrationPagesTest, EveryControlOfTheRoundIsReachedByTabAndNamed) {
    detail["role"] = "admin";
    start("/calibration/rounds/r1");
    auto* page = shown<CalibrationRoundPage>();
    ASSERT_TRUE(page && page->shownState() == "round");
    for (auto* b : uitest::descendantsOf<Gtk::Button>(*page)) {
        if (!b->get_mapped()) continue;
        EXPECT_TRUE(b->get_can_focus()) << b->get_name();
        const char* name = atk_object_get_name(b->get_accessible()->gobj());
        EXPECT_TRUE(name && *name) << b->get_name();
    }
    viewtest::screenshotIfAsked(*window, "calibration-round-admin");
}

}  // namespace
}  // namespace quorvane::calibration_test

namespace quorvane::calibration_test {
namespace {

// For a person to look at: each page at the desktop size and at the
// window's minimum, in the app's theme.
TEST_F(CalibrationPagesTest, ThePagesAtTheDesktopSizeAndTheWindowsMinimum) {
    detail["role"] = "admin";
    detail["my_grades"] = Json::array({Json{{"slot_id", "s1"}}});
    detail["participants"] = Json::array({Json{{"name", "Dana Reyes"}, {"graded", 1}},
                                          Json{{"name", "Sam Okafor"}, {"graded", 3}, {"submitted_at", "2025-09-03T10:00:00Z"}}});
    rounds = Json::array({summary("r1", "open", false, 1), summary("r2", "closed", false)});
    rounds[0]["school_name"] = "Lakeside Dental School";
    photos = Json{{"photos", Json::array({Json{{"url", "https://storage.example/a.jpg"}, {"tooth_number", "14"}},
                                          Json{{"url", "https://storage.example/b.jpg"}}})},
                  {"withheld", true},
                  {"withheld_count", 1},
                  {"reason", "no_photo_access"}};
    for (auto [w, h] : std::vector<std::pair<int, int>>{{1440, 900}, {900, 600}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        for (const auto& [location, name] : std::vector<std::pair<std::string, std::string>>{
                 {"/calibration", "calibration-my-rounds"},
                 {"/calibration/rounds/r1", "calibration-round"},
                 {"/calibration/rounds/r1/cases/s1", "calibration-grade"}}) {
            start(location, w, h);
            window->resize(w, h);
            settle();
            viewtest::shotLightAndDark(*window, fx.loop, name + "-" + size);
            EXPECT_NE(window->get_allocated_width(), 0);
            window.reset();
            router.reset();
            container.reset();
            settle();
        }
    }
}

}  // namespace
}  // namespace quorvane::calibration_test
