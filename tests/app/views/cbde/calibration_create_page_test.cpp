// Starting a round: the form's rules in their order, the case cap, the body
// the backend receives, the due day at the end of the local day, landing on
// the new round in the form's place, and a refusal that keeps every entry.
#include <cstdlib>
#include <ctime>

#include "app/repositories/calibration/calibration_api.h"
#include "app/widgets/quorvane/m_text_field.h"
#include "tests/app/views/cbde/calibration_pages_fixture.h"

namespace quorvane::calibration_test {
namespace {

using platform::CivilDate;

TEST(CalibrationCreateTexts, TheRubricEntryNamesItsVersionAndTheDefault) {
    EXPECT_EQ(calibrationRubricText({"t1", "Endo rubric", 2, false}), "Endo rubric (v2)");
    EXPECT_EQ(calibrationRubricText({"t2", "Operative", 3, true}), "Operative (v3, Quorvane default)");
}

TEST(CalibrationCreateTexts, TheFirstBrokenRuleIsTheOneTold) {
    auto form = [](std::string name, bool rubric, int cases, int graders) {
        CalibrationCreateForm f;
        f.name = std::move(name);
        if (rubric) f.rubricId = "t1";
        for (int i = 0; i < cases; ++i) f.cases.add("c" + std::to_string(i));
        for (int i = 0; i < graders; ++i) f.graders.add("g" + std::to_string(i));
        return f;
    };
    struct Row {
        CalibrationCreateForm form;
        std::optional<std::string> problem;
    };
    for (const Row& r : std::vector<Row>{
             {form("", false, 0, 0), "Name the round."},
             {form("   ", true, 3, 2), "Name the round."},
             {form("Fall", false, 0, 0), "Choose a rubric."},
             {form("Fall", true, 2, 0), "Choose 3 to 10 cases."},
             {form("Fall", true, 11, 2), "Choose 3 to 10 cases."},
             {form("Fall", true, 3, 1), "Invite at least two graders."},
             {form("Fall", true, 3, 2), std::nullopt},
             {form("Fall", true, 10, 9), std::nullopt}}) {
        EXPECT_EQ(r.form.problem(), r.problem) << r.form.name << " " << r.form.cases.size();
    }
}

TEST(CalibrationCreateTexts, ChosenIdsKeepTheOrderOfTicking) {
    CalibrationChosenIds ids;
    ids.add("b");
    ids.add("a");
    ids.add("c");
    ids.add("a");
    EXPECT_EQ(ids.ids(), (std::vector<std::string>{"b", "a", "c"}));
    ids.remove("b");
    ids.add("b");
    EXPECT_EQ(ids.ids(), (std::vector<std::string>{"a", "c", "b"}));
}

TEST(CalibrationCreateTexts, TheDuePickerRunsAYearAheadAndOpensTwoWeeksOut) {
    const CivilDate today(2025, 12, 20);
    auto fresh = calibrationDuePickerOptions(today, std::nullopt);
    EXPECT_EQ(fresh.firstDate, today);
    EXPECT_EQ(fresh.lastDate, CivilDate(2026, 12, 20));
    EXPECT_EQ(fresh.initialDate, CivilDate(2026, 1, 3));
    auto again = calibrationDuePickerOptions(today, calibrationDueAt(CivilDate(2026, 2, 1)));
    EXPECT_EQ(again.initialDate, CivilDate(2026, 2, 1));
}

class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone) {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZoneScope() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

TEST(CalibrationCreateTexts, TheDueDayEndsAt2359LocalAndTravelsAsUtc) {
    struct Row {
        const char* zone;
        std::string sent;
    };
    for (const Row& r : std::vector<Row>{{"America/Detroit", "2025-10-02T03:59:00.000Z"},
                                         {"Asia/Tokyo", "2025-10-01T14:59:00.000Z"}}) {
        TimeZoneScope zone(r.zone);
        const auto due = calibrationDueAt(CivilDate(2025, 10, 1));
        EXPECT_EQ(due.hour(), 23) << r.zone;
        EXPECT_EQ(due.minute(), 59) << r.zone;
        EXPECT_EQ(calibrationTimeText(due), r.sent) << r.zone;
    }
}

class CalibrationCreatePageTest : public CalibrationPagesTest {
protected:
    void SetUp() override {
        CalibrationPagesTest::SetUp();
        Json cases = Json::array();
        for (int i = 1; i <= 12; ++i)
            cases.push_back(Json{{"submission_id", "sub" + std::to_string(i)},
                                 {"title", "Case title " + std::to_string(i)},
                                 {"course_name", "Endo II"},
                                 {"submitted_at", "2025-09-05T15:00:00Z"},
                                 {"procedure_category_ids", Json::array()}});
        cases[1].erase("course_name");
        cases[2].erase("course_name");
        cases[2].erase("submitted_at");
        candidates = Json{{"rubrics", Json::array({Json{{"id", "t1"}, {"name", "Endo rubric"}, {"version", 2}},
                                                   Json{{"id", "t2"},
                                                        {"name", "Operative"},
                                                        {"version", 3},
                                                        {"is_default", true}}})},
                          {"cases", cases},
                          {"faculty", Json::array({Json{{"id", "f1"}, {"name", "Helen Brooks"}},
                                                   Json{{"id", "f2"}, {"name", "Sam Okafor"}},
                                                   Json{{"id", "f3"}, {"name", "Dana Reyes"}}})}};
        backend.routes["GET /spaces/school-1/calibration/candidates"] = [this](const platform::RequestOptions&) {
            if (candidatesFail) return Answer{503, Json{{"error", "The school's cases are not reachable now."}}};
            return Answer{200, Json{{"data", candidates}}};
        };
        backend.routes["POST /spaces/school-1/calibration/rounds"] = [this](const platform::RequestOptions&) {
            if (refuse) return Answer{422, Json{{"error", "Those cases are not submitted cases of this school."}}};
            return Answer{200, Json{{"data", Json{{"id", "r1"}}}}};
        };
    }
    CreateCalibrationRoundPage* open() {
        start("/calibration");
        router->push("/calibration/schools/school-1/new").ignore();
        settle();
        return shown<CreateCalibrationRoundPage>();
    }
    void tick(CreateCalibrationRoundPage* page, const std::string& caseId) {
        ASSERT_NE(page->caseBox(caseId), nullptr) << caseId;
        page->caseBox(caseId)->clicked();
        settle(1);
    }
    void fillValid(CreateCalibrationRoundPage* page) {
        page->nameField()->entry().set_text("  Fall endo calibration  ");
        page->rubricBox()->set_active_id("t2");
        for (const char* c : {"sub3", "sub1", "sub2"}) tick(page, c);
        page->graderBox("f2")->clicked();
        page->graderBox("f1")->clicked();
        settle();
    }
    std::string press(CreateCalibrationRoundPage* page) {
        snacks->clearSnackbars();
        page->submitButton()->clicked();
        settle();
        return snacks->currentMessage();
    }

    Json candidates;
    bool candidatesFail = false;
    bool refuse = false;
};

TEST_F(CalibrationCreatePageTest, EachRuleIsToldInOrderAndNothingIsSentUntilAllHold) {
    auto* page = open();
    ASSERT_TRUE(page && page->shownState() == "form");
    EXPECT_EQ(page->title(), "New calibration round");
    EXPECT_EQ(press(page), "Name the round.");
    page->nameField()->entry().set_text("   ");
    EXPECT_EQ(press(page), "Name the round.");
    page->nameField()->entry().set_text("Fall");
    EXPECT_EQ(press(page), "Choose a rubric.");
    page->rubricBox()->set_active_id("t1");
    tick(page, "sub1");
    tick(page, "sub2");
    EXPECT_EQ(press(page), "Choose 3 to 10 cases.");
    tick(page, "sub3");
    page->graderBox("f1")->clicked();
    EXPECT_EQ(press(page), "Invite at least two graders.");
    EXPECT_EQ(backend.asked["POST /spaces/school-1/calibration/rounds"], 0);
}

TEST_F(CalibrationCreatePageTest, TheEleventhCaseIsIgnoredAndClearingOneFreesItsPlace) {
    auto* page = open();
    ASSERT_TRUE(page && page->shownState() == "form");
    EXPECT_EQ(page->casesHeading()->get_text(), "Cases (0 of 3-10)");
    for (int i = 1; i <= 10; ++i) tick(page, "sub" + std::to_string(i));
    EXPECT_EQ(page->casesHeading()->get_text(), "Cases (10 of 3-10)");
    tick(page, "sub11");
    EXPECT_FALSE(page->caseBox("sub11")->get_active());
    EXPECT_EQ(page->casesHeading()->get_text(), "Cases (10 of 3-10)");
    tick(page, "sub4");
    tick(page, "sub11");
    EXPECT_TRUE(page->caseBox("sub11")->get_active());
    EXPECT_EQ(page->casesHeading()->get_text(), "Cases (10 of 3-10)");
    EXPECT_EQ(page->form().cases.ids().back(), "sub11");
    page->graderBox("f3")->clicked();
    EXPECT_EQ(page->gradersHeading()->get_text(), "Graders (1)");
}

TEST_F(CalibrationCreatePageTest, TheRowsShowTheRubricsAndWhatIsKnownOfEachCase) {
    auto* page = open();
    ASSERT_TRUE(page && page->shownState() == "form");
    page->rubricBox()->set_active_id("t2");
    EXPECT_EQ(page->rubricBox()->get_active_text(), "Operative (v3, Quorvane default)");
    page->rubricBox()->set_active_id("t1");
    EXPECT_EQ(page->rubricBox()->get_active_text(), "Endo rubric (v2)");
    std::vector<std::string> sources;
    for (auto* w : viewtest::findAll(page, "calibration-case-source"))
        if (auto* l = dynamic_cast<Gtk::Label*>(w)) sources.push_back(l->get_text());
    ASSERT_GE(sources.size(), 3u);
    const std::string day = calibrationShortDate(platform::DateTime::parse("2025-09-05T15:00:00Z"));
    EXPECT_EQ(sources[0], "Endo II · " + day);
    EXPECT_EQ(sources[1], day);
    EXPECT_EQ(sources[2], "");
}

TEST_F(CalibrationCreatePageTest, NoRubricsAndNoCasesSayWhy) {
    candidates["rubrics"] = Json::array();
    candidates["cases"] = Json::array();
    auto* page = open();
    ASSERT_TRUE(page && page->shownState() == "form");
    EXPECT_EQ(page->rubricBox(), nullptr);
    EXPECT_TRUE(shows("No faculty rubrics available."));
    EXPECT_TRUE(shows("No submitted cases in this school yet."));
}

TEST_F(CalibrationCreatePageTest, TheBodyCarriesTheChoicesAndTheRoundTakesThePagesPlace) {
    auto* page = open();
    ASSERT_TRUE(page && page->shownState() == "form");
    fillValid(page);
    page->hideResultsSwitch()->set_active(true);
    page->showCaseTextSwitch()->set_active(true);
    EXPECT_EQ(page->dueText()->get_text(), "No due date");
    EXPECT_EQ(page->dueButton()->get_label(), "Set");
    page->dueButton()->clicked();
    settle();
    auto confirm = viewtest::findAll(window.get(), "picker-confirm");
    ASSERT_FALSE(confirm.empty());
    dynamic_cast<Gtk::Button*>(confirm.back())->clicked();
    settle();
    // Fourteen days after the clock's day, at the end of that day.
    const auto due = calibrationDueAt(CivilDate(2025, 9, 15));
    EXPECT_EQ(page->dueText()->get_text(), "Due " + calibrationShortDate(due));
    EXPECT_EQ(page->dueButton()->get_label(), "Change");

    EXPECT_EQ(press(page), "Round created. Graders have been notified.");
    ASSERT_EQ(backend.bodies["POST /spaces/school-1/calibration/rounds"].size(), 1u);
    const Json body = backend.bodies["POST /spaces/school-1/calibration/rounds"][0];
    EXPECT_EQ(body["name"], "Fall endo calibration");
    EXPECT_EQ(body["template_id"], "t2");
    EXPECT_EQ(body["submission_ids"], Json::array({"sub3", "sub1", "sub2"}));
    EXPECT_EQ(body["participant_ids"], Json::array({"f2", "f1"}));
    EXPECT_EQ(body["reveal_policy"], "after_close");
    EXPECT_EQ(body["show_case_text"], true);
    EXPECT_EQ(body["due_at"], calibrationTimeText(due));

    EXPECT_EQ(topPath(), "/calibration/rounds/r1");
    router->pop();
    settle();
    // The form was replaced: back goes to the page beneath it.
    EXPECT_EQ(topPath(), "/calibration");
    EXPECT_EQ(shown<CreateCalibrationRoundPage>(), nullptr);
}

TEST_F(CalibrationCreatePageTest, WithTheOptionsOffTheRoundShowsResultsAfterSubmitting) {
    auto* page = open();
    ASSERT_TRUE(page && page->shownState() == "form");
    fillValid(page);
    const int mine = backend.asked["GET /calibration_rounds"];
    press(page);
    const Json body = backend.bodies["POST /spaces/school-1/calibration/rounds"].at(0);
    EXPECT_EQ(body["reveal_policy"], "after_submit");
    EXPECT_EQ(body["show_case_text"], false);
    EXPECT_FALSE(body.contains("due_at"));
    // The member's own list is asked again for the new round.
    EXPECT_GT(backend.asked["GET /calibration_rounds"], mine);
}

TEST_F(CalibrationCreatePageTest, ARefusalKeepsEveryEntryAndCanBeSentAgain) {
    refuse = true;
    auto* page = open();
    ASSERT_TRUE(page && page->shownState() == "form");
    fillValid(page);
    EXPECT_EQ(press(page), "Those cases are not submitted cases of this school.");
    EXPECT_EQ(shown<CreateCalibrationRoundPage>(), page);
    EXPECT_FALSE(page->busy());
    EXPECT_TRUE(page->submitButton()->get_sensitive());
    EXPECT_EQ(page->nameField()->text(), "  Fall endo calibration  ");
    EXPECT_EQ(page->rubricBox()->get_active_id(), "t2");
    EXPECT_TRUE(page->caseBox("sub3")->get_active());
    EXPECT_EQ(page->form().cases.ids(), (std::vector<std::string>{"sub3", "sub1", "sub2"}));
    EXPECT_EQ(page->form().graders.ids(), (std::vector<std::string>{"f2", "f1"}));
    refuse = false;
    press(page);
    EXPECT_EQ(backend.asked["POST /spaces/school-1/calibration/rounds"], 2);
    EXPECT_EQ(topPath(), "/calibration/rounds/r1");
}

TEST_F(CalibrationCreatePageTest, WhileTheCreateRunsTheButtonIsBusy) {
    backend.held = "POST /spaces/school-1/calibration/rounds";
    auto* page = open();
    ASSERT_TRUE(page && page->shownState() == "form");
    fillValid(page);
    page->submitButton()->clicked();
    settle();
    EXPECT_TRUE(page->busy());
    EXPECT_FALSE(page->submitButton()->get_sensitive());
    page->create().ignore();
    settle();
    backend.releaseAll();
    settle();
    EXPECT_EQ(backend.asked["POST /spaces/school-1/calibration/rounds"], 1);
    EXPECT_EQ(topPath(), "/calibration/rounds/r1");
}

TEST_F(CalibrationCreatePageTest, CandidatesThatFailShowRetryAndTheButtonStillValidates) {
    candidatesFail = true;
    auto* page = open();
    ASSERT_TRUE(page && page->shownState() == "error");
    EXPECT_EQ(page->messageText(), "The school's cases are not reachable now.");
    EXPECT_EQ(press(page), "Name the round.");
    candidatesFail = false;
    auto* retry = buttonLabelled("Retry");
    ASSERT_NE(retry, nullptr);
    retry->clicked();
    settle();
    EXPECT_EQ(page->shownState(), "form");
}

TEST_F(CalibrationCreatePageTest, EveryControlIsReachedByTabAndNamed) {
    auto* page = open();
    ASSERT_TRUE(page && page->shownState() == "form");
    std::vector<Gtk::Widget*> controls{page->submitButton(), &page->nameField()->entry(), page->rubricBox(),
                                       page->caseBox("sub1"), page->graderBox("f1"), page->dueButton(),
                                       page->hideResultsSwitch(), page->showCaseTextSwitch()};
    for (Gtk::Widget* w : controls) {
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->get_can_focus() || dynamic_cast<Gtk::ComboBox*>(w)) << w->get_name();
        const char* name = atk_object_get_name(w->get_accessible()->gobj());
        EXPECT_TRUE(name && *name) << w->get_name();
    }
    EXPECT_EQ(std::string(atk_object_get_name(page->caseBox("sub1")->get_accessible()->gobj())), "Case title 1");
    EXPECT_EQ(std::string(atk_object_get_name(page->dueButton()->get_accessible()->gobj())), "Set due date");
}

}  // namespace
}  // namespace quorvane::calibration_test

namespace quorvane::calibration_test {
namespace {

// For a person to look at: the form at the desktop size and the window's minimum.
TEST_F(CalibrationCreatePageTest, TheFormAtTheDesktopSizeAndTheWindowsMinimum) {
    for (auto [w, h] : std::vector<std::pair<int, int>>{{1440, 900}, {900, 600}}) {
        start("/calibration", w, h);
        router->push("/calibration/schools/school-1/new").ignore();
        settle();
        auto* page = shown<CreateCalibrationRoundPage>();
        ASSERT_NE(page, nullptr);
        fillValid(page);
        window->resize(w, h);
        settle();
        viewtest::shotLightAndDark(*window, fx.loop, "calibration-create-" + std::to_string(w) + "x" + std::to_string(h));
        EXPECT_NE(window->get_allocated_width(), 0);
        window.reset();
        router.reset();
        container.reset();
        settle();
    }
}

}  // namespace
}  // namespace quorvane::calibration_test
