#include "tests/devserver/dev_server_fixture.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverEventsTest : public DevServerTest {
protected:
    Answer send(const Json& body) { return api().post("/api/events", body, token()); }
    const std::string& token() {
        if (token_.empty()) token_ = api().signIn().access;
        return token_;
    }
    std::string token_;
};

TEST_F(DevserverEventsTest, ABatchOfSafeEventsIsAccepted) {
    Json body = {{"events",
                  {{{"name", "map_layer_toggled"}, {"props", {{"layer", "practices"}, {"on", true}}}},
                   {{"name", "app_opened"}},
                   {{"name", "people_suggestions_shown"}, {"props", {{"count", -2}}}}}}};
    Answer answer = send(body);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, Json({{"accepted", 3}}));
    Json full = {{"events", Json::array()}};
    for (int i = 0; i < 100; ++i) full["events"].push_back({{"name", "app_opened"}});
    EXPECT_EQ(send(full).body["accepted"], 100);
}

TEST_F(DevserverEventsTest, TheFlagsSwitchEventsOn) {
    Answer answer = api().get("/app/flags", token());
    EXPECT_EQ(answer.body["flags"]["product_events"], "on");
}

TEST_F(DevserverEventsTest, AnythingMalformedRefusesTheWholeBatch) {
    Json tooMany = {{"events", Json::array()}};
    for (int i = 0; i < 101; ++i) tooMany["events"].push_back({{"name", "app_opened"}});
    Json manyProps = Json::object();
    for (int i = 0; i < 65; ++i) manyProps["k" + std::to_string(i)] = i;
    const std::vector<Json> bodies{
        Json::object(),
        {{"events", "app_opened"}},
        {{"events", Json::array()}},
        tooMany,
        {{"events", {"app_opened"}}},
        {{"events", {{{"props", {{"step", "one"}}}}}}},
        {{"events", {{{"name", ""}}}}},
        {{"events", {{{"name", "app-opened"}}}}},
        {{"events", {{{"name", std::string(65, 'a')}}}}},
        {{"events", {{{"name", 7}}}}},
        {{"events", {{{"name", "app_opened"}, {"props", "x"}}}}},
        {{"events", {{{"name", "app_opened"}, {"props", {{"v", 2.5}}}}}}},
        {{"events", {{{"name", "app_opened"}, {"props", {{"v", nullptr}}}}}}},
        {{"events", {{{"name", "app_opened"}, {"props", {{"v", "a b"}}}}}}},
        {{"events", {{{"name", "app_opened"}, {"props", {{"v", Json::array()}}}}}}},
        {{"events", {{{"name", "app_opened"}, {"props", {{"bad key", 1}}}}}}},
        {{"events", {{{"name", "app_opened"}, {"props", manyProps}}}}},
        {{"events", {{{"name", "app_opened"}, {"email", "a@b.c"}}}}},
        {{"events", {{{"name", "app_opened"}}, {{"name", "bad name"}}}}},
    };
    for (const Json& body : bodies) {
        Answer answer = send(body);
        EXPECT_EQ(answer.status, 400) << body.dump();
        EXPECT_EQ(answer.body["error"], "invalid_request") << body.dump();
    }
    Answer notJson = api().send("POST", "/api/events", "{events", token());
    EXPECT_EQ(notJson.status, 400);
}

TEST_F(DevserverEventsTest, EventsNeedASignedInMember) {
    Answer answer = api().post("/api/events", {{"events", {{{"name", "app_opened"}}}}});
    EXPECT_EQ(answer.status, 401);
    EXPECT_EQ(answer.body["error"], "invalid_token");
    EXPECT_EQ(api().get("/api/events", token()).status, 405);
}

}  // namespace
}  // namespace quorvane::devserver::testing
