// A round's agreement report: its texts in singular and plural, the signed
// differences and the method note, what a participant and the round's
// administrator each see, the item cards' open state across a reload, the
// anchor offers per item type, and recording an anchor through the sheet.
#include <gtkmm/textview.h>

#include "tests/app/views/cbde/calibration_pages_fixture.h"

namespace quorvane::calibration_test {
namespace {

TEST(CalibrationReportTexts, SummaryAndFlaggedLinesInSingularAndPlural) {
    EXPECT_EQ(calibrationReportSummaryLine(4, 2), "4 graders submitted · 2 flagged");
    EXPECT_EQ(calibrationReportSummaryLine(1, 0), "1 grader submitted · 0 flagged");
    EXPECT_EQ(calibrationReportSummaryLine(0, 0), "0 graders submitted · 0 flagged");
    EXPECT_EQ(calibrationFlaggedLine(0), "");
    EXPECT_EQ(calibrationFlaggedLine(1), "1 item below the agreement threshold: discuss these first.");
    EXPECT_EQ(calibrationFlaggedLine(3), "3 items below the agreement threshold: discuss these first.");
}

TEST(CalibrationReportTexts, SignedDifferencesAndLeans) {
    EXPECT_EQ(calibrationSigned(0.0), "+0.00");
    EXPECT_EQ(calibrationSigned(-0.0), "+0.00");
    EXPECT_EQ(calibrationSigned(-0.25), "-0.25");
    EXPECT_EQ(calibrationSigned(0.456), "+0.46");
    EXPECT_EQ(calibrationSigned(std::nullopt), "n/a");
    EXPECT_EQ(calibrationLeanText("lenient"), "More lenient than the group");
    EXPECT_EQ(calibrationLeanText("strict"), "Stricter than the group");
    EXPECT_EQ(calibrationLeanText("aligned"), "In line with the group");
    EXPECT_EQ(calibrationLeanText("sideways"), "Not enough data yet");
    EXPECT_EQ(calibrationLeanText(std::nullopt), "Not enough data yet");
}

TEST(CalibrationReportTexts, ThresholdsReadBackInTheirShortestForm) {
    EXPECT_EQ(calibrationThresholdText(0.667), "0.667");
    EXPECT_EQ(calibrationThresholdText(0.6), "0.6");
    EXPECT_EQ(calibrationThresholdText(1), "1.0");
    EXPECT_EQ(calibrationThresholdText(0.1 + 0.2), "0.30000000000000004");
    // Absent from the answer, the defaults.
    const auto report = CalibrationReport::fromJson(Json{{"items", Json::array()}});
    EXPECT_EQ(calibrationMethodNote(report.alphaThreshold, report.kappaThreshold),
              "Method: Fleiss' kappa for yes/no and choice items, Krippendorff's alpha (ordinal) for rating scales. "
              "Items are flagged below 0.667 (alpha) or 0.6 (kappa). Only submitted grades are counted.");
    EXPECT_NE(calibrationMethodNote(1, 0.5).find("below 1.0 (alpha) or 0.5 (kappa)"), std::string::npos);
}

TEST(CalibrationReportTexts, CentersAndDistributions) {
    CalibrationItemStats likert;
    likert.type = "likert5";
    CalibrationItemStats number;
    number.type = "number";
    CalibrationItemStats select;
    select.type = "select";
    EXPECT_EQ(calibrationCenterLine(likert, Json(3)), "Median: 3");
    EXPECT_EQ(calibrationCenterLine(number, Json(2.0)), "Median: 2");
    EXPECT_EQ(calibrationCenterLine(select, Json("Good")), "Most common: Good");
    EXPECT_EQ(calibrationDistributionText({}), "No ratings");
    EXPECT_EQ(calibrationDistributionText({{Json(true), 3}, {Json(false), 1}}), "Yes ×3   No ×1");
}

TEST(CalibrationReportTexts, TheValuesOfferedForAnAnchorFollowTheItemsType) {
    auto item = [](std::string type, std::vector<Json> seen) {
        CalibrationItemStats s;
        s.key = "finish";
        s.type = std::move(type);
        CalibrationItemCase c;
        for (auto& v : seen) c.distribution.push_back({v, 1});
        s.cases.push_back(c);
        return s;
    };
    EXPECT_EQ(calibrationAnchorOptions(item("likert5", {}), nullptr), (std::vector<Json>{1, 2, 3, 4, 5}));
    EXPECT_EQ(calibrationAnchorOptions(item("boolean", {}), nullptr), (std::vector<Json>{true, false}));
    EXPECT_TRUE(calibrationAnchorOptions(item("number", {Json(3)}), nullptr).empty());
    EXPECT_TRUE(calibrationAnchorOptions(item("text", {Json("a")}), nullptr).empty());
    // Without the round's form, the values graders gave, first seen first.
    EXPECT_EQ(calibrationAnchorOptions(item("select", {Json("b"), Json(), Json("a"), Json("b")}), nullptr),
              (std::vector<Json>{"b", "a"}));
    CalibrationRoundDetail round;
    round.schemaJson = Json{{"fields", Json::array({Json{{"key", "other"}, {"options", Json::array({"x"})}},
                                                     Json{{"key", "finish"}, {"options", Json::array({"Poor", 2})}}})}};
    EXPECT_EQ(calibrationAnchorOptions(item("select", {Json("b")}), &round), (std::vector<Json>{"Poor", "2"}));
    round.schemaJson = Json{{"fields", Json::array({Json{{"key", "finish"}}})}};
    EXPECT_EQ(calibrationAnchorOptions(item("select", {Json("b")}), &round), (std::vector<Json>{"b"}));
}

TEST(CalibrationReportWidgets, TheFlagBadgeAndTheTrendTable) {
    uitest::ensureGtk();
    CalibrationFlagBadge badge;
    EXPECT_EQ(badge.text(), "Low agreement");
    EXPECT_EQ(std::string(atk_object_get_name(badge.get_accessible()->gobj())), "Low agreement");
    CalibrationTrendPoint a;
    a.name = "Summer";
    a.closedAt = platform::DateTime::parse("2025-07-01T12:00:00Z");
    a.meanPctExact = 0.8;
    a.meanAlpha = 0.4567;
    a.flaggedCount = 2;
    CalibrationTrendPoint b;
    b.name = "Autumn";
    CalibrationTrendTable table({a, b});
    const auto cells = table.cells();
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0], (std::vector<std::string>{"Closed", "Round", "Exact", "Alpha", "Kappa", "Flagged"}));
    EXPECT_EQ(cells[1], (std::vector<std::string>{calibrationShortDate(a.closedAt), "Summer", "80%", "0.46", "n/a", "2"}));
    EXPECT_EQ(cells[2], (std::vector<std::string>{"", "Autumn", "n/a", "n/a", "n/a", "0"}));
    auto* numeric = dynamic_cast<Gtk::Label*>(table.grid().get_child_at(3, 1));
    ASSERT_NE(numeric, nullptr);
    EXPECT_EQ(numeric->get_halign(), Gtk::ALIGN_END);
}

Json reportJson(bool admin) {
    Json likertCases = Json::array(
        {Json{{"slot_id", "s1"},
              {"label", "Case A"},
              {"distribution", Json::array({Json{{"value", 3}, {"count", 2}}, Json{{"value", 4}, {"count", 1}}})},
              {"center", 3}},
         Json{{"slot_id", "s2"}, {"label", "Case B"}, {"distribution", Json::array()}, {"anchor", 4}}});
    Json selectCases = Json::array({Json{{"slot_id", "s1"},
                                         {"label", "Case A"},
                                         {"distribution", Json::array({Json{{"value", "Good"}, {"count", 3}}})},
                                         {"center", "Good"}}});
    Json r{{"view", admin ? "admin" : "participant"},
           {"overall", Json{{"graders", 1}, {"mean_pct_exact", 0.8}, {"mean_alpha", 0.4567}}},
           {"items",
            Json::array({Json{{"key", "seal"},
                              {"label", "Seal quality"},
                              {"type", "likert5"},
                              {"statistic_label", "Alpha"},
                              {"flagged", true},
                              {"statistic", 0.41},
                              {"pct_exact", 0.5},
                              {"pct_within_one", 0.9},
                              {"cases", likertCases}},
                         Json{{"key", "finish"},
                              {"label", "Finish"},
                              {"type", "select"},
                              {"low_data", true},
                              {"cases", selectCases}}})},
           {"my_position", Json{{"mean_deviation", -0.25}, {"lean", "strict"}, {"categorical_agreement", 0.75}}},
           {"trend", Json::array()}};
    if (admin) {
        r["graders"] = Json::array({Json{{"name", "Dana Reyes"}, {"mean_deviation", 0.0}, {"lean", "aligned"},
                                         {"categorical_agreement", 1.0}},
                                    Json{{"mean_deviation", 0.5}, {"lean", "lenient"}}});
        r["trend"] = Json::array({Json{{"name", "Summer"}, {"closed_at", "2025-07-01T12:00:00Z"},
                                       {"mean_pct_exact", 0.7}, {"flagged_items", Json::array({"seal"})}}});
    }
    return r;
}

class CalibrationReportPageTest : public CalibrationPagesTest {
protected:
    void SetUp() override {
        CalibrationPagesTest::SetUp();
        report = reportJson(true);
        backend.routes["GET /calibration_rounds/r1/report"] = [this](const platform::RequestOptions&) {
            if (refusal) return Answer{403, Json{{"error", *refusal}, {"code", "submit_first"}}};
            return Answer{200, Json{{"data", report}}};
        };
        backend.routes["GET /calibration_rounds/r1/anchors"] = [this](const platform::RequestOptions&) {
            return Answer{200, Json{{"data", anchors}}};
        };
        backend.routes["PUT /calibration_rounds/r1/anchors"] = [this](const platform::RequestOptions& o) {
            if (anchorRefusal) return Answer{409, Json{{"error", *anchorRefusal}, {"code", "round_open"}}};
            const Json body = *o.data.jsonValue();
            anchors = Json::array({Json{{"slot_id", body["slot_id"]},
                                        {"item_key", body["item_key"]},
                                        {"value", body["value"]},
                                        {"rationale", body["rationale"]}}});
            for (Json& item : report["items"])
                if (item["key"] == body["item_key"])
                    for (Json& c : item["cases"])
                        if (c["slot_id"] == body["slot_id"]) c["anchor"] = body["value"];
            return Answer{200, Json{{"data", Json::object()}}};
        };
        detail["role"] = "admin";
        detail["round"]["status"] = "closed";
        detail["schema_json"] = Json{{"fields", Json::array({Json{{"key", "finish"},
                                                                  {"type", "select"},
                                                                  {"options", Json::array({"Good", "Poor"})}}})}};
    }
    // The report opened from the round page, as the member reaches it.
    CalibrationReportPage* open() {
        start("/calibration/rounds/r1");
        router->push("/calibration/rounds/r1/report").ignore();
        settle();
        return shown<CalibrationReportPage>();
    }
    CalibrationAnchorSheet* sheet() { return shown<CalibrationAnchorSheet>(); }
    std::string labelOf(Gtk::Widget* root, const std::string& key) {
        auto found = viewtest::findAll(root, key);
        auto* label = found.empty() ? nullptr : dynamic_cast<Gtk::Label*>(found.front());
        return label ? label->get_text().raw() : "";
    }
    std::vector<std::string> caseLines(CalibrationItemCard* card) {
        std::vector<std::string> out;
        for (auto* w : viewtest::findAll(card, "calibration-case-result-text"))
            if (auto* l = dynamic_cast<Gtk::Label*>(w)) out.push_back(l->get_text());
        return out;
    }

    Json report;
    Json anchors = Json::array();
    std::optional<std::string> refusal;
    std::optional<std::string> anchorRefusal;
};

TEST_F(CalibrationReportPageTest, TheAdministratorSeesTheSummaryGradersItemsTrendAndMethod) {
    auto* page = open();
    ASSERT_TRUE(page && page->shownState() == "report");
    EXPECT_EQ(page->title(), "Fall endo calibration");
    EXPECT_TRUE(shows("80%"));
    EXPECT_TRUE(shows("0.46"));
    EXPECT_EQ(labelOf(page, "calibration-report-counts"), "1 grader submitted · 1 flagged");
    EXPECT_EQ(labelOf(page, "calibration-flagged-line"), "1 item below the agreement threshold: discuss these first.");
    EXPECT_EQ(labelOf(page, "calibration-my-position-line"),
              "Average difference from the group median: -0.25 points · agreed with the majority on 75% of yes/no "
              "and choice items. Only you can see this.");
    EXPECT_TRUE(shows("Your position: Stricter than the group"));
    EXPECT_TRUE(shows("Graders (admins only)"));
    EXPECT_TRUE(shows("Dana Reyes"));
    EXPECT_TRUE(shows("Grader"));
    EXPECT_TRUE(shows("In line with the group · majority agreement 100%"));
    EXPECT_TRUE(shows("More lenient than the group · majority agreement n/a"));
    EXPECT_TRUE(shows("+0.00"));
    EXPECT_TRUE(shows("+0.50"));
    EXPECT_TRUE(shows("Trend across rounds"));
    EXPECT_NE(shown<CalibrationTrendTable>(), nullptr);
    EXPECT_EQ(labelOf(page, "calibration-method-note").find("below 0.667 (alpha) or 0.6 (kappa)") != std::string::npos,
              true);
    auto* seal = page->view()->itemCard("seal");
    ASSERT_NE(seal, nullptr);
    EXPECT_EQ(labelOf(seal, "calibration-item-line"), "exact 50% · within 1: 90% · Alpha 0.41");
    EXPECT_EQ(uitest::descendantsOf<CalibrationFlagBadge>(*seal).size(), 1u);
    auto* finish = page->view()->itemCard("finish");
    EXPECT_EQ(labelOf(finish, "calibration-item-line"), "exact n/a · Agreement n/a");
    EXPECT_TRUE(viewtest::showsText(finish, "Not enough ratings yet"));
    EXPECT_TRUE(uitest::descendantsOf<CalibrationFlagBadge>(*finish).empty());
}

TEST_F(CalibrationReportPageTest, ItemCardsOpenOnTheirCasesAndStayOpenAcrossAReload) {
    auto* page = open();
    ASSERT_TRUE(page && page->shownState() == "report");
    auto* seal = page->view()->itemCard("seal");
    EXPECT_FALSE(seal->expander().get_expanded());
    EXPECT_EQ(seal->expander().get_name(), "calibration-item-seal");
    seal->expander().set_expanded(true);
    settle();
    EXPECT_EQ(caseLines(seal), (std::vector<std::string>{"3 ×2   4 ×1\nMedian: 3", "No ratings\nAnchor: 4"}));
    auto* finish = page->view()->itemCard("finish");
    finish->expander().set_expanded(true);
    settle();
    EXPECT_EQ(caseLines(finish), (std::vector<std::string>{"Good ×3\nMost common: Good"}));
    finish->expander().set_expanded(false);

    report["items"][0]["label"] = "Seal quality, reloaded";
    platform::invalidate(*container, calibrationReportProvider("r1"));
    settle();
    ASSERT_TRUE(page->view());
    EXPECT_TRUE(shows("Seal quality, reloaded"));
    EXPECT_TRUE(page->view()->itemCard("seal")->expander().get_expanded());
    EXPECT_FALSE(page->view()->itemCard("finish")->expander().get_expanded());
}

TEST_F(CalibrationReportPageTest, AnchorButtonsOnlyForTheAdministratorOfAClosedRound) {
    struct Row {
        std::string status;
        bool admin;
        bool buttons;
    };
    for (const Row& r : std::vector<Row>{{"closed", true, true}, {"open", true, false}, {"closed", false, false}}) {
        SCOPED_TRACE(r.status + (r.admin ? " admin" : " participant"));
        detail["round"]["status"] = r.status;
        report = reportJson(r.admin);
        auto* page = open();
        ASSERT_TRUE(page && page->shownState() == "report");
        EXPECT_EQ(page->view()->canAnchor(), r.buttons);
        auto* seal = page->view()->itemCard("seal");
        seal->expander().set_expanded(true);
        settle();
        EXPECT_EQ(seal->anchorButtons().size(), r.buttons ? 2u : 0u);
        if (r.buttons) {
            EXPECT_EQ(seal->anchorButtons().at("s1")->get_label(), "Set anchor");
            EXPECT_EQ(seal->anchorButtons().at("s2")->get_label(), "Edit");
        }
        EXPECT_EQ(shows("Graders (admins only)"), r.admin);
        window.reset();
        router.reset();
        container.reset();
        settle();
    }
}

TEST_F(CalibrationReportPageTest, AnAdminViewWithoutGradersOrPositionShowsNeither) {
    report.erase("my_position");
    report["graders"] = Json::array();
    auto* page = open();
    ASSERT_TRUE(page && page->shownState() == "report");
    EXPECT_FALSE(shows("Graders (admins only)"));
    EXPECT_TRUE(viewtest::findAll(page, "calibration-my-position").empty());
}

TEST_F(CalibrationReportPageTest, TheSheetWarnsUntilScoreAndRationaleAreGivenThenSavesAndTheCardShowsTheAnchor) {
    anchors = Json::array({Json{{"slot_id", "s2"}, {"item_key", "seal"}, {"value", 4}, {"rationale", "Older note"}}});
    auto* page = open();
    ASSERT_TRUE(page && page->shownState() == "report");
    settle();
    auto* seal = page->view()->itemCard("seal");
    seal->expander().set_expanded(true);
    settle();

    // An existing anchor opens with its value and rationale.
    seal->anchorButtons().at("s2")->clicked();
    settle();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->chosen(), Json(4));
    EXPECT_EQ(sheet()->rationale(), "Older note");
    EXPECT_EQ(sheet()->chips().size(), 5u);
    EXPECT_TRUE(shows("Anchor: Case B, Seal quality"));
    // Escape: the sheet goes and nothing is saved.
    viewtest::giveToplevelFocus(*window);
    sheet()->saveButton()->grab_focus();
    viewtest::sendKey(*window, fx.loop, GDK_KEY_Escape);
    settle();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(backend.asked["PUT /calibration_rounds/r1/anchors"], 0);

    seal = page->view()->itemCard("seal");
    seal->anchorButtons().at("s1")->clicked();
    settle();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_TRUE(sheet()->chosen().is_null());
    EXPECT_EQ(sheet()->rationale(), "");
    sheet()->saveButton()->clicked();
    settle();
    EXPECT_EQ(snacks->currentMessage(), "Choose the agreed score and write a rationale.");
    sheet()->choose(2);
    settle();
    EXPECT_EQ(sheet()->chosen(), Json(3));
    sheet()->setRationale("   ");
    snacks->clearSnackbars();
    sheet()->saveButton()->clicked();
    settle();
    EXPECT_EQ(snacks->currentMessage(), "Choose the agreed score and write a rationale.");
    EXPECT_EQ(backend.asked["PUT /calibration_rounds/r1/anchors"], 0);

    sheet()->setRationale(std::string(CalibrationAnchorSheet::kRationaleLimit + 50, 'x'));
    EXPECT_EQ(sheet()->rationale().size(), static_cast<std::size_t>(CalibrationAnchorSheet::kRationaleLimit));
    sheet()->setRationale("  Margins closed on both walls.  ");
    const int reports = backend.asked["GET /calibration_rounds/r1/report"];
    sheet()->saveButton()->clicked();
    settle();
    ASSERT_EQ(backend.bodies["PUT /calibration_rounds/r1/anchors"].size(), 1u);
    EXPECT_EQ(backend.bodies["PUT /calibration_rounds/r1/anchors"][0],
              (Json{{"slot_id", "s1"}, {"item_key", "seal"}, {"value", 3}, {"rationale", "Margins closed on both walls."}}));
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_GT(backend.asked["GET /calibration_rounds/r1/report"], reports);
    seal = page->view()->itemCard("seal");
    ASSERT_TRUE(seal->expander().get_expanded());
    EXPECT_EQ(caseLines(seal)[0], "3 ×2   4 ×1\nMedian: 3\nAnchor: 3");
    EXPECT_EQ(seal->anchorButtons().at("s1")->get_label(), "Edit");
}

TEST_F(CalibrationReportPageTest, ARefusedAnchorKeepsTheSheetOpenWithItsInput) {
    anchorRefusal = "The round is still open.";
    auto* page = open();
    ASSERT_TRUE(page && page->shownState() == "report");
    auto* finish = page->view()->itemCard("finish");
    finish->expander().set_expanded(true);
    settle();
    finish->anchorButtons().at("s1")->clicked();
    settle();
    ASSERT_NE(sheet(), nullptr);
    // The round's own choices, not only the values graders gave.
    ASSERT_EQ(sheet()->chips().size(), 2u);
    sheet()->choose(1);
    sheet()->setRationale("Needs a smoother finish.");
    sheet()->saveButton()->clicked();
    settle();
    EXPECT_EQ(snacks->currentMessage(), "The round is still open.");
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->chosen(), Json("Poor"));
    EXPECT_EQ(sheet()->rationale(), "Needs a smoother finish.");
    EXPECT_FALSE(sheet()->busy());
    EXPECT_TRUE(sheet()->saveButton()->get_sensitive());
}

TEST_F(CalibrationReportPageTest, ARefusedReportSaysWhyWithRetryUnderTheRoundsName) {
    refusal = "Submit your own grades to see the group results.";
    auto* page = open();
    ASSERT_TRUE(page && page->shownState() == "error");
    EXPECT_EQ(page->title(), "Fall endo calibration");
    EXPECT_EQ(page->messageText(), "Submit your own grades to see the group results.");
    refusal.reset();
    buttonLabelled("Retry")->clicked();
    settle();
    EXPECT_EQ(page->shownState(), "report");
}

TEST_F(CalibrationReportPageTest, ReachedDirectlyTheTitleWaitsForNoRound) {
    backend.routes.erase("GET /calibration_rounds/r1");
    start("/calibration/rounds/r1/report");
    auto* page = shown<CalibrationReportPage>();
    ASSERT_TRUE(page && page->shownState() == "report");
    EXPECT_EQ(page->title(), "Calibration results");
    EXPECT_FALSE(page->view()->canAnchor());
}

TEST_F(CalibrationReportPageTest, EveryControlIsReachedByTabAndNamed) {
    auto* page = open();
    ASSERT_TRUE(page && page->shownState() == "report");
    for (auto* card : page->view()->itemCards()) card->expander().set_expanded(true);
    settle();
    for (auto* card : page->view()->itemCards()) {
        EXPECT_TRUE(card->expander().get_can_focus());
        const char* name = atk_object_get_name(card->expander().get_accessible()->gobj());
        EXPECT_TRUE(name && *name);
    }
    for (auto* b : uitest::descendantsOf<Gtk::Button>(*page)) {
        if (!b->get_mapped()) continue;
        EXPECT_TRUE(b->get_can_focus()) << b->get_name();
        const char* name = atk_object_get_name(b->get_accessible()->gobj());
        EXPECT_TRUE(name && *name) << b->get_name();
    }
    const char* seal = atk_object_get_name(page->view()->itemCard("seal")->expander().get_accessible()->gobj());
    EXPECT_NE(std::string(seal).find("Low agreement"), std::string::npos);
}

}  // namespace
}  // namespace quorvane::calibration_test

namespace quorvane::calibration_test {
namespace {

// For a person to look at: the administrator's report with its cards open,
// and the anchor sheet, at the desktop size and the window's minimum.
TEST_F(CalibrationReportPageTest, TheReportAtTheDesktopSizeAndTheWindowsMinimum) {
    for (auto [w, h] : std::vector<std::pair<int, int>>{{1440, 900}, {900, 600}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        start("/calibration/rounds/r1", w, h);
        router->push("/calibration/rounds/r1/report").ignore();
        settle();
        auto* page = shown<CalibrationReportPage>();
        ASSERT_TRUE(page && page->view());
        for (auto* card : page->view()->itemCards()) card->expander().set_expanded(true);
        window->resize(w, h);
        settle();
        viewtest::shotLightAndDark(*window, fx.loop, "calibration-report-" + size);
        page->view()->itemCard("seal")->anchorButtons().at("s1")->clicked();
        settle();
        viewtest::shotLightAndDark(*window, fx.loop, "calibration-anchor-sheet-" + size);
        EXPECT_NE(window->get_allocated_width(), 0);
        window.reset();
        router.reset();
        container.reset();
        settle();
    }
}

}  // namespace
}  // namespace quorvane::calibration_test
