// The member's availability and credentials over real HTTP: the case
// chat's schedule and credential cards carry what the area's store holds
// for the acting member; set_my_availability, previewed and confirmed,
// replaces that member's own schedule and no one else's, and
// add_my_credential adds to the member's own list, unverified; a borrowed,
// altered, expired or missing token and malformed arguments are refused.
// Then the rubric, treatment plan and digest cards and their tools: only
// the grader grades, with the server's attestation; only the case's owner
// plans; marking read touches only the member's own notifications.
#include "devserver/areas/assistant/assistant_script.h"
#include "devserver/areas/postable/posts_api.h"
#include "platform/genui/a2ui_text_splitter.h"
#include "tests/devserver/dev_server_fixture.h"

namespace quorvane::devserver::testing {
namespace {

class AvailabilityToolTest : public DevServerTest {
protected:
    void SetUp() override {
        auto options = testOptions(clock());
        options.settings["assistant-pause"] = "0";
        startServer(std::move(options));
        dana = api().signIn().access;
        marcus = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    }

    Json scheduleCard(const std::string& bearer) { return card("Show my weekly schedule", bearer); }

    // The first component of the card the case chat answers `turn` with.
    Json card(const std::string& turn, const std::string& bearer) {
        httplib::Client client("127.0.0.1", server_->port());
        client.set_read_timeout(10, 0);
        httplib::Headers headers{{"Authorization", "Bearer " + bearer}, {"Accept", "text/event-stream"}};
        const Json body{{"caseId", demoCaseId("crown-upper-molar")},
                        {"messages", Json::array({{{"role", "user"}, {"content", turn}}})}};
        auto result = client.Post("/ai/case-chat/stream", headers, body.dump(), "application/json");
        if (!result || result->status != 200) return nullptr;
        platform::genui::A2uiTextSplitter splitter;
        std::vector<Json> messages;
        auto take = [&](std::vector<platform::genui::A2uiTextSplitter::Piece> pieces) {
            for (auto& p : pieces)
                if (p.message) messages.push_back(*p.message);
        };
        std::size_t at = 0;
        const std::string& raw = result->body;
        while ((at = raw.find("data: ", at)) != std::string::npos) {
            const auto end = raw.find('\n', at);
            Json frame = Json::parse(raw.substr(at + 6, end - at - 6));
            if (frame.value("type", "") == "token") take(splitter.add(frame.value("content", "")));
            at = end;
        }
        take(splitter.finish());
        for (const auto& m : messages)
            if (m.contains("updateComponents")) return m["updateComponents"]["components"][0];
        return nullptr;
    }

    Answer preview(const Json& args, const std::string& bearer) {
        return api().post("/ai/tools/set_my_availability/preview", Json{{"arguments", args}}, bearer);
    }
    Answer execute(const Json& args, const Json& token, const std::string& bearer) {
        Json body{{"arguments", args}};
        if (!token.is_null()) body["confirmation_token"] = token;
        return api().post("/ai/tools/set_my_availability/execute", body, bearer);
    }

    static Json week(const char* start) {
        return Json{{"weeks", 2},
                    {"patterns", Json::array({{{"day_of_week", "Tuesday"}, {"start_time", start}, {"end_time", "16:00"}}})},
                    {"exceptions", Json::array()}};
    }

    std::string dana;
    std::string marcus;
};

TEST_F(AvailabilityToolTest, TheScheduleCardCarriesTheDemoMembersSeededWeek) {
    const Json card = scheduleCard(dana);
    ASSERT_TRUE(card.is_object());
    EXPECT_EQ(card["component"], "ScheduleGrid");
    EXPECT_EQ(card["submitTool"], "set_my_availability");
    EXPECT_EQ(card["editable"], true);
    EXPECT_EQ(card["weeks"], 1);
    ASSERT_EQ(card["patterns"].size(), 5u);
    EXPECT_EQ(card["patterns"][0], (Json{{"dayOfWeek", "Monday"}, {"startTime", "08:30"}, {"endTime", "17:00"},
                                         {"locationId", ::quorvane::devserver::demoId("location", "dana-practice")},
                                         {"locationName", "Reyes Family Dentistry"}}));
    EXPECT_FALSE(card["patterns"][4].contains("locationId"));
    ASSERT_EQ(card["exceptions"].size(), 2u);
    EXPECT_EQ(card["exceptions"][1],
              (Json{{"date", "2026-01-11"}, {"kind", "extra"}, {"startTime", "10:00"}, {"endTime", "14:00"}}));
    // Someone with nothing saved gets an empty card, not Dana's week.
    const Json other = scheduleCard(marcus);
    ASSERT_TRUE(other.is_object());
    EXPECT_TRUE(other["patterns"].empty());
    EXPECT_TRUE(other["exceptions"].empty());
}

TEST_F(AvailabilityToolTest, AConfirmedScheduleReplacesOnlyTheActingMembersOwn) {
    const Json args = week("09:00");
    auto p = preview(args, dana);
    ASSERT_EQ(p.status, 200);
    EXPECT_EQ(p.body["is_write"], true);
    EXPECT_EQ(p.body["preview"]["blocks"], 1);
    ASSERT_TRUE(p.body["confirmation_token"].is_string());
    auto done = execute(args, p.body["confirmation_token"], dana);
    ASSERT_EQ(done.status, 200);
    EXPECT_EQ(done.body["ok"], true);
    const Json card = scheduleCard(dana);
    EXPECT_EQ(card["weeks"], 2);
    ASSERT_EQ(card["patterns"].size(), 1u);
    EXPECT_EQ(card["patterns"][0]["dayOfWeek"], "Tuesday");
    EXPECT_EQ(card["patterns"][0]["startTime"], "09:00");
    EXPECT_TRUE(scheduleCard(marcus)["patterns"].empty());
}

TEST_F(AvailabilityToolTest, BorrowedAlteredMissingAndExpiredTokensAndMalformedSchedulesAreRefused) {
    const Json args = week("09:00");
    // Dana's token in Marcus's hands.
    auto p = preview(args, dana);
    EXPECT_EQ(execute(args, p.body["confirmation_token"], marcus).status, 400);
    // The same token with other hours.
    EXPECT_EQ(execute(week("07:00"), p.body["confirmation_token"], dana).status, 400);
    EXPECT_EQ(execute(args, nullptr, dana).status, 400);
    // Without its lists the schedule is refused, whatever the token says.
    const Json broken{{"weeks", 1}, {"patterns", "every day"}};
    auto pb = preview(broken, dana);
    auto refused = execute(broken, pb.body["confirmation_token"], dana);
    EXPECT_EQ(refused.status, 422);
    EXPECT_EQ(refused.body["error"], "invalid_arguments");
    EXPECT_EQ(api().post("/ai/tools/set_my_availability/preview", Json{{"arguments", args}}, std::nullopt).status, 401);
    auto late = preview(args, dana);
    clock().advance(std::chrono::seconds(301));
    const std::string again = api().signIn().access;
    EXPECT_EQ(execute(args, late.body["confirmation_token"], again).status, 410);
    // Nothing of the above changed the seeded week.
    EXPECT_EQ(scheduleCard(again)["patterns"].size(), 5u);
}

TEST_F(AvailabilityToolTest, TheCredentialCardListsTheMembersOwnAndAnAdditionJoinsThem) {
    const Json shown = card("Show my credentials", dana);
    ASSERT_TRUE(shown.is_object());
    EXPECT_EQ(shown["component"], "CredentialCard");
    EXPECT_EQ(shown["addTool"], "add_my_credential");
    ASSERT_EQ(shown["credentials"].size(), 3u);
    EXPECT_EQ(shown["credentials"][0], (Json{{"id", ::quorvane::devserver::demoId("credential", "dana-nc-license")},
                                             {"type", "license"}, {"number", "NC-48213"}, {"state", "NC"},
                                             {"issuedAt", "2015-06-01"}, {"expiresAt", "2027-01-12"}, {"status", "valid"}}));
    EXPECT_EQ(shown["credentials"][1]["status"], "expiring");
    EXPECT_TRUE(card("my licences", marcus)["credentials"].empty());

    const Json args{{"type", "cert"}, {"number", "BLS-2291"}, {"expires_at", "2027-05-01"}};
    auto p = api().post("/ai/tools/add_my_credential/preview", Json{{"arguments", args}}, dana);
    ASSERT_EQ(p.status, 200);
    EXPECT_EQ(p.body["is_write"], true);
    // Dana's token does not add to Marcus's list.
    EXPECT_EQ(api().post("/ai/tools/add_my_credential/execute",
                         Json{{"arguments", args}, {"confirmation_token", p.body["confirmation_token"]}}, marcus).status,
              400);
    auto done = api().post("/ai/tools/add_my_credential/execute",
                           Json{{"arguments", args}, {"confirmation_token", p.body["confirmation_token"]}}, dana);
    ASSERT_EQ(done.status, 200);
    const Json after = card("Show my credentials", dana);
    ASSERT_EQ(after["credentials"].size(), 4u);
    EXPECT_EQ(after["credentials"][3]["number"], "BLS-2291");
    EXPECT_EQ(after["credentials"][3]["expiresAt"], "2027-05-01");
    // The server, not the member, says how it stands.
    EXPECT_EQ(after["credentials"][3]["status"], "unverified");
    EXPECT_TRUE(card("my licences", marcus)["credentials"].empty());

    for (const Json& bad : {Json{{"type", "diploma"}, {"number", "X1"}}, Json{{"type", "npi"}, {"number", "  "}}}) {
        auto pb = api().post("/ai/tools/add_my_credential/preview", Json{{"arguments", bad}}, dana);
        auto refused = api().post("/ai/tools/add_my_credential/execute",
                                  Json{{"arguments", bad}, {"confirmation_token", pb.body["confirmation_token"]}}, dana);
        EXPECT_EQ(refused.status, 422) << bad.dump();
    }
    EXPECT_EQ(card("Show my credentials", dana)["credentials"].size(), 4u);
}

class WorkToolsTest : public AvailabilityToolTest {
protected:
    // A tool previewed and then run with the token the preview gave.
    Answer confirm(const std::string& tool, const Json& args, const std::string& bearer, const Json* runArgs = nullptr) {
        auto p = api().post("/ai/tools/" + tool + "/preview", Json{{"arguments", args}}, bearer);
        if (p.status != 200) return p;
        return api().post("/ai/tools/" + tool + "/execute",
                          Json{{"arguments", runArgs ? *runArgs : args}, {"confirmation_token", p.body["confirmation_token"]}},
                          bearer);
    }
    static Json gradeOf(const Json& rubric) {
        Json scores = Json::array();
        for (const auto& c : rubric["criteria"]) scores.push_back(Json{{"criterion_id", c["id"]}, {"score", c["max"]}});
        return Json{{"submission_id", rubric["submissionId"]}, {"scores", scores}, {"attestation", rubric["attestation"]}};
    }
};

TEST_F(WorkToolsTest, OnlyTheGraderGradesAndOnlyWithTheServersAttestation) {
    const Json rubric = card("Grade my next submission", dana);
    ASSERT_TRUE(rubric.is_object());
    EXPECT_EQ(rubric["component"], "SubmissionRubric");
    EXPECT_EQ(rubric["submitTool"], "grade_submission");
    ASSERT_FALSE(rubric["criteria"].empty());
    const Json grade = gradeOf(rubric);
    // The preview carries the server's own sentence.
    auto p = api().post("/ai/tools/grade_submission/preview", Json{{"arguments", grade}}, dana);
    ASSERT_EQ(p.status, 200);
    EXPECT_EQ(p.body["preview"]["attestation"], rubric["attestation"]);
    // Someone who does not grade it can neither preview nor run it.
    EXPECT_EQ(api().post("/ai/tools/grade_submission/preview", Json{{"arguments", grade}}, marcus).status, 403);
    EXPECT_EQ(confirm("grade_submission", grade, marcus).status, 403);
    Json unknown = grade;
    unknown["submission_id"] = "no-such-submission";
    EXPECT_EQ(confirm("grade_submission", unknown, dana).status, 404);
    // Another sentence, even a previewed one, is refused.
    Json altered = grade;
    altered["attestation"] = "I looked at it.";
    auto refused = confirm("grade_submission", altered, dana);
    EXPECT_EQ(refused.status, 422);
    EXPECT_EQ(refused.body["error"], "attestation_mismatch");
    Json over = grade;
    over["scores"][0]["score"] = 999;
    EXPECT_EQ(confirm("grade_submission", over, dana).status, 422);
    Json partial = grade;
    partial["scores"].erase(0);
    EXPECT_EQ(confirm("grade_submission", partial, dana).status, 422);
    // A token for one grade does not carry another.
    auto done = confirm("grade_submission", grade, dana, &over);
    EXPECT_EQ(done.status, 400);
    auto recorded = confirm("grade_submission", grade, dana);
    ASSERT_EQ(recorded.status, 200);
    EXPECT_EQ(recorded.body["ok"], true);
    // Graded: the next rubric is the other submission.
    EXPECT_NE(card("Grade my next submission", dana)["submissionId"], rubric["submissionId"]);
    EXPECT_EQ(card("Grade my next submission", marcus), nullptr);
}

TEST_F(WorkToolsTest, OnlyTheCasesOwnerReplacesItsTreatmentPlan) {
    const Json table = card("Show the treatment plan", dana);
    ASSERT_TRUE(table.is_object());
    EXPECT_EQ(table["component"], "TreatmentPlanTable");
    EXPECT_EQ(table["arguments"]["case_id"], demoCaseId("crown-upper-molar"));
    ASSERT_EQ(table["rows"].size(), 3u);
    EXPECT_EQ(table["rows"][0]["areas"], Json::array({"3"}));
    EXPECT_EQ(table["rows"][2]["change"], "add");
    const Json args{{"case_id", demoCaseId("crown-upper-molar")},
                    {"rows", Json::array({{{"treatment_id", table["rows"][1]["treatmentId"]}, {"areas", Json::array({"3", "4"})}}})}};
    EXPECT_EQ(api().post("/ai/tools/set_case_treatment_plan/preview", Json{{"arguments", args}}, marcus).status, 403);
    EXPECT_EQ(confirm("set_case_treatment_plan", args, marcus).status, 403);
    Json missing = args;
    missing["case_id"] = "no-such-case";
    EXPECT_EQ(confirm("set_case_treatment_plan", missing, dana).status, 404);
    for (const Json& rows : {Json("all"), Json::array({{{"treatment_id", "not-a-treatment"}, {"areas", Json::array()}}}),
                             Json::array({{{"treatment_id", table["rows"][1]["treatmentId"]}, {"areas", "3"}}})}) {
        Json bad = args;
        bad["rows"] = rows;
        EXPECT_EQ(confirm("set_case_treatment_plan", bad, dana).status, 422) << rows.dump();
    }
    // Nothing refused changed the plan.
    EXPECT_EQ(card("Show the treatment plan", dana)["rows"].size(), 3u);
    ASSERT_EQ(confirm("set_case_treatment_plan", args, dana).status, 200);
    const Json after = card("Show the treatment plan", dana);
    ASSERT_EQ(after["rows"].size(), 2u);
    EXPECT_EQ(after["rows"][0]["areas"], Json::array({"3", "4"}));
    EXPECT_EQ(after["rows"][1]["change"], "add");
}

TEST_F(WorkToolsTest, MarkingReadTouchesOnlyTheMembersOwnNotifications) {
    const Json digest = card("What have I missed?", dana);
    ASSERT_TRUE(digest.is_object());
    EXPECT_EQ(digest["component"], "NotificationDigest");
    EXPECT_EQ(digest["markReadTool"], "mark_notifications_read");
    int total = 0;
    for (const auto& g : digest["groups"]) total += g["count"].get<int>();
    EXPECT_GE(total, 5);
    const std::string mine = digest["groups"][0]["items"][0]["id"];
    // Dana's notification is not Marcus's to clear, by id or by "all".
    EXPECT_EQ(confirm("mark_notifications_read", Json{{"ids", Json::array({mine})}}, marcus).status, 403);
    EXPECT_EQ(confirm("mark_notifications_read", Json{{"ids", Json::array({mine, 7})}}, dana).status, 422);
    EXPECT_EQ(confirm("mark_notifications_read", Json{{"ids", Json::array()}}, dana).status, 422);
    ASSERT_EQ(confirm("mark_notifications_read", Json{{"all", true}}, marcus).status, 200);
    auto count = [&](const Json& d) {
        int n = 0;
        for (const auto& g : d["groups"]) n += g["count"].get<int>();
        return n;
    };
    EXPECT_EQ(count(card("What have I missed?", dana)), total);
    auto one = confirm("mark_notifications_read", Json{{"ids", Json::array({mine})}}, dana);
    ASSERT_EQ(one.status, 200);
    EXPECT_EQ(one.body["data"]["marked"], 1);
    EXPECT_EQ(count(card("What have I missed?", dana)), total - 1);
    ASSERT_EQ(confirm("mark_notifications_read", Json{{"all", true}}, dana).status, 200);
    EXPECT_TRUE(card("What have I missed?", dana)["groups"].empty());
    EXPECT_EQ(api().post("/ai/tools/mark_notifications_read/preview", Json{{"arguments", {{"all", true}}}}, std::nullopt).status, 401);
}

TEST_F(WorkToolsTest, TheReferralNoteIsForGraceLiuAndOnlyCopies) {
    const Json note = card("Write a referral letter to Grace", dana);
    ASSERT_TRUE(note.is_object());
    EXPECT_EQ(note["component"], "ReferralNoteEditor");
    EXPECT_EQ(note["recipient"]["name"], "Grace Liu");
    EXPECT_EQ(note["deliverVia"], "copy");
    EXPECT_NE(note["body"].get<std::string>().find("Dana Reyes"), std::string::npos);
}

}  // namespace
}  // namespace quorvane::devserver::testing
