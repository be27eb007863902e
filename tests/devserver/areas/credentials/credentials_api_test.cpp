// The vault's readiness and credentials of the token's member only, never
// without a token, a jurisdiction that is no state refused; the catalog the
// same for every member and never changed through the API; and the home
// feed's switches settable at start.
#include "tests/devserver/dev_server_fixture.h"

#include <set>
#include <utility>
#include <vector>

namespace quorvane::devserver::testing {
namespace {

class DevserverCredentialsTest : public DevServerTest {};

TEST_F(DevserverCredentialsTest, TheDemoMembersRenewalHasADeadlineAndSeveralGaps) {
    Answer a = api().get("/api/credentials/readiness?jurisdiction=NC", api().signIn().access);
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.body.value("jurisdiction", ""), "NC");
    EXPECT_GT(a.body.value("required", 0), a.body.value("satisfied", 0));
    EXPECT_GE(a.body["gaps"].size(), 3u);
    ASSERT_EQ(a.body["deadlines"].size(), 1u);
    const Json& d = a.body["deadlines"][0];
    EXPECT_EQ(d.value("id", ""), "renewal_due");
    EXPECT_EQ(d.value("days_until", -1), 24);
    // The date is the deadline's day, counted from the server's clock.
    EXPECT_EQ(d.value("date", ""), utcTimestamp(clock().now() + 24 * 24 * 3600).substr(0, 10));
    EXPECT_TRUE(a.body["ce"].contains("remaining_hours"));
}

TEST_F(DevserverCredentialsTest, EachMemberReadsOnlyTheirOwnVault) {
    const std::string marcus = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    const std::string grace = api().signIn(memberEmail("grace-liu"), kTestPassword).access;
    Answer m = api().get("/api/credentials/readiness?jurisdiction=NC&memberId=" + demoId(), marcus);
    ASSERT_EQ(m.status, 200);
    EXPECT_EQ(m.body["gaps"].size(), 1u);
    Answer g = api().get("/api/credentials/readiness", grace);
    ASSERT_EQ(g.status, 200);
    EXPECT_EQ(g.body.value("required", -1), 0);
    EXPECT_TRUE(g.body["deadlines"].empty());
    EXPECT_TRUE(api().get("/api/credentials?memberId=" + demoId(), grace).body["credentials"].empty());
    Answer own = api().get("/api/credentials", api().signIn().access);
    ASSERT_EQ(own.status, 200);
    ASSERT_FALSE(own.body["credentials"].empty());
    EXPECT_EQ(own.body["credentials"][0].value("kind", ""), "state_license");
}

TEST_F(DevserverCredentialsTest, WrongJurisdictionsAndMissingTokensAreRefused) {
    const std::string token = api().signIn().access;
    for (const char* bad : {"nc", "N", "NCX", "1A", "%27%3B", "", "12", "%5B%22NC%22%5D", "N%00"})
        EXPECT_EQ(api().get(std::string("/api/credentials/readiness?jurisdiction=") + bad, token).status, 400) << bad;
    EXPECT_EQ(api().get("/api/credentials/readiness").status, 401);
    EXPECT_EQ(api().get("/api/credentials").status, 401);
    EXPECT_EQ(api().get("/api/credentials", std::string("not-a-token")).status, 401);
    // Another state reads nothing required.
    EXPECT_EQ(api().get("/api/credentials/readiness?jurisdiction=CA", token).body.value("required", -1), 0);
}

TEST_F(DevserverCredentialsTest, TheCatalogListsTheCeCategoriesInOrderForEveryMember) {
    Answer a = api().get("/api/credentials/catalog", api().signIn().access);
    ASSERT_EQ(a.status, 200);
    std::vector<std::pair<std::string, std::string>> categories;
    for (const auto& [key, label] : a.body["ce_categories"].items()) categories.emplace_back(key, label);
    ASSERT_GE(categories.size(), 5u);
    EXPECT_EQ(categories.front(), std::make_pair(std::string("clinical"), std::string("Clinical")))
        << "new offerings start there";
    EXPECT_EQ(categories[1].first, "infection_control") << "in the server's order, not sorted";
    for (const auto& [key, label] : categories) EXPECT_FALSE(label.empty()) << key;
    std::set<std::string> kinds;
    for (const auto& k : a.body["kinds"]) kinds.insert(k.value("id", ""));
    EXPECT_TRUE(kinds.count("state_license") && kinds.count("training") && kinds.count("life_support"));
    EXPECT_FALSE(a.body["training_topics"].empty());
    EXPECT_FALSE(a.body["ce_formats"].empty());
    EXPECT_FALSE(a.body["jurisdictions"].empty());
    // Another member, another member's id asked for: the same catalog.
    const std::string marcus = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    EXPECT_EQ(api().get("/api/credentials/catalog?memberId=" + demoId(), marcus).body, a.body);
}

TEST_F(DevserverCredentialsTest, TheCatalogNeedsATokenAndCannotBeChanged) {
    EXPECT_EQ(api().get("/api/credentials/catalog").status, 401);
    EXPECT_EQ(api().get("/api/credentials/catalog", std::string("not-a-token")).status, 401);
    const std::string token = api().signIn().access;
    const Json before = api().get("/api/credentials/catalog", token).body;
    const std::string change = Json{{"ce_categories", {{"clinical", "Changed"}}}}.dump();
    for (const char* method : {"POST", "PUT", "PATCH", "DELETE"})
        EXPECT_EQ(api().send(method, "/api/credentials/catalog", change, token).status, 405) << method;
    EXPECT_EQ(api().get("/api/credentials/catalog", token).body, before);
}

TEST_F(DevserverCredentialsTest, AServerGivenASwitchValueThatIsNotOnOrOffDoesNotStart) {
    for (const char* flag : {"this-week-card", "feed-thumb-tiers", "ce-front-door", "instagram-v2", "mcp-connect"}) {
        for (const char* value : {"1", "true", "ON", "", "on "}) {
            DevServerOptions options = testOptions(clock_);
            options.settings[flag] = value;
            EXPECT_THROW(DevServer{std::move(options)}, std::invalid_argument) << flag << "=" << value;
        }
    }
}

TEST_F(DevserverCredentialsTest, TheWeeklySummaryCarriesTheRenewalsOpenItems) {
    Answer week = api().get("/api/me/this-week", api().signIn().access);
    ASSERT_EQ(week.status, 200);
    std::int64_t ce = -1;
    for (const auto& row : week.body["rows"])
        if (row.value("id", "") == "ce") ce = row.value("count", -1);
    EXPECT_EQ(ce, 4);
}

TEST_F(DevserverCredentialsTest, TheHomeSwitchesHaveTheirDefaultsAndAreSetAtStart) {
    Answer a = api().get("/app/flags", api().signIn().access);
    EXPECT_EQ(a.body["flags"].value("this_week_card", ""), "on");
    EXPECT_EQ(a.body["flags"].value("feed_thumb_tiers", ""), "off");
    EXPECT_EQ(a.body["flags"].value("ce_front_door", ""), "off");
    EXPECT_EQ(a.body["flags"].value("instagram_v2", ""), "off");
    EXPECT_EQ(a.body["flags"].value("mcp_connect", ""), "on");
    DevServerOptions options = testOptions(clock_);
    options.settings = {{"this-week-card", "off"}, {"feed-thumb-tiers", "on"}, {"ce-front-door", "on"}, {"instagram-v2", "on"},
                        {"mcp-connect", "off"}};
    startServer(options);
    Answer b = api().get("/app/flags", api().signIn().access);
    EXPECT_EQ(b.body["flags"].value("this_week_card", ""), "off");
    EXPECT_EQ(b.body["flags"].value("feed_thumb_tiers", ""), "on");
    EXPECT_EQ(b.body["flags"].value("ce_front_door", ""), "on");
    EXPECT_EQ(b.body["flags"].value("instagram_v2", ""), "on");
    EXPECT_EQ(b.body["flags"].value("mcp_connect", ""), "off");
}

}  // namespace
}  // namespace quorvane::devserver::testing
