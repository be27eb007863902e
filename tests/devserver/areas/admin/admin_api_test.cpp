#include "tests/devserver/dev_server_fixture.h"

#include "devserver/server/demo_seed.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverAdminTest : public DevServerTest {};

TEST_F(DevserverAdminTest, TheAdministratorCheckAnswersTheMemberAndAdministratorsOnly) {
    const std::string alex = demoMemberId("alex-morgan");
    const std::string grace = demoMemberId("grace-liu");
    const std::string adminAccess = api().signIn("alex.morgan@quorvane.test").access;
    const std::string graceAccess = api().signIn("grace.liu@quorvane.test").access;
    struct Case {
        const char* who;
        std::string path;
        std::string bearer;
        int status;
        std::optional<bool> admin;
    };
    const std::vector<Case> cases = {
        {"an administrator about themselves", "/sso/admin/users/" + alex + "?applicationId=app", adminAccess, 200,
         true},
        {"an administrator about another", "/sso/admin/users/" + grace + "?applicationId=app", adminAccess, 200,
         false},
        {"a member about themselves", "/sso/admin/users/" + grace + "?applicationId=app", graceAccess, 200, false},
        {"a member about another", "/sso/admin/users/" + alex + "?applicationId=app", graceAccess, 403,
         std::nullopt},
    };
    for (const auto& c : cases) {
        Answer answer = api().get(c.path, c.bearer);
        EXPECT_EQ(answer.status, c.status) << c.who;
        if (c.admin) {
            EXPECT_EQ(answer.body.value("isQuorvaneAdmin", !*c.admin), *c.admin) << c.who;
        }
    }
    EXPECT_EQ(api().get("/sso/admin/users/" + alex).status, 401);
}

TEST_F(DevserverAdminTest, TheMapNetworkFlagFollowsItsSetting) {
    EXPECT_EQ(api().get("/app/flags", api().signIn().access).body["flags"].value("map_network", ""), "off");
    DevServerOptions options = testOptions(clock());
    options.settings["map-network"] = "on";
    startServer(std::move(options));
    EXPECT_EQ(api().get("/app/flags", api().signIn().access).body["flags"].value("map_network", ""), "on");
}

}  // namespace
}  // namespace quorvane::devserver::testing
