// The drop area over real HTTP as the demo member and hostile members meet
// it: her inbox, each action on an item with its 409 once decided, the
// confirm of a batch with every result, undo (refused once the filed CE
// entry changed), and every refusal: another member's items and batches,
// wrong types and no token.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/drop/drop_api.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver::testing {
namespace {

class DropApiTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        dana = api().signIn().access;
        marcus = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    }
    Json inbox(const std::string& token, const std::string& query = "?status=proposed") {
        Answer a = api().get("/api/drop/inbox" + query, token);
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return a.body["items"];
    }
    Json itemOf(const std::string& token, const std::string& id) {
        for (const Json& i : inbox(token, "")) if (i["id"] == id) return i;
        return Json();
    }
    static std::string action(const std::string& id, const char* verb) { return "/api/drop/items/" + id + "/" + verb; }
    static std::string batchPath(const std::string& id) { return "/api/drop/batches/" + id + "/confirm"; }
    std::string dana, marcus;
    const std::string course = demoDropItemId("dana-reyes/implant-course");
    const std::string cv = demoDropItemId("dana-reyes/cv");
    const std::string check = demoDropItemId("dana-reyes/infection-control");
    const std::string license = demoDropItemId("dana-reyes/nc-license");
    const std::string unknown = demoDropItemId("dana-reyes/unknown-page");
    const std::string loose = demoDropItemId("dana-reyes/practice-hours");
    const std::string cpr = demoDropItemId("dana-reyes/cpr-course");
    const std::string scan = demoDropBatchId("dana-reyes/monday-scan");
    const std::string renewal = demoDropBatchId("dana-reyes/license-renewal");
    const std::string marcusItem = demoDropItemId("marcus-chen/endo-course");
    const std::string marcusBatch = demoDropBatchId("marcus-chen/scan");
};

TEST_F(DropApiTest, TheInboxHoldsTheSeededBandsBatchesAndRefusal) {
    const Json items = inbox(dana);
    ASSERT_EQ(items.size(), 6u) << items.dump();
    std::map<std::string, std::string> bands;
    for (const Json& i : items) bands[i["id"]] = i["band"];
    EXPECT_EQ(bands[course], "ready");
    EXPECT_EQ(bands[check], "check");
    EXPECT_EQ(bands[unknown], "unknown");
    EXPECT_TRUE(itemOf(dana, loose)["batch_id"].is_null());
    const Json refused = itemOf(dana, demoDropItemId("dana-reyes/patient-chart"));
    EXPECT_EQ(refused["status"], "refused");
    EXPECT_EQ(refused["refusal"]["code"], "patient_content");
    EXPECT_EQ(refused["refusal"]["offer_start_case"], true);
    EXPECT_EQ(inbox(marcus).size(), 1u);
}

TEST_F(DropApiTest, ACertificateFilesIntoTheCeEntriesAndIsUndone) {
    Answer filed = api().post(action(course, "confirm"), Json{{"fields", {{"hours", 2.5}}}}, dana);
    ASSERT_EQ(filed.status, 200) << filed.body.dump();
    EXPECT_EQ(filed.body["destination_table"], "ce_entries");
    EXPECT_EQ(filed.body["item"]["status"], "edited");
    EXPECT_EQ(filed.body["item"]["proposed"]["hours"], 2.5);
    EXPECT_EQ(filed.body["item"]["destination_id"], filed.body["destination_id"]);
    EXPECT_EQ(api().post(action(course, "confirm"), Json::object(), dana).status, 409);
    EXPECT_EQ(api().post(action(course, "dismiss"), Json::object(), dana).status, 409);
    Answer undone = api().post(action(course, "undo"), Json::object(), dana);
    ASSERT_EQ(undone.status, 200) << undone.body.dump();
    EXPECT_EQ(undone.body["item"]["status"], "undone");
    EXPECT_EQ(api().post(action(course, "undo"), Json::object(), dana).body["error"], "not_filed");
    // Filed last week and changed since.
    Answer late = api().post(action(cpr, "undo"), Json::object(), dana);
    EXPECT_EQ(late.status, 409);
    EXPECT_EQ(late.body["error"], "edited_since");
}

TEST_F(DropApiTest, RetypeDismissAndAnUnknownItemThatCannotFile) {
    EXPECT_EQ(api().post(action(unknown, "confirm"), Json::object(), dana).status, 422);
    Answer retyped = api().post(action(unknown, "retype"), Json{{"type", "credential:dea_registration"}}, dana);
    ASSERT_EQ(retyped.status, 200) << retyped.body.dump();
    EXPECT_EQ(retyped.body["item"]["type"], "credential:dea_registration");
    EXPECT_EQ(retyped.body["item"]["band"], "check");
    Answer dismissed = api().post(action(check, "dismiss"), Json(), dana);
    ASSERT_EQ(dismissed.status, 200);
    EXPECT_EQ(dismissed.body["item"]["status"], "dismissed");
    EXPECT_EQ(api().post(action(check, "retype"), Json{{"type", "cv"}}, dana).status, 409);
}

TEST_F(DropApiTest, ABatchConfirmAnswersEachItem) {
    Answer a = api().post(batchPath(scan), Json{{"item_ids", {course, check, course, license, "nobody", cv}}}, dana);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    std::vector<std::string> results;
    for (const Json& r : a.body["results"]) results.push_back(r["result"]);
    EXPECT_EQ(results, (std::vector<std::string>{"confirmed", "not_ready", "duplicate", "not_found", "not_found",
                                                 "confirmed"}));
    EXPECT_EQ(a.body["results"][5]["index"], 5);
    EXPECT_EQ(a.body["results"][5]["item_id"], cv);
    Answer again = api().post(batchPath(scan), Json{{"item_ids", {course}}}, dana);
    EXPECT_EQ(again.body["results"][0]["result"], "already_decided");
    EXPECT_EQ(itemOf(dana, license)["status"], "proposed");
}

TEST_F(DropApiTest, HostileRequestsReadAndChangeNothing) {
    struct Case {
        std::string path;
        Json body;
        std::optional<std::string> token;
        int status;
    };
    const Case cases[] = {
        {action(course, "confirm"), Json::object(), marcus, 404},  // another member's item
        {action(course, "dismiss"), Json::object(), marcus, 404},
        {action(course, "retype"), Json{{"type", "cv"}}, marcus, 404},
        {action(cpr, "undo"), Json::object(), marcus, 404},
        {action(marcusItem, "confirm"), Json::object(), dana, 404},
        {batchPath(scan), Json{{"item_ids", {course}}}, marcus, 404},  // another member's batch
        {batchPath(marcusBatch), Json{{"item_ids", {marcusItem}}}, dana, 404},
        {action(demoDropItemId("nobody"), "confirm"), Json::object(), dana, 404},
        {action(course, "confirm"), Json::object(), std::nullopt, 401},
        {batchPath(scan), Json{{"item_ids", {course}}}, std::nullopt, 401},
        {action(course, "confirm"), Json{{"fields", "all"}}, dana, 400},
        {action(course, "confirm"), Json{{"fields", {{"hours", Json::array()}}}}, dana, 400},
        {action(course, "confirm"), Json{{"fields", {{"title", true}}}}, dana, 400},
        {action(course, "retype"), Json{{"type", 3}}, dana, 400},
        {action(course, "retype"), Json{{"type", "radiograph"}}, dana, 400},
        {action(course, "retype"), Json{{"type", "credential"}}, dana, 400},
        {action(course, "retype"), Json::object(), dana, 400},
        {batchPath(scan), Json{{"item_ids", course}}, dana, 400},
        {batchPath(scan), Json{{"item_ids", {1, 2}}}, dana, 400},
        {batchPath(scan), Json::object(), dana, 400},
    };
    for (const Case& c : cases) {
        Answer a = api().post(c.path, c.body, c.token);
        EXPECT_EQ(a.status, c.status) << c.path << " " << c.body.dump();
    }
    EXPECT_EQ(api().get("/api/drop/inbox").status, 401);
    EXPECT_EQ(api().get("/api/drop/inbox?status=maybe", dana).status, 400);
    EXPECT_EQ(itemOf(dana, course)["status"], "proposed");
    EXPECT_EQ(itemOf(dana, course)["type"], "ce_certificate");
    EXPECT_EQ(itemOf(marcus, marcusItem)["status"], "proposed");
}

}  // namespace
}  // namespace quorvane::devserver::testing
