// The data export as members and callers without a token meet it: nothing
// before the first request, once a UTC day, pending and then ready with a
// link that runs out on the server's clock, each member's own only.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/data_export/data_export_api.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverDataExportTest : public DevServerTest {};

TEST_F(DevserverDataExportTest, OnceADayPendingThenReady) {
    const std::string dana = api().signIn().access;
    const std::string grace = api().signIn(memberEmail("grace-liu"), kTestPassword).access;
    EXPECT_EQ(api().get("/users/me/data-export", dana).status, 404);
    const std::int64_t askedAt = clock().clock()();
    Answer asked = api().post("/users/me/data-export", Json::object(), dana);
    ASSERT_EQ(asked.status, 202) << asked.body.dump();
    EXPECT_EQ(asked.body["data"].value("status", ""), "pending");
    EXPECT_EQ(api().post("/users/me/data-export", Json::object(), dana).status, 429);

    Answer pending = api().get("/users/me/data-export", dana);
    ASSERT_EQ(pending.status, 200);
    EXPECT_EQ(pending.body["data"].value("status", ""), "pending");
    EXPECT_FALSE(pending.body["data"].contains("linkExpiresAt"));
    EXPECT_EQ(api().get("/users/me/data-export", grace).status, 404) << "Dana's export is hers";

    clock().advance(std::chrono::seconds(DataExportApi::kPendingSeconds));
    Answer ready = api().get("/users/me/data-export", dana);
    EXPECT_EQ(ready.body["data"].value("status", ""), "ready");
    EXPECT_EQ(ready.body["data"].value("linkExpiresAt", std::int64_t{0}),
              (askedAt + DataExportApi::kLinkLifetimeSeconds) * 1000);

    clock().advance(std::chrono::hours(24));
    const std::string danaLater = api().signIn().access;
    const std::string graceLater = api().signIn(memberEmail("grace-liu"), kTestPassword).access;
    EXPECT_EQ(api().post("/users/me/data-export", Json::object(), danaLater).status, 202) << "the next day";
    EXPECT_EQ(api().post("/users/me/data-export", Json::object(), graceLater).status, 202) << "her own day";
    EXPECT_EQ(api().post("/users/me/data-export", Json::object(), graceLater).status, 429);
}

TEST_F(DevserverDataExportTest, WithoutATokenNothingIsReadOrAsked) {
    EXPECT_EQ(api().get("/users/me/data-export", std::string()).status, 401);
    EXPECT_EQ(api().post("/users/me/data-export", Json::object(), std::string()).status, 401);
    const std::string dana = api().signIn().access;
    EXPECT_EQ(api().get("/users/me/data-export", dana).status, 404);
}

}  // namespace
}  // namespace quorvane::devserver::testing
