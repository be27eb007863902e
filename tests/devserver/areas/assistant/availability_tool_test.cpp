// The member's availability and credentials over real HTTP: the case
// chat's schedule and credential cards carry what the area's store holds
// for the acting member; set_my_availability, previewed and confirmed,
// replaces that member's own schedule and no one else's, and
// add_my_credential adds to the member's own list, unverified; a borrowed,
// altered, expired or missing token and malformed arguments are refused.
#include "devserver/areas/assistant/assistant_script.h"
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

}  // namespace
}  // namespace quorvane::devserver::testing
