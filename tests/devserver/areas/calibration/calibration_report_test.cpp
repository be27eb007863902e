// The agreement report, anchors and exemplar library of the calibration
// area: the statistics against cases worked by hand, who may read a report
// and when, anchors recorded on closed rounds only by their admin, the
// school's library for its faculty and the graders told of a new round.
#include "devserver/areas/calibration/calibration_agreement.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>

#include "tests/devserver/areas/calibration/calibration_area_fixture.h"

namespace quorvane::devserver::testing {
namespace {

struct OrdinalCase {
    const char* what;
    OrdinalUnits units;
    std::optional<double> alpha;
};

TEST(CalibrationAgreement, OrdinalAlphaMatchesCasesWorkedByHand) {
    const OrdinalCase cases[] = {
        {"perfect agreement", {{1, 1}, {3, 3}, {5, 5}}, 1.0},
        // Coincidences o12 = o21 = o23 = o32 = 1, o22 = 2; n = (1, 4, 1).
        // The ordinal distances are 6.25 between neighbours and 25 from 1 to
        // 3, so alpha = 1 - 5 * 25 / 150.
        {"two graders, one step apart twice", {{1, 2}, {2, 2}, {2, 3}}, 1.0 - 125.0 / 150.0},
        // Coincidences o24 = o42 = 2, o33 = 2: alpha = 1 - 5 * 64 / 192.
        {"two graders crossing over", {{4, 2}, {2, 4}, {3, 3}}, 1.0 - 320.0 / 192.0},
        // A case of one rating pairs nothing and counts for nothing.
        {"a lone rating is left out", {{1, 1}, {3, 3}, {2}}, 1.0},
        {"every rating the same", {{4, 4}, {4, 4}}, std::nullopt},
        {"no case of two ratings", {{1}, {5}}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto alpha = krippendorffOrdinalAlpha(c.units);
        ASSERT_EQ(alpha.has_value(), c.alpha.has_value()) << c.what;
        if (alpha) EXPECT_NEAR(*alpha, *c.alpha, 1e-12) << c.what;
    }
}

TEST(CalibrationAgreement, FleissKappaAndTheSharesMatchCasesWorkedByHand) {
    // Agreement per case 1, 0, 1: mean 2/3; chance 0.5 * 0.5 * 2 = 0.5.
    EXPECT_NEAR(*fleissKappa({{"Y", "Y"}, {"Y", "N"}, {"N", "N"}}), 1.0 / 3.0, 1e-12);
    EXPECT_NEAR(*fleissKappa({{"Y", "Y", "Y"}, {"N", "N", "N"}}), 1.0, 1e-12);
    EXPECT_FALSE(fleissKappa({{"Y", "Y"}, {"Y", "Y"}}).has_value());
    EXPECT_FALSE(fleissKappa({{"Y"}, {"N"}}).has_value());
    // One equal pair of three, and of (1, 2), (1, 4), (2, 4) one within one.
    EXPECT_NEAR(*shareOfEqualPairs({{"a", "a", "b"}}), 1.0 / 3.0, 1e-12);
    EXPECT_NEAR(*shareOfEqualPairs({{"a", "a"}, {"a", "b"}}), 0.5, 1e-12);
    EXPECT_NEAR(*shareOfPairsWithinOne({{1, 2, 4}}), 1.0 / 3.0, 1e-12);
    EXPECT_FALSE(shareOfEqualPairs({{"a"}}).has_value());
    EXPECT_EQ(lowerMedian({4, 2, 3, 5}), 3.0);
    EXPECT_EQ(lowerMedian({5, 1, 3}), 3.0);
    EXPECT_FALSE(lowerMedian({}).has_value());
}

TEST(CalibrationAgreement, FleissKappaMatchesStatsmodelsOnGeneratedTables) {
    // The first interpreter that has the module: the one on the path, or the
    // system's, where Debian's python3-statsmodels goes.
    std::string python;
    for (const char* candidate : {"python3", "/usr/bin/python3"})
        if (python.empty() && std::system((std::string(candidate) +
                                           " -c 'import statsmodels.stats.inter_rater' >/dev/null 2>&1")
                                              .c_str()) == 0)
            python = candidate;
    if (python.empty()) GTEST_SKIP() << "python3-statsmodels is not installed";
    std::mt19937 random(20261231);
    std::vector<std::string> tables;
    std::vector<double> expected;
    for (int round = 0; round < 20; ++round) {
        const int raters = 2 + static_cast<int>(random() % 5);
        const int subjects = 3 + static_cast<int>(random() % 8);
        const int categories = 2 + static_cast<int>(random() % 3);
        CategoricalUnits units;
        std::ostringstream table;
        table << "[";
        for (int s = 0; s < subjects; ++s) {
            std::vector<int> counts(static_cast<std::size_t>(categories), 0);
            std::vector<std::string> ratings;
            for (int r = 0; r < raters; ++r) {
                const int c = static_cast<int>(random() % static_cast<unsigned>(categories));
                ++counts[static_cast<std::size_t>(c)];
                ratings.push_back("c" + std::to_string(c));
            }
            units.push_back(ratings);
            table << (s ? "," : "") << "[";
            for (int c = 0; c < categories; ++c) table << (c ? "," : "") << counts[static_cast<std::size_t>(c)];
            table << "]";
        }
        table << "]";
        const auto ours = fleissKappa(units);
        if (!ours) continue;
        tables.push_back(table.str());
        expected.push_back(*ours);
    }
    // One interpreter for every table: the module takes a while to load.
    std::string list = "[";
    for (std::size_t i = 0; i < tables.size(); ++i) list += (i ? "," : "") + tables[i];
    list += "]";
    const std::string command = python + " -c 'from statsmodels.stats.inter_rater import fleiss_kappa\n"
                                         "for t in " + list + ": print(repr(float(fleiss_kappa(t))))'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[128] = {};
    for (std::size_t i = 0; i < tables.size(); ++i) {
        ASSERT_NE(fgets(line, sizeof line, pipe), nullptr) << tables[i];
        EXPECT_NEAR(expected[i], std::stod(line), 1e-9) << tables[i];
    }
    pclose(pipe);
}

class CalibrationReportTest : public CalibrationAreaTest {
protected:
    Answer report(const char* round, const std::optional<std::string>& token) {
        return api().get("/calibration_rounds/" + roundId(round) + "/report", token);
    }
    static const Json& itemOf(const Json& report, const char* key) {
        for (const Json& item : report["items"])
            if (item["key"] == key) return item;
        static const Json none;
        ADD_FAILURE() << "no item " << key;
        return none;
    }
    Answer setAnchor(const char* round, const Json& body, const std::optional<std::string>& token) {
        return put("/calibration_rounds/" + roundId(round) + "/anchors", body, token);
    }
    static Json anchorBody(int slot, const char* item, Json value, std::string rationale = "Agreed at the meeting.") {
        return Json{{"slot_id", slotId("helen-closed", slot)},
                    {"item_key", item},
                    {"value", std::move(value)},
                    {"rationale", std::move(rationale)}};
    }
    // A new round of Helen's graded by Helen and Dana, its id.
    std::string createRound(const char* policy) {
        Json body = newRound();
        body["reveal_policy"] = policy;
        Answer made = api().post("/spaces/" + umich + "/calibration/rounds", body, helen);
        EXPECT_EQ(made.status, 201) << made.body.dump();
        return made.body["data"].value("id", "");
    }
    void gradeAllAndSubmit(const std::string& round, const std::string& token, int preparation) {
        Answer detail = api().get("/calibration_rounds/" + round, token);
        for (const Json& c : detail.body["data"]["cases"])
            ASSERT_EQ(put("/calibration_rounds/" + round + "/grades/" + c.value("slot_id", ""),
                          Json{{"response_json", {{"preparation", preparation}, {"asepsis", "Maintained"}}}}, token)
                          .status,
                      200);
        ASSERT_EQ(api().post("/calibration_rounds/" + round + "/submit", Json::object(), token).status, 200);
    }
};

TEST_F(CalibrationReportTest, TheAdminReadsTheClosedRoundWithGradersTrendAndAnchors) {
    Answer a = report("helen-closed", helen);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    const Json& r = a.body["data"];
    EXPECT_EQ(r["view"], "admin");
    EXPECT_EQ(r["thresholds"], (Json{{"alpha", 0.667}, {"kappa", 0.6}}));
    EXPECT_EQ(r["overall"]["graders"], 2);
    // Both graders gave 4, 3, 4 on the preparation: perfect agreement.
    const Json& preparation = itemOf(r, "preparation");
    EXPECT_EQ(preparation["type"], "likert5");
    EXPECT_DOUBLE_EQ(preparation["statistic"].get<double>(), 1.0);
    EXPECT_DOUBLE_EQ(preparation["pct_exact"].get<double>(), 1.0);
    EXPECT_DOUBLE_EQ(preparation["pct_within_one"].get<double>(), 1.0);
    EXPECT_FALSE(preparation["flagged"].get<bool>());
    EXPECT_FALSE(preparation["low_data"].get<bool>());
    const Json& caseA = preparation["cases"][0];
    EXPECT_EQ(caseA["label"], "Case A");
    EXPECT_EQ(caseA["distribution"], (Json::array({{{"value", 4}, {"count", 2}}})));
    EXPECT_EQ(caseA["center"], 4);
    EXPECT_EQ(caseA["anchor"], 4);
    // Everyone answered "Maintained": no statistic, nothing flagged.
    const Json& asepsis = itemOf(r, "asepsis");
    EXPECT_TRUE(asepsis["statistic"].is_null());
    EXPECT_FALSE(asepsis["flagged"].get<bool>());
    EXPECT_FALSE(asepsis.contains("pct_within_one"));
    EXPECT_EQ(asepsis["cases"][1]["center"], "Maintained");
    EXPECT_EQ(asepsis["cases"][1]["anchor"], "Maintained");
    // Free text and dates are no items of the report.
    for (const Json& item : r["items"]) EXPECT_NE(item["type"], "longtext");
    ASSERT_EQ(r["graders"].size(), 2u);
    EXPECT_EQ(r["graders"][0]["name"], "Helen Brooks");
    // Graders are named to the admin; the students behind the cases never.
    for (const char* student : {"Okafor", "Bello", "Carter", "student"})
        EXPECT_EQ(a.body.dump().find(student), std::string::npos) << student;
    EXPECT_EQ(r["graders"][0]["lean"], "aligned");
    // The trend: the school's closed rounds, oldest first; the summer round's
    // graders crossed over on the preparation (alpha 1 - 320 / 192).
    ASSERT_EQ(r["trend"].size(), 3u);
    EXPECT_EQ(r["trend"][0]["name"], "Crown preparations, summer");
    EXPECT_EQ(r["trend"][2]["name"], "Crown preparations, winter");
    // Their asepsis split too: kappa (1/3 - 5/9) / (4/9) = -0.5.
    EXPECT_EQ(r["trend"][0]["flagged_items"],
              (Json::array({{{"key", "asepsis"}, {"label", "Asepsis maintained"}},
                            {{"key", "preparation"}, {"label", "Preparation design"}}})));
    EXPECT_NEAR(r["trend"][0]["mean_kappa"].get<double>(), -0.5, 1e-12);
    EXPECT_NEAR(r["trend"][0]["mean_alpha"].get<double>(), 1.0 - 320.0 / 192.0, 1e-12);
    EXPECT_EQ(r["trend"][2]["flagged_items"], Json::array());
    // The school's rounds carry the same trend.
    Answer school = api().get("/spaces/" + umich + "/calibration/rounds", helen);
    EXPECT_EQ(school.body["data"]["trend"], r["trend"]);
    // Each closed round counts its flagged items; an open one has no count.
    std::map<std::string, Json> flaggedOf;
    for (const Json& round : school.body["data"]["rounds"])
        flaggedOf[round["name"].get<std::string>()] = round.value("flagged_items", Json());
    EXPECT_EQ(flaggedOf["Crown preparations, summer"], Json(r["trend"][0]["flagged_items"].size()));
    EXPECT_EQ(flaggedOf["Crown preparations, winter"], Json(0));
    for (const Json& round : school.body["data"]["rounds"])
        if (round["status"] == "open") EXPECT_FALSE(round.contains("flagged_items")) << round.dump();
}

TEST_F(CalibrationReportTest, AGraderSeesTheirOwnPositionButNoNamesAndNoTrend) {
    Answer a = report("helen-closed", dana);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    const Json& r = a.body["data"];
    EXPECT_EQ(r["view"], "participant");
    EXPECT_EQ(r["graders"], Json::array());
    EXPECT_EQ(r["trend"], Json::array());
    EXPECT_EQ(r["my_position"]["lean"], "aligned");
    EXPECT_DOUBLE_EQ(r["my_position"]["mean_deviation"].get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(r["my_position"]["categorical_agreement"].get<double>(), 1.0);
    EXPECT_FALSE(r["my_position"].contains("name"));
    EXPECT_EQ(a.body.dump().find("Helen"), std::string::npos);
    EXPECT_EQ(a.body.dump().find("Brooks"), std::string::npos);
}

TEST_F(CalibrationReportTest, ALeanFollowsTheMeanDeviationFromTheMedians) {
    // Helen rates 4 where Dana rates 2 on every case: Dana's 2 is each
    // lower median, so Helen is 2 points lenient and Dana aligned.
    const std::string round = createRound("after_submit");
    gradeAllAndSubmit(round, helen, 4);
    gradeAllAndSubmit(round, dana, 2);
    Answer a = api().get("/calibration_rounds/" + round + "/report", helen);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    EXPECT_EQ(a.body["data"]["my_position"]["lean"], "lenient");
    EXPECT_DOUBLE_EQ(a.body["data"]["my_position"]["mean_deviation"].get<double>(), 2.0);
    EXPECT_EQ(a.body["data"]["graders"][1]["lean"], "aligned");
    // Every case split 4 against 2 with nothing between: alpha below zero.
    const Json& preparation = itemOf(a.body["data"], "preparation");
    EXPECT_TRUE(preparation["flagged"].get<bool>());
    EXPECT_DOUBLE_EQ(preparation["pct_exact"].get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(preparation["pct_within_one"].get<double>(), 0.0);
}

TEST_F(CalibrationReportTest, WithOneSubmittedGraderTheItemsAreLowData) {
    const std::string round = createRound("after_submit");
    gradeAllAndSubmit(round, dana, 3);
    // Helen's unsubmitted grades count for nothing.
    ASSERT_EQ(put("/calibration_rounds/" + round + "/grades/" + round + "-slot-1",
                  Json{{"response_json", {{"preparation", 1}}}}, helen)
                  .status,
              200);
    Answer a = api().get("/calibration_rounds/" + round + "/report", dana);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    EXPECT_EQ(a.body["data"]["overall"]["graders"], 1);
    const Json& preparation = itemOf(a.body["data"], "preparation");
    EXPECT_TRUE(preparation["low_data"].get<bool>());
    EXPECT_TRUE(preparation["statistic"].is_null());
    EXPECT_FALSE(preparation["flagged"].get<bool>());
    EXPECT_EQ(preparation["cases"][0]["distribution"], (Json::array({{{"value", 3}, {"count", 1}}})));
}

TEST_F(CalibrationReportTest, TheRevealPolicyHoldsTheReportBackEvenFromAnAdminWhoGrades) {
    // Helen made the open round and has not submitted her own grades.
    expectRefusal(report("helen-open", helen), 403, "submit_first");
    EXPECT_EQ(detail("helen-open", helen)["report_access"]["reason"], "submit_first");
    expectRefusal(report("helen-open", dana), 403, "submit_first");
    // After closing, everyone in the round reads it.
    const std::string round = createRound("after_close");
    gradeAllAndSubmit(round, dana, 3);
    Answer held = api().get("/calibration_rounds/" + round + "/report", dana);
    expectRefusal(held, 403, "after_close");
    expectRefusal(api().get("/calibration_rounds/" + round + "/report", helen), 403, "submit_first");
    gradeAllAndSubmit(round, helen, 3);
    EXPECT_EQ(api().get("/calibration_rounds/" + round + "/report", helen).status, 200);
    expectRefusal(api().get("/calibration_rounds/" + round + "/report", dana), 403, "after_close");
    ASSERT_EQ(api().post("/calibration_rounds/" + round + "/close", Json::object(), helen).status, 200);
    EXPECT_EQ(api().get("/calibration_rounds/" + round + "/report", dana).status, 200);
    // Outsiders, students and no token.
    EXPECT_EQ(report("helen-closed", marcus).status, 404);
    EXPECT_EQ(report("helen-closed", sam).status, 404);
    EXPECT_EQ(report("helen-closed", std::nullopt).status, 401);
    EXPECT_EQ(api().get("/calibration_rounds/" + roundId("no-such") + "/report", helen).status, 404);

    // The same rules over gRPC.
    v1::GetCalibrationReportRequest request;
    request.set_round_id(roundId("helen-open"));
    v1::GetCalibrationReportResponse reply;
    auto c = call(helen);
    ASSERT_TRUE(cbde->GetCalibrationReport(c.get(), request, &reply).ok());
    EXPECT_EQ(reply.error(), "failed_precondition:submit_first");
    EXPECT_EQ(reply.report_json(), "");
    request.set_round_id(roundId("helen-closed"));
    v1::GetCalibrationReportResponse closed;
    auto c2 = call(helen);
    ASSERT_TRUE(cbde->GetCalibrationReport(c2.get(), request, &closed).ok());
    EXPECT_EQ(closed.error(), "");
    EXPECT_EQ(closed.round().id(), roundId("helen-closed"));
    EXPECT_EQ(Json::parse(closed.report_json())["view"], "admin");
    EXPECT_FALSE(Json::parse(closed.report_json()).contains("trend"));
    // The three seeded closed rounds and the one closed above.
    EXPECT_EQ(Json::parse(closed.trend_json()).size(), 4u);
    v1::GetCalibrationReportResponse outsider;
    auto c3 = call(marcus);
    ASSERT_TRUE(cbde->GetCalibrationReport(c3.get(), request, &outsider).ok());
    EXPECT_EQ(outsider.error(), "not_found");
}

TEST_F(CalibrationReportTest, OnlyTheAdminAnchorsAClosedRoundOncePerCaseAndItem) {
    expectRefusal(put("/calibration_rounds/" + roundId("helen-open") + "/anchors",
                      Json{{"slot_id", slotId("helen-open", 1)}, {"item_key", "preparation"}, {"value", 3},
                           {"rationale", "Early."}},
                      helen),
                  409, "round_open");
    EXPECT_EQ(setAnchor("helen-closed", anchorBody(3, "preparation", 3), dana).status, 403);
    EXPECT_EQ(setAnchor("helen-closed", anchorBody(3, "preparation", 3), marcus).status, 404);
    EXPECT_EQ(setAnchor("helen-closed", anchorBody(3, "preparation", 3), std::nullopt).status, 401);

    Answer first = setAnchor("helen-closed", anchorBody(3, "preparation", 3), helen);
    ASSERT_EQ(first.status, 200) << first.body.dump();
    ASSERT_EQ(first.body["data"].size(), 3u);
    Answer second = setAnchor("helen-closed", anchorBody(3, "preparation", 2, "  Rethought: short margins.  "), helen);
    ASSERT_EQ(second.status, 200) << second.body.dump();
    const Json anchors = api().get("/calibration_rounds/" + roundId("helen-closed") + "/anchors", dana).body["data"];
    ASSERT_EQ(anchors.size(), 3u);
    const Json& replaced = anchors[2];
    EXPECT_EQ(replaced["slot_id"], slotId("helen-closed", 3));
    EXPECT_EQ(replaced["value"], 2);
    EXPECT_EQ(replaced["rationale"], "Rethought: short margins.");
    EXPECT_EQ(replaced["item_label"], "Preparation design");
    EXPECT_EQ(replaced["set_by_name"], "Helen Brooks");
    EXPECT_EQ(itemOf(report("helen-closed", helen).body["data"], "preparation")["cases"][2]["anchor"], 2);
}

TEST_F(CalibrationReportTest, AnAnchorNeedsAScoredItemAValueAndARationale) {
    const std::string longest(4000, 'x');
    struct Bad {
        const char* what;
        Json body;
        int status;
    };
    const Bad bad[] = {
        {"free text is not scored", anchorBody(1, "comments", "fine"), 400},
        {"no such item", anchorBody(1, "nothing", 3), 400},
        {"no value", anchorBody(1, "preparation", nullptr), 400},
        {"a list is no value", anchorBody(1, "preparation", Json::array({3})), 400},
        {"a blank rationale", anchorBody(1, "preparation", 3, "   "), 400},
        {"a rationale too long", anchorBody(1, "preparation", 3, longest + "x"), 400},
        {"a slot of another round", Json{{"slot_id", slotId("helen-open", 1)}, {"item_key", "preparation"},
                                         {"value", 3}, {"rationale", "Why."}}, 404},
        {"a slot id that is a number", Json{{"slot_id", 7}, {"item_key", "preparation"}, {"value", 3},
                                            {"rationale", "Why."}}, 400},
    };
    for (const Bad& b : bad) EXPECT_EQ(setAnchor("helen-closed", b.body, helen).status, b.status) << b.what;
    // Four thousand characters, two bytes each, are still one rationale.
    std::string accented;
    for (int i = 0; i < 4000; ++i) accented += "\xC3\xA9";
    EXPECT_EQ(setAnchor("helen-closed", anchorBody(1, "preparation", 4, accented), helen).status, 200);
    EXPECT_EQ(setAnchor("helen-closed", anchorBody(1, "preparation", 4, longest), helen).status, 200);

    // Over gRPC: the value is JSON text.
    v1::SetCalibrationRoundAnchorRequest request;
    request.set_round_id(roundId("helen-closed"));
    request.set_slot_id(slotId("helen-closed", 2));
    request.set_item_key("infection_control");
    request.set_value_json("true");
    request.set_rationale("Gloves changed between steps.");
    v1::SetCalibrationRoundAnchorResponse reply;
    auto c = call(helen);
    ASSERT_TRUE(cbde->SetCalibrationRoundAnchor(c.get(), request, &reply).ok());
    EXPECT_EQ(reply.error(), "");
    v1::ListCalibrationRoundAnchorsRequest list;
    list.set_round_id(roundId("helen-closed"));
    v1::ListCalibrationRoundAnchorsResponse anchors;
    auto c2 = call(dana);
    ASSERT_TRUE(cbde->ListCalibrationRoundAnchors(c2.get(), list, &anchors).ok());
    bool found = false;
    for (const auto& a : anchors.anchors())
        found = found || (a.item_key() == "infection_control" && a.value_json() == "true" && a.has_set_at());
    EXPECT_TRUE(found);
    request.set_value_json("{not json");
    v1::SetCalibrationRoundAnchorResponse broken;
    auto c3 = call(helen);
    ASSERT_TRUE(cbde->SetCalibrationRoundAnchor(c3.get(), request, &broken).ok());
    EXPECT_EQ(broken.error(), "invalid_argument");
    request.set_value_json("3");
    v1::SetCalibrationRoundAnchorResponse byGrader;
    auto c4 = call(dana);
    ASSERT_TRUE(cbde->SetCalibrationRoundAnchor(c4.get(), request, &byGrader).ok());
    EXPECT_EQ(byGrader.error(), "permission_denied");
}

TEST_F(CalibrationReportTest, TheSchoolsFacultyFindTheAnchoredCasesInTheLibrary) {
    Answer a = api().get("/spaces/" + umich + "/calibration/anchors", dana);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    ASSERT_EQ(a.body["data"].size(), 1u);
    const Json& winter = a.body["data"][0];
    EXPECT_EQ(winter["round_id"], roundId("helen-closed"));
    EXPECT_EQ(winter["round_name"], "Crown preparations, winter");
    EXPECT_EQ(winter["template_name"], "Crown preparation grading");
    ASSERT_EQ(winter["cases"].size(), 2u);
    EXPECT_EQ(winter["cases"][0]["label"], "Case A");
    EXPECT_EQ(winter["cases"][0]["anchors"][0]["item_label"], "Preparation design");
    EXPECT_EQ(winter["cases"][1]["anchors"][0]["value"], "Maintained");
    // The winter round hid its case text from graders: so does the library.
    EXPECT_FALSE(winter["cases"][0].contains("title"));
    EXPECT_EQ(api().get("/spaces/" + umich + "/calibration/anchors", helen).body["data"], a.body["data"]);
    EXPECT_EQ(api().get("/spaces/" + umich + "/calibration/anchors", sam).status, 403);
    EXPECT_EQ(api().get("/spaces/" + ucsf + "/calibration/anchors", helen).status, 404);
    EXPECT_EQ(api().get("/spaces/" + umich + "/calibration/anchors", std::nullopt).status, 401);

    v1::ListCalibrationExemplarsRequest request;
    request.set_school_space_id(umich);
    v1::ListCalibrationExemplarsResponse reply;
    auto c = call(helen);
    ASSERT_TRUE(cbde->ListCalibrationExemplars(c.get(), request, &reply).ok());
    ASSERT_EQ(reply.rounds_size(), 1);
    EXPECT_EQ(reply.rounds(0).cases_size(), 2);
    EXPECT_EQ(reply.rounds(0).cases(1).anchors(0).value_json(), "\"Maintained\"");
    v1::ListCalibrationExemplarsResponse student;
    auto c2 = call(sam);
    ASSERT_TRUE(cbde->ListCalibrationExemplars(c2.get(), request, &student).ok());
    EXPECT_EQ(student.error(), "permission_denied");
    EXPECT_EQ(student.rounds_size(), 0);
}

TEST_F(CalibrationReportTest, ANewRoundTellsEachOtherGraderOfIt) {
    const std::string round = createRound("after_submit");
    auto invitesOf = [&](const std::string& token, const std::string& member) {
        Answer a = api().get("/notifications/by_user/" + member, token);
        EXPECT_EQ(a.status, 200) << a.body.dump();
        const Json& list = a.body.is_array() ? a.body : a.body["data"];
        std::vector<Json> found;
        for (const Json& n : list)
            if (n.value("type", "") == "cbdeCalibrationInvite" && n.value("referenceId", "") == round)
                found.push_back(n);
        return found;
    };
    const auto danas = invitesOf(dana, demoMemberId("dana-reyes"));
    ASSERT_EQ(danas.size(), 1u);
    EXPECT_EQ(danas[0]["referenceId"], round);
    EXPECT_EQ(danas[0]["senderId"], demoMemberId("helen-brooks"));
    // The maker is told nothing of her own round.
    EXPECT_TRUE(invitesOf(helen, demoMemberId("helen-brooks")).empty());
}

}  // namespace
}  // namespace quorvane::devserver::testing
