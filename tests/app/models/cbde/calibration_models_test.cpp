// The calibration records' readers: each default, each reading kind on
// values of the wrong type, the derived members, and the three display
// texts with their rounding.
#include <gtest/gtest.h>

#include "app/models/cbde/calibration_models.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

TEST(CalibrationReaders, AnEmptySummaryHasEveryDefaultAndNeedsAction) {
    const auto r = CalibrationRoundSummary::fromJson(Json::object());
    EXPECT_EQ(r.id, "");
    EXPECT_EQ(r.name, "Calibration round");
    EXPECT_EQ(r.status, "open");
    EXPECT_EQ(r.revealPolicy, "after_submit");
    EXPECT_EQ(r.templateName, "Rubric");
    EXPECT_EQ(r.templateVersion, 0);
    EXPECT_EQ(r.participants + r.submitted + r.cases + r.myGraded, 0);
    EXPECT_FALSE(r.schoolSpaceId || r.schoolName || r.dueAt || r.closedAt || r.mySubmittedAt || r.flaggedItems);
    EXPECT_TRUE(r.needsMyAction());
    // Not an object at all reads the same.
    EXPECT_EQ(CalibrationRoundSummary::fromJson(Json::array()).name, "Calibration round");
}

TEST(CalibrationReaders, EachKindOnValuesOfTheWrongType) {
    const auto r = CalibrationRoundSummary::fromJson(Json{{"id", 12},
                                                          {"name", nullptr},
                                                          {"status", true},
                                                          {"template_version", 2.9},
                                                          {"participants", "4"},
                                                          {"submitted", -1.7},
                                                          {"cases", Json::array()},
                                                          {"due_at", ""},
                                                          {"closed_at", "last week"},
                                                          {"my_submitted_at", 1740830400},
                                                          {"school_name", "UMich"}});
    EXPECT_EQ(r.id, "12");
    EXPECT_EQ(r.name, "Calibration round");
    EXPECT_EQ(r.status, "true");
    EXPECT_EQ(r.templateVersion, 2);
    EXPECT_EQ(r.participants, 0);
    EXPECT_EQ(r.submitted, -1);
    EXPECT_EQ(r.cases, 0);
    EXPECT_FALSE(r.dueAt);
    EXPECT_FALSE(r.closedAt);
    EXPECT_FALSE(r.mySubmittedAt);
    EXPECT_EQ(r.schoolName, std::optional<std::string>("UMich"));

    struct Flag {
        Json value;
        bool available;
    };
    for (const Flag& f : std::vector<Flag>{{true, true}, {"true", false}, {1, false}, {nullptr, false}, {false, false}}) {
        SCOPED_TRACE(f.value.dump());
        EXPECT_EQ(CalibrationAccess::fromJson(Json{{"available", f.value}}).available, f.available);
    }
    const auto none = CalibrationAccess::unavailable();
    EXPECT_FALSE(none.available || none.isAdmin || none.isStaff);
}

TEST(CalibrationReaders, TimesAreInstantsHeldInLocalTime) {
    const auto r = CalibrationRoundSummary::fromJson(Json{{"due_at", "2025-03-01T12:00:00Z"}});
    ASSERT_TRUE(r.dueAt);
    EXPECT_EQ(r.dueAt->microsecondsSinceEpoch(), 1740830400LL * 1000000);
    EXPECT_FALSE(r.dueAt->isUtc());
}

TEST(CalibrationReaders, FlaggedItemsCountsDifferInTheSummaryAndTheTrend) {
    struct Row {
        Json value;
        std::optional<int> summary;
        int trend;
    };
    for (const Row& r : std::vector<Row>{{3.9, 3, 0}, {"3", std::nullopt, 0}, {Json::array({"a", "b"}), std::nullopt, 2},
                                         {nullptr, std::nullopt, 0}}) {
        SCOPED_TRACE(r.value.dump());
        EXPECT_EQ(CalibrationRoundSummary::fromJson(Json{{"flagged_items", r.value}}).flaggedItems, r.summary);
        EXPECT_EQ(CalibrationTrendPoint::fromJson(Json{{"flagged_items", r.value}}).flaggedCount, r.trend);
    }
    Json closed{{"status", "closed"}};
    EXPECT_FALSE(CalibrationRoundSummary::fromJson(closed).needsMyAction());
    closed["my_submitted_at"] = "2025-03-01T12:00:00Z";
    EXPECT_FALSE(CalibrationRoundSummary::fromJson(closed).needsMyAction());
    EXPECT_FALSE(CalibrationRoundSummary::fromJson(Json{{"my_submitted_at", "2025-03-01T12:00:00Z"}}).needsMyAction());
}

TEST(CalibrationReaders, ADetailsDefaultsAndItsGradedCount) {
    const auto empty = CalibrationRoundDetail::fromJson(Json::object());
    EXPECT_EQ(empty.schemaJson, (Json{{"fields", Json::array()}}));
    EXPECT_FALSE(empty.reportAllowed);
    EXPECT_FALSE(empty.reportReason);
    EXPECT_EQ(empty.role, "none");
    EXPECT_FALSE(empty.isAdmin());
    EXPECT_EQ(empty.round.name, "Calibration round");
    EXPECT_FALSE(empty.allGraded());

    const auto d = CalibrationRoundDetail::fromJson(Json{
        {"round", {{"id", "r1"}, {"show_case_text", true}}},
        {"role", "admin"},
        {"report_access", {{"allowed", false}, {"reason", "after_close"}}},
        {"progress", "not an object"},
        {"cases", Json::array({Json{{"slot_id", "a"}, {"label", "Case A"}}, "stray", 4,
                               Json{{"slot_id", "b"}, {"source", {{"course_name", "Fixed Pros 3"}}}},
                               Json{{"slot_id", "c"}, {"source", "hidden"}}})},
        {"my_grades", Json::array({Json{{"slot_id", "a"}, {"response_json", {{"q", 1}}}, {"locked", true}},
                                   Json{{"slot_id", "b"}}, Json{{"slot_id", "zz"}}})},
        {"participants", Json::array({Json::object(), Json{{"name", "Dana"}, {"graded", 2}}})}});
    EXPECT_TRUE(d.isAdmin());
    EXPECT_TRUE(d.showCaseText);
    EXPECT_EQ(d.reportReason, std::optional<std::string>("after_close"));
    EXPECT_EQ(d.participantCount, 0);
    ASSERT_EQ(d.cases.size(), 3u);
    EXPECT_EQ(d.cases[1].label, "Case");
    EXPECT_EQ(d.cases[1].courseName, std::optional<std::string>("Fixed Pros 3"));
    EXPECT_FALSE(d.cases[2].courseName);
    EXPECT_EQ(d.gradedCount(), 2);
    EXPECT_FALSE(d.allGraded());
    ASSERT_NE(d.gradeFor("a"), nullptr);
    EXPECT_TRUE(d.gradeFor("a")->locked);
    EXPECT_EQ(d.gradeFor("a")->responseJson, (Json{{"q", 1}}));
    EXPECT_EQ(d.gradeFor("b")->responseJson, Json::object());
    EXPECT_EQ(d.gradeFor("c"), nullptr);
    ASSERT_EQ(d.participants.size(), 2u);
    EXPECT_EQ(d.participants[0].name, "Unknown");
    EXPECT_EQ(d.participants[1].graded, 2);

    // Every case graded, none missing.
    Json all{{"cases", Json::array({Json{{"slot_id", "a"}}})}, {"my_grades", Json::array({Json{{"slot_id", "a"}}})}};
    EXPECT_TRUE(CalibrationRoundDetail::fromJson(all).allGraded());
}

TEST(CalibrationReaders, CandidatesAndRubricOptions) {
    const auto c = CalibrationCandidates::fromJson(Json{
        {"cases", Json::array({Json{{"submission_id", "s1"}, {"procedure_category_ids", Json::array({"crown_prep", 7})}},
                               nullptr})},
        {"faculty", Json::array({Json{{"id", "u1"}}, Json{{"name", "Dana"}}})},
        {"rubrics", Json::array({Json{{"id", "t1"}, {"version", 3}, {"is_default", true}}})}});
    ASSERT_EQ(c.cases.size(), 1u);
    EXPECT_EQ(c.cases[0].title, "Untitled case");
    EXPECT_EQ(c.cases[0].procedureCategoryIds, (std::vector<std::string>{"crown_prep", "7"}));
    ASSERT_EQ(c.faculty.size(), 2u);
    EXPECT_EQ(c.faculty[0].name, "");
    EXPECT_EQ(c.faculty[1].id, "");
    ASSERT_EQ(c.rubrics.size(), 1u);
    EXPECT_EQ(c.rubrics[0].version, 3);
    EXPECT_TRUE(c.rubrics[0].isDefault);
    EXPECT_EQ(c.rubrics[0].name, "");
}

TEST(CalibrationReaders, AReportsThresholdsItemsAndPositions) {
    const auto empty = CalibrationReport::fromJson(Json{{"thresholds", {{"alpha", "0.8"}}}});
    EXPECT_DOUBLE_EQ(empty.alphaThreshold, 0.667);
    EXPECT_DOUBLE_EQ(empty.kappaThreshold, 0.6);
    EXPECT_FALSE(empty.isAdminView);
    EXPECT_FALSE(empty.myPosition);

    const auto r = CalibrationReport::fromJson(Json{
        {"view", "admin"},
        {"overall", {{"graders", 4}, {"mean_pct_exact", 0.5}, {"mean_alpha", "0.7"}}},
        {"thresholds", {{"alpha", 0.8}, {"kappa", 1}}},
        {"my_position", {{"name", "Dana"}, {"mean_deviation", -0.25}}},
        {"graders", Json::array({Json{{"lean", "lenient"}}})},
        {"items", Json::array({Json{{"key", "prep"}, {"flagged", true}, {"statistic", 0.41},
                                    {"cases", Json::array({Json{{"slot_id", "a"},
                                                                {"distribution", Json::array({Json{{"value", 3}, {"count", 2.0}},
                                                                                              Json{{"value", "x"}}})},
                                                                {"center", 3}}})}},
                               Json{{"key", "asepsis"}}})},
        {"trend", Json::array({Json{{"name", "Spring"}, {"mean_kappa", 0.7}}})}});
    EXPECT_TRUE(r.isAdminView);
    EXPECT_EQ(r.graderCount, 4);
    EXPECT_EQ(r.meanPctExact, std::optional<double>(0.5));
    EXPECT_FALSE(r.meanAlpha);
    EXPECT_DOUBLE_EQ(r.alphaThreshold, 0.8);
    EXPECT_DOUBLE_EQ(r.kappaThreshold, 1.0);
    ASSERT_TRUE(r.myPosition);
    EXPECT_EQ(r.myPosition->meanDeviation, std::optional<double>(-0.25));
    ASSERT_EQ(r.graders.size(), 1u);
    EXPECT_EQ(r.graders[0].lean, std::optional<std::string>("lenient"));
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_EQ(r.items[1].statisticLabel, "Agreement");
    ASSERT_EQ(r.flagged().size(), 1u);
    EXPECT_EQ(r.flagged()[0].key, "prep");
    const auto& cell = r.items[0].cases.at(0);
    ASSERT_EQ(cell.distribution.size(), 2u);
    EXPECT_EQ(cell.distribution[0].count, 2);
    EXPECT_EQ(cell.distribution[1].count, 0);
    EXPECT_EQ(cell.center, Json(3));
    EXPECT_TRUE(cell.anchor.is_null());
    ASSERT_EQ(r.trend.size(), 1u);
    EXPECT_EQ(r.trend[0].meanKappa, std::optional<double>(0.7));
}

TEST(CalibrationReaders, AnchorsExemplarsAndPhotos) {
    const auto e = CalibrationExemplarRound::fromJson(Json{
        {"round_id", "r1"},
        {"cases", Json::array({Json{{"label", "Case A"},
                                    {"anchors", Json::array({Json{{"item_key", "prep"}, {"value", Json::array({1, 2})}}, 3})}},
                               "stray"})}});
    ASSERT_EQ(e.cases.size(), 1u);
    EXPECT_FALSE(e.cases[0].title);
    ASSERT_EQ(e.cases[0].anchors.size(), 1u);
    EXPECT_EQ(e.cases[0].anchors[0].value, Json::array({1, 2}));
    EXPECT_EQ(e.cases[0].anchors[0].rationale, "");
    EXPECT_TRUE(CalibrationAnchor::fromJson(Json::object()).value.is_null());

    const auto set = CalibrationPhotoSet::fromJson(Json{
        {"photos", Json::array({Json{{"url", "https://a"}, {"urls", {{"medium", "https://m"}}}, {"tooth_number", 30}},
                                Json{{"url", nullptr}, {"urls", {{"original", "https://o"}}}},
                                Json{{"urls", "not an object"}},
                                Json{{"caption", "no address"}}})},
        {"withheld", true},
        {"withheld_count", 2},
        {"reason", "identifying"}});
    ASSERT_EQ(set.photos.size(), 2u);
    EXPECT_EQ(set.photos[0].medium, std::optional<std::string>("https://m"));
    EXPECT_EQ(set.photos[0].toothNumber, std::optional<std::string>("30"));
    EXPECT_EQ(set.photos[1].url, "https://o");
    EXPECT_TRUE(set.withheld);
    EXPECT_EQ(set.withheldCount, 2);
    EXPECT_EQ(set.reason, std::optional<std::string>("identifying"));
}

TEST(CalibrationDisplay, ValueLabels) {
    struct Row {
        Json value;
        std::string label;
    };
    for (const Row& r : std::vector<Row>{{nullptr, "-"},
                                         {true, "Yes"},
                                         {false, "No"},
                                         {Json::array({1, true, nullptr}), "1 / Yes / -"},
                                         {4.0, "4"},
                                         {-2.0, "-2"},
                                         {2.5, "2.5"},
                                         {7, "7"},
                                         {"needs_work", "Needs work"},
                                         {"signed_off", "Signed off"},
                                         {"signed_off ", "signed_off "},
                                         {"Breached", "Breached"},
                                         {Json::array(), ""}}) {
        SCOPED_TRACE(r.value.dump());
        EXPECT_EQ(calibrationValueLabel(r.value), r.label);
    }
}

TEST(CalibrationDisplay, StatisticsAndPercentagesRoundTheExactValueHalvesAway) {
    struct Row {
        std::optional<double> value;
        std::string stat;
        std::string pct;
    };
    for (const Row& r : std::vector<Row>{{std::nullopt, "n/a", "n/a"},
                                         {0.6667, "0.67", "67%"},
                                         {0.125, "0.13", "13%"},
                                         {-0.5, "-0.50", "-50%"},
                                         {1, "1.00", "100%"},
                                         {0.6, "0.60", "60%"},
                                         {0.5, "0.50", "50%"},
                                         {0.004, "0.00", "0%"},
                                         {0.005, "0.01", "1%"},
                                         // 1.005 is held as 1.00499999999999989...: below the half.
                                         {1.005, "1.00", "100%"},
                                         {0.285, "0.28", "28%"},
                                         {-0.125, "-0.13", "-13%"},
                                         {0, "0.00", "0%"},
                                         {12.3456, "12.35", "1235%"}}) {
        SCOPED_TRACE(r.value ? std::to_string(*r.value) : "absent");
        EXPECT_EQ(calibrationStat(r.value), r.stat);
        EXPECT_EQ(calibrationPct(r.value), r.pct);
    }
}

}  // namespace
}  // namespace quorvane
