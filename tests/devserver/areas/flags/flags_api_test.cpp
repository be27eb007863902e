#include "tests/devserver/dev_server_fixture.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverFlagsTest : public DevServerTest {};

TEST_F(DevserverFlagsTest, TheFlagsArriveUnderFlagsWithEveryAreaOnRest) {
    Answer answer = api().get("/app/flags", api().signIn().access);
    ASSERT_EQ(answer.status, 200);
    ASSERT_TRUE(answer.body["flags"].is_object());
    const Json& flags = answer.body["flags"];
    for (const char* area : {"chat", "notifications", "feed", "posts", "spaces", "profiles", "users",
                             "organizations", "galleries", "invites", "schedules", "jobs", "cbde", "locations",
                             "assistant"}) {
        EXPECT_EQ(flags.value(std::string("grpc_") + area, ""), "off") << area;
    }
}

TEST_F(DevserverFlagsTest, ShareReferralsFollowTheirSettingOffUnlessOn) {
    EXPECT_EQ(api().get("/app/flags", api().signIn().access).body["flags"].value("share_referrals", ""), "off");
    DevServerOptions options = testOptions(clock_);
    options.settings["share-referrals"] = "on";
    startServer(std::move(options));
    EXPECT_EQ(api().get("/app/flags", api().signIn().access).body["flags"].value("share_referrals", ""), "on");
}

TEST_F(DevserverFlagsTest, ThePracticeSetupAddressIsATestHttpsAddressUnlessSet) {
    const std::string url = api().get("/app/flags", api().signIn().access).body["flags"].value("pms_practice_setup_url", "");
    EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
    EXPECT_NE(url.find(".test/"), std::string::npos) << url;
    DevServerOptions options = testOptions(clock_);
    options.settings["pms-practice-setup-url"] = "http://plain.example/setup";
    startServer(std::move(options));
    EXPECT_EQ(api().get("/app/flags", api().signIn().access).body["flags"].value("pms_practice_setup_url", ""),
              "http://plain.example/setup");
}

TEST_F(DevserverFlagsTest, TheFlagsNeedASignedInMember) {
    Answer answer = api().get("/app/flags");
    EXPECT_EQ(answer.status, 401);
    EXPECT_EQ(answer.body["error"], "invalid_token");
}

}  // namespace
}  // namespace quorvane::devserver::testing
