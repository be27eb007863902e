// The administrators' space directory and bulk actions over real HTTP: the
// directory's keys, the refusals to members and to no token, every action's
// change to the store, the dry run's counts and its block for a space an
// organization owns, unknown ids, wrong types, and the generated spaces.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver::testing {
namespace {

class AdminSpacesApiTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        admin = api().signIn(memberEmail("alex-morgan"), kTestPassword).access;
        dana = api().signIn().access;
    }
    std::optional<Json> listed(const std::string& id) {
        Answer a = api().get("/admin/spaces", admin);
        EXPECT_EQ(a.status, 200) << a.body.dump();
        for (const Json& s : a.body["data"]) {
            if (s["id"] == id) return s;
        }
        return std::nullopt;
    }
    Answer bulk(const Json& body) { return api().post("/admin/spaces/bulk", body, admin); }
    std::string admin, dana;
};

TEST_F(AdminSpacesApiTest, TheDirectoryListsEverySpaceWithItsKeysToAdministratorsOnly) {
    Answer a = api().get("/admin/spaces", admin);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    ASSERT_TRUE(a.body["data"].is_array());
    ASSERT_GT(a.body["data"].size(), 3u);
    const auto school = listed(demoSpaceId("umich-dentistry"));
    ASSERT_TRUE(school);
    std::vector<std::string> keys;
    for (auto it = school->begin(); it != school->end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "space_name", "type", "template_id", "is_private", "owner_type",
                                              "owner_user_id", "owner_organization_id", "owner_email", "owner_name",
                                              "member_count", "created_at", "archived_at"}));
    EXPECT_EQ((*school)["template_id"], "dental_school");
    EXPECT_EQ((*school)["owner_type"], "organization");
    EXPECT_TRUE((*school)["member_count"].is_number_integer());
    EXPECT_TRUE((*school)["archived_at"].is_null());

    Answer member = api().get("/admin/spaces", dana);
    EXPECT_EQ(member.status, 403);
    EXPECT_EQ(member.body["error"], "forbidden");
    EXPECT_EQ(api().get("/admin/spaces").status, 401);
    const Json archive{{"action", "archive"}, {"space_ids", {demoSpaceId("perio-study-club")}}};
    EXPECT_EQ(api().post("/admin/spaces/bulk", archive, dana).status, 403);
    EXPECT_EQ(api().post("/admin/spaces/bulk", archive).status, 401);
    EXPECT_TRUE(listed(demoSpaceId("perio-study-club")).value()["archived_at"].is_null()) << "a refusal changes nothing";
}

TEST_F(AdminSpacesApiTest, EachActionChangesTheListedSpacesAndAnUnknownIdFails) {
    const std::string perio = demoSpaceId("perio-study-club");
    Answer archived = bulk(Json{{"action", "archive"}, {"space_ids", {perio, "no-such-space"}}});
    ASSERT_EQ(archived.status, 200) << archived.body.dump();
    EXPECT_EQ(archived.body["affected_ids"], Json::array({perio}));
    ASSERT_EQ(archived.body["failed"].size(), 1u);
    EXPECT_EQ(archived.body["failed"][0]["id"], "no-such-space");
    EXPECT_EQ(archived.body["audit_log_ids"].size(), 1u);
    EXPECT_TRUE(listed(perio).value()["archived_at"].is_string());

    ASSERT_EQ(bulk(Json{{"action", "toggle_visibility"}, {"space_ids", {perio}}, {"is_private", true}}).status, 200);
    EXPECT_EQ(listed(perio).value()["is_private"], true);
    ASSERT_EQ(bulk(Json{{"action", "toggle_visibility"}, {"space_ids", {perio}}, {"is_private", false}}).status, 200);
    EXPECT_EQ(listed(perio).value()["is_private"], false);
    ASSERT_EQ(bulk(Json{{"action", "change_template"}, {"space_ids", {perio}}, {"template_id", "dso"}}).status, 200);
    EXPECT_EQ(listed(perio).value()["template_id"], "dso");
}

TEST_F(AdminSpacesApiTest, BadBodiesAnswer400WithASentence) {
    const std::string perio = demoSpaceId("perio-study-club");
    const Json cases[] = {
        Json{{"action", "melt"}, {"space_ids", {perio}}},
        Json{{"action", "archive"}, {"space_ids", Json::array()}},
        Json{{"action", "archive"}},
        Json{{"action", "archive"}, {"space_ids", perio}},
        Json{{"action", "archive"}, {"space_ids", {7}}},
        Json{{"action", "change_template"}, {"space_ids", {perio}}},
        Json{{"action", "toggle_visibility"}, {"space_ids", {perio}}},
        Json{{"action", "toggle_visibility"}, {"space_ids", {perio}}, {"is_private", "true"}},
        Json{{"action", "archive"}, {"space_ids", {perio}}, {"dry_run", true}},
        Json{{"action", "hard_delete"}, {"space_ids", {perio}}, {"dry_run", "yes"}},
    };
    for (const Json& body : cases) {
        Answer a = bulk(body);
        EXPECT_EQ(a.status, 400) << body.dump();
        EXPECT_TRUE(a.body["error"].is_string()) << body.dump();
    }
    EXPECT_TRUE(listed(perio).value()["archived_at"].is_null());
}

TEST_F(AdminSpacesApiTest, TheDryRunCountsRowsAndTheDeleteRemovesThemButNotASpaceAnOrganizationOwns) {
    const std::string perio = demoSpaceId("perio-study-club");
    const std::string school = demoSpaceId("umich-dentistry");
    Answer dry = bulk(Json{{"action", "hard_delete"}, {"space_ids", {perio}}, {"dry_run", true}});
    ASSERT_EQ(dry.status, 200) << dry.body.dump();
    EXPECT_EQ(dry.body["destructive"], true);
    const Json& preflight = dry.body["preflight"];
    EXPECT_EQ(preflight["can_proceed"], true);
    ASSERT_EQ(preflight["per_space"].size(), 1u);
    const Json& counts = preflight["per_space"][0]["child_row_counts"];
    EXPECT_GT(counts["postables"].get<int>(), 0) << "the seed posts into the study club";
    EXPECT_GT(counts["members"].get<int>(), 0);
    int sum = 0;
    for (const auto& [table, n] : counts.items()) sum += n.get<int>();
    EXPECT_EQ(preflight["total_child_rows"], sum);
    EXPECT_TRUE(listed(perio)) << "a dry run deletes nothing";

    Answer blocked = bulk(Json{{"action", "hard_delete"}, {"space_ids", {perio, school}}, {"dry_run", true}});
    EXPECT_EQ(blocked.body["preflight"]["can_proceed"], false);
    EXPECT_TRUE(blocked.body["preflight"]["reason_if_blocked"].is_string());
    Answer refused = bulk(Json{{"action", "hard_delete"}, {"space_ids", {perio, school}}});
    EXPECT_EQ(refused.status, 400);
    ASSERT_EQ(refused.body["blocking_organizations"].size(), 1u);
    EXPECT_EQ(refused.body["blocking_organizations"][0]["space_id"], school);
    EXPECT_TRUE(listed(perio)) << "a refused delete deletes none of the spaces";

    Answer deleted = bulk(Json{{"action", "hard_delete"}, {"space_ids", {perio}}});
    ASSERT_EQ(deleted.status, 200) << deleted.body.dump();
    EXPECT_EQ(deleted.body["affected_ids"], Json::array({perio}));
    EXPECT_FALSE(listed(perio));
    EXPECT_EQ(api().get("/spaces/" + perio, dana).status, 404);
    Answer again = bulk(Json{{"action", "hard_delete"}, {"space_ids", {perio}}, {"dry_run", true}});
    EXPECT_EQ(again.body["preflight"]["total_child_rows"], 0) << "its posts went with it";
}

TEST_F(AdminSpacesApiTest, TheSettingAddsGeneratedSpacesToTheDirectoryOnly) {
    const std::size_t before = api().get("/admin/spaces", admin).body["data"].size();
    auto options = testOptions(clock());
    options.settings["admin-spaces-extra"] = "250";
    startServer(options);
    admin = api().signIn(memberEmail("alex-morgan"), kTestPassword).access;
    Answer a = api().get("/admin/spaces", admin);
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.body["data"].size(), before + 250);
    EXPECT_EQ(a.body["data"].back()["is_private"], true);
    EXPECT_EQ(a.body["data"].back()["member_count"], 0);
}

}  // namespace
}  // namespace quorvane::devserver::testing
