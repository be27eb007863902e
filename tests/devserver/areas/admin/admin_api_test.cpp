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

TEST_F(DevserverAdminTest, BulkActionsAreForAdministratorsOnly) {
    const Json body{{"action", "suspend"}, {"userIds", {demoMemberId("alex-morgan")}}, {"applicationId", "quorvane-app"}};
    for (const char* email : {"grace.liu@quorvane.test", "sam.okafor@quorvane.test", "demo@quorvane.test"}) {
        Answer refused = api().post("/sso/admin/users/bulk-actions", body, api().signIn(email).access);
        EXPECT_EQ(refused.status, 403) << email;
    }
    EXPECT_EQ(api().post("/sso/admin/users/bulk-actions", body).status, 401);
    const std::string admin = api().signIn("alex.morgan@quorvane.test").access;
    EXPECT_EQ(api().get("/users/" + demoMemberId("alex-morgan"), admin).body["role"], "admin");
}

TEST_F(DevserverAdminTest, BulkActionsChangeRolesAndSuspendKeepsTheRoleForActivation) {
    const std::string admin = api().signIn("alex.morgan@quorvane.test").access;
    const std::string sam = demoMemberId("sam-okafor");
    const std::string grace = demoMemberId("grace-liu");
    auto roleOf = [&](const std::string& id) { return api().get("/users/" + id, admin).body.value("role", ""); };

    Answer changed = api().post("/sso/admin/users/bulk-actions",
                                {{"action", "updateRole"}, {"userIds", {sam, "no-such-member"}}, {"newRole", "dentist"},
                                 {"applicationId", "quorvane-app"}},
                                admin);
    ASSERT_EQ(changed.status, 200);
    EXPECT_EQ(changed.body["success"], true);
    EXPECT_EQ(changed.body["summary"], (Json{{"action", "updateRole"}, {"totalUsers", 2}, {"successCount", 1}, {"errorCount", 1}}));
    ASSERT_EQ(changed.body["results"].size(), 2u);
    EXPECT_EQ(changed.body["results"][0]["userId"], sam);
    EXPECT_EQ(changed.body["results"][0]["newRole"], "dentist");
    EXPECT_EQ(changed.body["results"][1]["success"], false);
    EXPECT_EQ(roleOf(sam), "dentist");

    Answer suspended = api().post("/sso/admin/users/bulk-actions", {{"action", "suspend"}, {"userIds", {sam, grace}}}, admin);
    EXPECT_EQ(suspended.body["summary"]["successCount"], 2);
    EXPECT_EQ(roleOf(sam), "disabled");
    EXPECT_EQ(roleOf(grace), "disabled");
    api().post("/sso/admin/users/bulk-actions", {{"action", "suspend"}, {"userIds", {sam}}}, admin);
    api().post("/sso/admin/users/bulk-actions", {{"action", "activate"}, {"userIds", {sam, grace}}}, admin);
    EXPECT_EQ(roleOf(sam), "dentist") << "a second suspension keeps the role of the first";
    EXPECT_EQ(roleOf(grace), "dentist");
}

TEST_F(DevserverAdminTest, AnAdministratorCannotChangeTheirOwnAccountInABulkAction) {
    const std::string admin = api().signIn("alex.morgan@quorvane.test").access;
    const std::string alex = demoMemberId("alex-morgan");
    const std::string ops = demoMemberId("ops-team");
    const std::string sam = demoMemberId("sam-okafor");
    for (const char* action : {"suspend", "updateRole"}) {
        Answer answer = api().post("/sso/admin/users/bulk-actions",
                                   {{"action", action}, {"userIds", {alex, ops, sam}}, {"newRole", "user"}}, admin);
        ASSERT_EQ(answer.status, 200) << action;
        EXPECT_EQ(answer.body["results"][0]["success"], false) << action;
        // The first round takes ops-team's role, so in the second alex is
        // the last administrator, which is said first.
        EXPECT_EQ(answer.body["results"][0]["error"], std::string(action) == "suspend"
                                                           ? "You cannot change your own account."
                                                           : "The platform needs at least one active administrator.")
            << action;
        EXPECT_EQ(answer.body["summary"]["errorCount"], 1) << action;
        EXPECT_EQ(api().get("/users/" + alex, admin).body["role"], "admin") << action;
        EXPECT_EQ(api().get("/sso/admin/users/" + alex + "?applicationId=app", admin).body["isQuorvaneAdmin"], true);
    }
    Answer onlySelf = api().post("/sso/admin/users/bulk-actions", {{"action", "suspend"}, {"userIds", {alex}}}, admin);
    EXPECT_EQ(onlySelf.body["success"], false);
    EXPECT_EQ(onlySelf.body["message"], "No users were changed.");
}

TEST_F(DevserverAdminTest, TheLastActiveAdministratorIsKeptAndSaysWhy) {
    const std::string admin = api().signIn("alex.morgan@quorvane.test").access;
    const std::string alex = demoMemberId("alex-morgan");
    const std::string ops = demoMemberId("ops-team");
    auto roleOf = [&](const std::string& id) { return api().get("/users/" + id, admin).body.value("role", ""); };
    // With another administrator, the caller's own account is what is refused.
    Answer own = api().post("/sso/admin/users/bulk-actions", {{"action", "suspend"}, {"userIds", {alex}}}, admin);
    EXPECT_EQ(own.body["results"][0]["error"], "You cannot change your own account.");
    // The other one goes; then alex is the last, and hears that first.
    Answer demote = api().post("/sso/admin/users/bulk-actions",
                               {{"action", "updateRole"}, {"userIds", {ops}}, {"newRole", "user"}}, admin);
    ASSERT_EQ(demote.body["summary"]["successCount"], 1) << demote.body.dump();
    EXPECT_EQ(roleOf(ops), "user");
    for (const char* action : {"suspend", "updateRole"}) {
        Answer last = api().post("/sso/admin/users/bulk-actions",
                                 {{"action", action}, {"userIds", {alex}}, {"newRole", "dentist"}}, admin);
        ASSERT_EQ(last.status, 200) << action;
        EXPECT_EQ(last.body["success"], false) << action;
        EXPECT_EQ(last.body["results"][0]["error"], "The platform needs at least one active administrator.") << action;
        EXPECT_EQ(roleOf(alex), "admin") << action;
    }
    // Keeping the role is no loss: promoting oneself again changes nothing and is refused as one's own.
    Answer same = api().post("/sso/admin/users/bulk-actions",
                             {{"action", "updateRole"}, {"userIds", {alex}}, {"newRole", "admin"}}, admin);
    EXPECT_EQ(same.body["results"][0]["error"], "You cannot change your own account.");
}

TEST_F(DevserverAdminTest, TheDirectorysSeedsHoldASuspendedDentistAnUnnamedAccountAndYesterdaysInvitation) {
    const std::string admin = api().signIn("alex.morgan@quorvane.test").access;
    const std::string casey = demoMemberId("casey-nolan");
    Answer suspended = api().get("/users/" + casey, admin);
    ASSERT_EQ(suspended.status, 200);
    EXPECT_EQ(suspended.body["role"], "disabled");
    Answer unnamed = api().get("/users/" + demoMemberId("unnamed-account"), admin);
    ASSERT_EQ(unnamed.status, 200);
    EXPECT_FALSE(unnamed.body.contains("firstName") && unnamed.body["firstName"].is_string());
    EXPECT_EQ(unnamed.body["email"], "new.member@quorvane.test");
    api().post("/sso/admin/users/bulk-actions", {{"action", "activate"}, {"userIds", {casey}}}, admin);
    EXPECT_EQ(api().get("/users/" + casey, admin).body["role"], "dentist") << "the kept role comes back";
    Answer invites = api().get("/admin/invites?search=jordan.lee", admin);
    ASSERT_EQ(invites.body["invites"].size(), 1u) << invites.body.dump();
    EXPECT_EQ(invites.body["invites"][0]["daysSinceSent"], 1);
    EXPECT_EQ(invites.body["invites"][0]["accepted"], false);
    EXPECT_EQ(invites.body["invites"][0]["invitingUser"], demoMemberId("alex-morgan"));
    // An open invitation: a second one to the address is refused.
    EXPECT_EQ(api().post("/admin/invites", Json{{"email", "Jordan.Lee@example.test"}}, admin).status, 409);
}

TEST_F(DevserverAdminTest, ABulkActionWithAFaultyBodyChangesNothing) {
    const std::string admin = api().signIn("alex.morgan@quorvane.test").access;
    const std::string sam = demoMemberId("sam-okafor");
    const std::vector<Json> bodies = {
        {{"action", "delete"}, {"userIds", {sam}}},
        {{"action", "updateRole"}, {"userIds", {sam}}},
        {{"action", "updateRole"}, {"userIds", {sam}}, {"newRole", "superuser"}},
        {{"action", "suspend"}, {"userIds", sam}},
        {{"action", "suspend"}, {"userIds", Json::array()}},
        {{"userIds", {sam}}},
    };
    for (const Json& body : bodies) {
        Answer answer = api().post("/sso/admin/users/bulk-actions", body, admin);
        EXPECT_EQ(answer.status, 400) << body.dump();
    }
    EXPECT_EQ(api().get("/users/" + sam, admin).body["role"], "student");
}

TEST_F(DevserverAdminTest, PlatformInvitationsAreSentOncePerAddressAndListed) {
    const std::string admin = api().signIn("alex.morgan@quorvane.test").access;
    const Json invite{{"email", "New.Dentist@Clinic.test"}, {"invitingUser", "someone-else"}, {"contextId", "app-id"},
                      {"contextType", "application"}, {"role", "dentist"}, {"firstName", "Nia"}, {"facultyMember", true},
                      {"facultyDentalSchool", {{"id", "s1"}, {"name", "School"}}}};
    Answer sent = api().post("/admin/invites", invite, admin);
    ASSERT_EQ(sent.status, 201) << sent.body.dump();
    EXPECT_EQ(sent.body["success"], true);
    EXPECT_EQ(sent.body["emailSent"], true);
    EXPECT_EQ(sent.body["invite"]["email"], "new.dentist@clinic.test");
    EXPECT_EQ(sent.body["invite"]["invitingUser"], demoMemberId("alex-morgan")) << "the acting administrator sends it";
    EXPECT_EQ(sent.body["invite"]["accepted"], false);
    EXPECT_EQ(sent.body["invite"].size(), 17u);

    Answer again = api().post("/admin/invites", Json{{"email", "new.dentist@clinic.test"}, {"role", "dentist"}}, admin);
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.body["error"], "already_invited");

    Answer phi = api().post("/admin/invites",
                            Json{{"email", "other@clinic.test"}, {"role", "dentist"},
                                 {"message", "Please see patient John Smith DOB 01/02/1960 before Monday"}},
                            admin);
    EXPECT_EQ(phi.status, 422);
    EXPECT_EQ(phi.body["code"], "possible_phi");

    Answer listed = api().get("/admin/invites?page=1&limit=50&search=new.dentist%40clinic.test", admin);
    ASSERT_EQ(listed.status, 200);
    ASSERT_EQ(listed.body["invites"].size(), 1u);
    EXPECT_EQ(listed.body["invites"][0]["id"], sent.body["invite"]["id"]);
    EXPECT_EQ(api().get("/admin/invites?search=nobody%40clinic.test", admin).body["invites"], Json::array());
    EXPECT_EQ(api().get("/admin/invites?limit=0", admin).status, 400);
}

TEST_F(DevserverAdminTest, PlatformInvitationsAreForAdministratorsOnly) {
    const std::string grace = api().signIn("grace.liu@quorvane.test").access;
    EXPECT_EQ(api().post("/admin/invites", Json{{"email", "x@clinic.test"}, {"role", "dentist"}}, grace).status, 403);
    EXPECT_EQ(api().get("/admin/invites?page=1&limit=50&search=x", grace).status, 403);
    EXPECT_EQ(api().get("/admin/invites").status, 401);
    const std::string admin = api().signIn("alex.morgan@quorvane.test").access;
    EXPECT_EQ(api().get("/admin/invites?search=x%40clinic.test", admin).body["invites"], Json::array())
        << "nothing was sent by the refused requests";
    EXPECT_EQ(api().post("/admin/invites", Json{{"email", 42}}, admin).status, 400);
    EXPECT_EQ(api().post("/admin/invites", Json{{"email", "x@clinic.test"}, {"contextType", "space"}}, admin).status, 400);
}

TEST_F(DevserverAdminTest, ExtraAccountsAreGeneratedOnRequest) {
    const std::string path = "/users?limit=500&offset=0&includeInternalAccounts=true";
    const std::size_t seeded = api().get(path, api().signIn("alex.morgan@quorvane.test").access).body.size();
    DevServerOptions options = testOptions(clock());
    options.settings["extra-accounts"] = "3";
    startServer(std::move(options));
    const std::string admin = api().signIn("alex.morgan@quorvane.test").access;
    Answer listed = api().get(path, admin);
    ASSERT_EQ(listed.body.size(), seeded + 3);
    Answer second = api().get("/users/extra-account-2", admin);
    ASSERT_EQ(second.status, 200);
    EXPECT_EQ(second.body["email"], "extra2@quorvane.test");
    EXPECT_EQ(second.body["role"], "user");
    EXPECT_EQ(second.body["lastName"], "Account 2");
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
