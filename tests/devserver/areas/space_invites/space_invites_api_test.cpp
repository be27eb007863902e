// The space-invitations area as its managers and hostile members meet it
// over real HTTP: the seeded mix with its flags, resend and cancel and what
// they change, and every refusal: a plain member, another space's manager,
// unknown ids and no token.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/space_invites/space_invites_api.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver::testing {
namespace {

class SpaceInvitesApiTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        dana = api().signIn().access;
        marcus = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    }
    std::string clubInvites() const { return "/spaces/" + demoSpaceId("implant-study-club") + "/invites"; }
    Json byId(const Json& list, const std::string& id) {
        for (const Json& i : list)
            if (i["id"] == id) return i;
        return Json();
    }
    std::string dana, marcus;
};

TEST_F(SpaceInvitesApiTest, TheOwnerReadsTheSeededMixWithItsFlags) {
    Answer a = api().get(clubInvites(), dana);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    const Json& data = a.body["data"];
    ASSERT_EQ(data.size(), 6u);
    struct Row {
        const char* name;
        const char* status;
        bool expiringSoon;
        bool isExpired;
        bool hasEmail;
    };
    const Row rows[] = {
        {"implant-pending", "pending", false, false, true},  {"implant-expiring", "pending", true, false, true},
        {"implant-expired", "expired", false, true, true},   {"implant-accepted", "accepted", false, false, true},
        {"implant-cancelled", "cancelled", false, false, true}, {"implant-no-address", "pending", false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const Json invite = byId(data, demoInviteId(r.name));
        ASSERT_TRUE(invite.is_object());
        EXPECT_EQ(invite["status"], r.status);
        EXPECT_EQ(invite["expiringSoon"], r.expiringSoon);
        EXPECT_EQ(invite["isExpired"], r.isExpired);
        EXPECT_EQ(invite["email"].is_string(), r.hasEmail);
        EXPECT_EQ(invite["accepted"], std::string(r.status) == "accepted");
    }
    EXPECT_EQ(byId(data, demoInviteId("implant-no-address"))["metadata"]["phone"], "+1 503 555 0142");
}

TEST_F(SpaceInvitesApiTest, ResendRenewsAndTellsWhetherMailWentAndCancelResolves) {
    const std::string expired = demoInviteId("implant-expired");
    Answer r = api().post("/invites/" + expired + "/resend", Json::object(), dana);
    ASSERT_EQ(r.status, 200) << r.body.dump();
    EXPECT_EQ(r.body, (Json{{"emailSent", true}}));
    Json after = byId(api().get(clubInvites(), dana).body["data"], expired);
    EXPECT_EQ(after["status"], "pending");
    EXPECT_EQ(after["isExpired"], false);

    Answer silent = api().post("/invites/" + demoInviteId("implant-no-address") + "/resend", Json::object(), dana);
    ASSERT_EQ(silent.status, 200);
    EXPECT_EQ(silent.body["emailSent"], false) << "renewed, but there is no address to mail";

    ASSERT_EQ(api().del("/invites/" + expired, dana).status, 200);
    EXPECT_EQ(byId(api().get(clubInvites(), dana).body["data"], expired)["status"], "cancelled");
    EXPECT_EQ(api().del("/invites/" + expired, dana).status, 409) << "already cancelled";
    EXPECT_EQ(api().post("/invites/" + demoInviteId("implant-accepted") + "/resend", Json::object(), dana).status, 409);
}

TEST_F(SpaceInvitesApiTest, OthersIdsUnknownIdsAndNoTokenAreRefused) {
    // Marcus is a plain member of the club; Dana a plain member of his forum.
    EXPECT_EQ(api().get(clubInvites(), marcus).status, 403);
    EXPECT_EQ(api().del("/invites/" + demoInviteId("implant-pending"), marcus).status, 403);
    EXPECT_EQ(api().post("/invites/" + demoInviteId("implant-pending") + "/resend", Json::object(), marcus).status, 403);
    EXPECT_EQ(api().get("/spaces/" + demoSpaceId("endo-forum") + "/invites", dana).status, 403);
    EXPECT_EQ(api().del("/invites/" + demoInviteId("endo-pending"), dana).status, 403);
    EXPECT_EQ(api().get("/spaces/" + demoSpaceId("endo-forum") + "/invites", marcus).status, 200);
    EXPECT_EQ(api().del("/invites/no-such-invite", dana).status, 404);
    EXPECT_EQ(api().get("/spaces/no-such-space/invites", dana).status, 404);
    EXPECT_EQ(api().get(clubInvites()).status, 401);
    EXPECT_EQ(api().post("/invites/" + demoInviteId("implant-pending") + "/resend", Json::object()).status, 401);
    // Nothing the refusals touched changed.
    EXPECT_EQ(byId(api().get(clubInvites(), dana).body["data"], demoInviteId("implant-pending"))["status"], "pending");
}

}  // namespace
}  // namespace quorvane::devserver::testing
