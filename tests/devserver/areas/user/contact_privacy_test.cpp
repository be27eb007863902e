// Other members' e-mail and phone, both ways: shown where the sharing
// settings and a connection allow it, left out everywhere else.
#include "tests/devserver/dev_server_fixture.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverContactPrivacyTest : public DevServerTest {
protected:
    std::string tokenOf(const std::string& name) {
        return api().signIn(name == kDemoMemberName ? kTestEmail : memberEmail(name), kTestPassword).access;
    }
    // Every answer that carries full records of the member, as `token` sees them.
    std::vector<Json> recordsOf(const std::string& id, const std::string& token) {
        std::vector<Json> out;
        for (const std::string& path : {"/users/profile/" + id, "/users/authenticated/" + id, "/users/" + id}) {
            out.push_back(api().get(path, token).body);
        }
        Answer batch = api().post("/sso/client/application_users/batch/complete", {{"userIds", {id}}}, token);
        if (batch.body.is_array() && batch.body.size() == 1) out.push_back(batch.body[0]);
        for (const auto& record : api().get("/users?limit=500", token).body) {
            if (record.value("id", "") == id) out.push_back(record);
        }
        EXPECT_EQ(out.size(), 5u);
        return out;
    }
    void setSharing(const std::string& name, const Json& settings) {
        ASSERT_EQ(api().patch("/users/profile/" + demoMemberId(name), settings, tokenOf(name)).status, 200);
    }
};

struct Seen {
    bool email;
    bool phone;
};

void expectSeen(const std::vector<Json>& records, Seen seen) {
    for (const auto& record : records) {
        EXPECT_EQ(record.contains("email"), seen.email) << record.dump();
        EXPECT_EQ(record.contains("phone"), seen.phone) << record.dump();
        EXPECT_TRUE(record.contains("firstName"));
    }
}

TEST_F(DevserverContactPrivacyTest, ConnectionsSeeWhatTheMemberShares) {
    // Dana and Marcus follow each other; Marcus has set nothing, which shares both.
    const std::string marcus = demoMemberId("marcus-chen");
    const std::string dana = tokenOf(std::string(kDemoMemberName));
    expectSeen(recordsOf(marcus, dana), {true, true});
    EXPECT_EQ(api().get("/users/profile/" + marcus, dana).body["email"], "marcus.chen@quorvane.test");

    struct Case {
        const char* name;
        Json settings;
        Seen seen;
    };
    const Case cases[] = {
        {"e-mail only", {{"shareContactWithConnections", true}, {"sharePhoneWithConnections", false}}, {true, false}},
        {"nothing", {{"shareContactWithConnections", false}, {"sharePhoneWithConnections", nullptr}}, {false, false}},
        // The phone goes only with the contact details.
        {"phone alone", {{"shareContactWithConnections", false}, {"sharePhoneWithConnections", true}}, {false, false}},
        {"both", {{"shareContactWithConnections", true}, {"sharePhoneWithConnections", true}}, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSharing("marcus-chen", c.settings);
        expectSeen(recordsOf(marcus, dana), c.seen);
    }
}

TEST_F(DevserverContactPrivacyTest, MembersWhoAreNotConnectedSeeNoContactDetails) {
    // Helen follows Dana but Dana does not follow back; Sam only asked to connect.
    const std::string dana = demoId();
    setSharing(std::string(kDemoMemberName), {{"shareContactWithConnections", true}, {"sharePhoneWithConnections", true}});
    for (const char* name : {"helen-brooks", "sam-okafor", "grace-liu"}) {
        SCOPED_TRACE(name);
        expectSeen(recordsOf(dana, tokenOf(name)), {false, false});
    }
    // Dana's connections do see them.
    expectSeen(recordsOf(dana, tokenOf("marcus-chen")), {true, true});
}

TEST_F(DevserverContactPrivacyTest, TheMemberAndAdministratorsSeeEverything) {
    setSharing("marcus-chen", {{"shareContactWithConnections", false}});
    const std::string marcus = demoMemberId("marcus-chen");
    expectSeen(recordsOf(marcus, tokenOf("marcus-chen")), {true, true});
    expectSeen(recordsOf(marcus, tokenOf("alex-morgan")), {true, true});
    // And the seed shows the rule: Priya shares her e-mail but not her phone.
    expectSeen(recordsOf(demoMemberId("priya-natarajan"), tokenOf(std::string(kDemoMemberName))), {true, false});
}

TEST_F(DevserverContactPrivacyTest, TheHomeAddressReachesOnlyTheMemberAndAdministrators) {
    const std::string marcus = demoMemberId("marcus-chen");
    setSharing("marcus-chen", {{"address", "77 Pine St"}, {"zipcode", "98101"}, {"shareContactWithConnections", true}});
    // A colleague sees the e-mail and phone he shares, never the street or ZIP code.
    for (const auto& record : recordsOf(marcus, tokenOf(std::string(kDemoMemberName)))) {
        EXPECT_FALSE(record.contains("address")) << record.dump();
        EXPECT_FALSE(record.contains("zipcode")) << record.dump();
        EXPECT_EQ(record.value("city", ""), "Seattle");
        EXPECT_TRUE(record.contains("email"));
    }
    for (const char* name : {"marcus-chen", "alex-morgan"}) {
        SCOPED_TRACE(name);
        for (const auto& record : recordsOf(marcus, tokenOf(name))) {
            EXPECT_EQ(record.value("address", ""), "77 Pine St");
            EXPECT_EQ(record.value("zipcode", ""), "98101");
        }
    }
}

}  // namespace
}  // namespace quorvane::devserver::testing
