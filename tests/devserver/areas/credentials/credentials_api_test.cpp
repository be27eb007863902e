// The vault's readiness, credentials, rule profile and sharing of the
// token's member only, never without a token, wrong types refused naming
// their field; the catalog the same for every member and never changed
// through the API; and the home feed's switches settable at start.
#include "tests/devserver/dev_server_fixture.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "devserver/areas/spaces/spaces_api.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverCredentialsTest : public DevServerTest {};

TEST_F(DevserverCredentialsTest, TheDemoMembersRenewalHasADeadlineAndSeveralGaps) {
    Answer a = api().get("/api/credentials/readiness?jurisdiction=NC", api().signIn().access);
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.body.value("jurisdiction", ""), "NC");
    EXPECT_GT(a.body.value("required", 0), a.body.value("satisfied", 0));
    EXPECT_GE(a.body["gaps"].size(), 3u);
    ASSERT_EQ(a.body["deadlines"].size(), 5u);
    Json d;
    for (const Json& each : a.body["deadlines"])
        if (each.value("id", "") == "renewal_due") d = each;
    EXPECT_EQ(d.value("days_until", -1), 24);
    // The date is the deadline's day, counted from the server's clock.
    EXPECT_EQ(d.value("date", ""), utcTimestamp(clock().now() + 24 * 24 * 3600).substr(0, 10));
    EXPECT_TRUE(a.body["ce"].contains("remaining_hours"));
}

TEST_F(DevserverCredentialsTest, TheDemoMembersReadinessCountsTheLedgersCurrentYear) {
    const std::string token = api().signIn().access;
    Answer a = api().get("/api/credentials/readiness?jurisdiction=NC", token);
    ASSERT_EQ(a.status, 200);
    const std::string year = utcTimestamp(clock().now()).substr(0, 4);
    const Json& ce = a.body["ce"];
    EXPECT_EQ(ce.value("year", 0), std::stoi(year));
    EXPECT_EQ(ce.value("required_hours", -1.0), 25.0);
    EXPECT_EQ(ce.value("counted_hours", -1.0), 5.0) << "the ledger's confirmed hours of this year";
    EXPECT_EQ(ce.value("draft_count", -1), 1);
    std::vector<std::string> gaps;
    for (const Json& g : a.body["gaps"]) gaps.push_back(g.value("id", ""));
    EXPECT_EQ(gaps, (std::vector<std::string>{"license_on_file", "dea_active", "ce_infection_control"}));
    const Json& ceGap = a.body["gaps"][2];
    EXPECT_EQ(ceGap.value("hours_needed", -1.0), 1.0);
    EXPECT_NE(ceGap.value("detail", "").find("1 more hours"), std::string::npos);
    EXPECT_NE(ceGap.value("detail", "").find("Add it under Credentials & CE."), std::string::npos);
    ASSERT_EQ(a.body["deadlines"].size(), 5u);
    std::int64_t last = -1000;
    for (const Json& d : a.body["deadlines"]) {
        EXPECT_GE(d.value("days_until", -1000), last) << "soonest first";
        last = d.value("days_until", -1000);
    }
    EXPECT_EQ(a.body["missing_certificates"].size(), 2u);
    bool promise = false;
    for (const Json& n : a.body["notes"]) promise = promise || n.get<std::string>().find("Quorvane never submits a renewal.") != std::string::npos;
    EXPECT_TRUE(promise);
    EXPECT_FALSE(a.body.value("audit_ready", true));

    // A confirmed entry typed by hand this year counts, and lacks a certificate.
    Answer made = api().post("/api/ce-entries",
                             Json{{"title", "Sterilization update"}, {"completed_on", year + "-01-05"}, {"hours", 1.5},
                                  {"category", "infection_control"}, {"source", "manual"}},
                             token);
    ASSERT_EQ(made.status, 201);
    Answer after = api().get("/api/credentials/readiness?jurisdiction=NC", token);
    EXPECT_EQ(after.body["ce"].value("counted_hours", -1.0), 6.5);
    EXPECT_EQ(after.body["ce"].value("remaining_hours", -1.0), 18.5);
    EXPECT_EQ(after.body["missing_certificates"].size(), 3u);
    Answer ledger = api().get("/api/ce-entries?year=" + year, token);
    EXPECT_EQ(ledger.body["summary"].value("required_hours", -1.0), 25.0) << "the ledger and the readiness agree";

    // Another member reads none of it, whatever id is asked for.
    const std::string marcus = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    Answer m = api().get("/api/credentials/readiness?jurisdiction=NC&memberId=" + demoId(), marcus);
    ASSERT_EQ(m.status, 200);
    EXPECT_EQ(m.body["ce"].value("counted_hours", -1.0), 0.0);
    EXPECT_TRUE(m.body["missing_certificates"].empty());
    EXPECT_EQ(m.body["ce"].value("required_hours", -1.0), 15.0);
    const std::string grace = api().signIn(memberEmail("grace-liu"), kTestPassword).access;
    Answer g = api().get("/api/credentials/readiness", grace);
    EXPECT_FALSE(g.body["ce"].contains("required_hours")) << "nothing required";
    EXPECT_TRUE(g.body["notes"].empty());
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
    EXPECT_EQ(ce, 3);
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

TEST_F(DevserverCredentialsTest, ListsMaskTheNumberAndGradeTheExpiryOnlyTheOneCredentialShowsItWhole) {
    const std::string token = api().signIn().access;
    Answer list = api().get("/api/credentials", token);
    ASSERT_EQ(list.status, 200);
    std::set<std::string> kinds;
    std::map<std::string, std::string> expiry;
    for (const Json& c : list.body["credentials"]) {
        EXPECT_FALSE(c.contains("number")) << c.dump();
        kinds.insert(c.value("kind", ""));
        expiry[c.value("kind", "")] = c.value("expiry_status", "");
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"state_license", "dea_registration", "life_support", "training"}));
    EXPECT_EQ(expiry["state_license"], "expiring");
    EXPECT_EQ(expiry["dea_registration"], "valid");
    EXPECT_EQ(expiry["training"], "expired");
    EXPECT_EQ(list.body["credentials"][1].value("number_masked", ""), "\u2022\u2022\u2022\u20224563");
    const std::string dea = list.body["credentials"][1].value("id", "");
    Answer one = api().get("/api/credentials/" + dea, token);
    ASSERT_EQ(one.status, 200);
    EXPECT_EQ(one.body["credential"].value("number", ""), "AR1234563");
    // Marcus has none, and never reads Dana's.
    const std::string marcus = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    EXPECT_TRUE(api().get("/api/credentials", marcus).body["credentials"].empty());
    EXPECT_EQ(api().get("/api/credentials/" + dea, marcus).status, 404);
    EXPECT_EQ(api().patch("/api/credentials/" + dea, Json{{"name", "mine"}}, marcus).status, 404);
    EXPECT_EQ(api().del("/api/credentials/" + dea, marcus).status, 404);
    EXPECT_EQ(api().get("/api/credentials/" + dea, token).status, 200);
    EXPECT_EQ(api().get("/api/credentials/" + dea).status, 401);
}

TEST_F(DevserverCredentialsTest, CreateChangeAndDeleteACredential) {
    const std::string token = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    Answer made = api().post("/api/credentials",
                             Json{{"kind", "dea_registration"}, {"name", " DEA "}, {"number", "BC7654321"},
                                  {"expires_on", "2030-01-31"}, {"issuer", ""}},
                             token);
    ASSERT_EQ(made.status, 201) << made.body.dump();
    const Json& c = made.body["credential"];
    EXPECT_EQ(c.value("name", ""), "DEA");
    EXPECT_FALSE(c.contains("issuer"));
    EXPECT_EQ(c.value("expiry_status", ""), "valid");
    const std::string id = c.value("id", "");
    // A missing number keeps it; a null clears a field.
    Answer changed = api().patch("/api/credentials/" + id, Json{{"name", nullptr}, {"jurisdiction", "NC"}}, token);
    ASSERT_EQ(changed.status, 200);
    EXPECT_FALSE(changed.body["credential"].contains("name"));
    EXPECT_EQ(api().get("/api/credentials/" + id, token).body["credential"].value("number", ""), "BC7654321");
    Answer cleared = api().patch("/api/credentials/" + id, Json{{"number", nullptr}}, token);
    EXPECT_TRUE(api().get("/api/credentials/" + id, token).body["credential"]["number"].is_null());
    EXPECT_EQ(api().del("/api/credentials/" + id, token).status, 200);
    EXPECT_EQ(api().get("/api/credentials/" + id, token).status, 404);
}

TEST_F(DevserverCredentialsTest, WrongTypesNameTheirField) {
    const std::string token = api().signIn().access;
    struct Case {
        Json body;
        const char* field;
    };
    const Case cases[] = {
        {Json{{"name", "no kind"}}, "kind"},
        {Json{{"kind", "unicorn_licence"}}, "kind"},
        {Json{{"kind", 3}}, "kind"},
        {Json{{"kind", "npi"}, {"name", 12}}, "name"},
        {Json{{"kind", "npi"}, {"expires_on", "31/01/2030"}}, "expires_on"},
        {Json{{"kind", "npi"}, {"number", Json::array({"1"})}}, "number"},
    };
    for (const auto& c : cases) {
        Answer a = api().post("/api/credentials", c.body, token);
        EXPECT_EQ(a.status, 400) << c.body.dump();
        EXPECT_EQ(a.body.value("field", ""), c.field) << c.body.dump();
    }
    EXPECT_EQ(api().post("/api/credentials", Json{{"kind", "npi"}}).status, 401);
}

TEST_F(DevserverCredentialsTest, TheRuleProfileSharingAndTheTrainingReading) {
    const std::string token = api().signIn().access;
    Answer profile = api().get("/api/credentials/profile", token);
    ASSERT_EQ(profile.status, 200);
    EXPECT_EQ(profile.body["profile"].value("faculty_status", ""), "none");
    EXPECT_TRUE(profile.body["profile"]["prescribes_controlled"].is_null());
    const Json facts{{"primary_jurisdiction", "NC"}, {"prescribes_controlled", true}, {"faculty_status", "adjunct"},
                     {"first_licensed_on", "2012-06-01"}};
    Answer put = api().send("PUT", "/api/credentials/profile", facts.dump(), token);
    ASSERT_EQ(put.status, 200) << put.body.dump();
    EXPECT_EQ(api().get("/api/credentials/profile", token).body["profile"], facts);
    Answer bad = api().send("PUT", "/api/credentials/profile", Json{{"primary_jurisdiction", "NC"}, {"prescribes_controlled", "yes"}}.dump(), token);
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.body.value("field", ""), "prescribes_controlled");

    const std::string club = demoSpaceId("implant-study-club");
    Answer shared = api().send("PUT", "/api/credentials/sharing/" + club, Json{{"share", true}}.dump(), token);
    ASSERT_EQ(shared.status, 200) << shared.body.dump();
    EXPECT_TRUE(shared.body.value("sharing", false));
    Answer consents = api().get("/api/credentials/sharing", token);
    // The two seeded consents, then the new one.
    ASSERT_EQ(consents.body["consents"].size(), 3u);
    EXPECT_EQ(consents.body["consents"][2].value("space_id", ""), club);
    // Not a space of the member's: as if it were not there.
    EXPECT_EQ(api().send("PUT", "/api/credentials/sharing/" + demoSpaceId("ucsf-dentistry"), Json{{"share", true}}.dump(), token).status,
              404);
    EXPECT_EQ(api().send("PUT", "/api/credentials/sharing/" + club, Json{{"share", "yes"}}.dump(), token).status, 400);
    EXPECT_EQ(api().send("PUT", "/api/credentials/sharing/" + club, Json{{"share", false}}.dump(), token).status, 200);
    EXPECT_EQ(api().get("/api/credentials/sharing", token).body["consents"].size(), 2u);

    Answer read = api().post("/api/credentials/extract", Json{{"document_id", "doc-1"}}, token);
    ASSERT_EQ(read.status, 200);
    EXPECT_EQ(read.body["extraction"].value("kind", ""), "training");
    EXPECT_EQ(api().post("/api/credentials/extract", Json{{"document_id", 4}}, token).body.value("field", ""),
              "document_id");
}

TEST_F(DevserverCredentialsTest, TheDemoMemberSharesWithHerPracticeAndOneSheLeftAndCanWithdrawIt) {
    const std::string token = api().signIn().access;
    Answer consents = api().get("/api/credentials/sharing", token);
    ASSERT_EQ(consents.status, 200);
    std::set<std::string> ids;
    for (const Json& c : consents.body["consents"]) ids.insert(c.value("space_id", ""));
    EXPECT_EQ(ids, (std::set<std::string>{demoSpaceId("reyes-dental"), demoSpaceId("bright-smiles-aurora")}));
    // A space she left can still be withdrawn, and then not granted again.
    const std::string left = demoSpaceId("bright-smiles-aurora");
    EXPECT_EQ(api().send("PUT", "/api/credentials/sharing/" + left, Json{{"share", false}}.dump(), token).status, 200);
    EXPECT_EQ(api().send("PUT", "/api/credentials/sharing/" + left, Json{{"share", true}}.dump(), token).status, 404);
    // Nobody else holds her consents; no token, nothing.
    const std::string grace = api().signIn(memberEmail("grace-liu"), kTestPassword).access;
    EXPECT_TRUE(api().get("/api/credentials/sharing", grace).body["consents"].empty());
    EXPECT_EQ(api().get("/api/credentials/sharing", "").status, 401);
}

// A practice's administrator reads nothing of a member's numbers or
// documents, whatever route and whichever of the member's ids is asked.
TEST_F(DevserverCredentialsTest, NoPracticeAdministratorsReadCarriesANumberOrADocument) {
    const std::string dana = api().signIn().access;
    Answer mine = api().get("/api/credentials", dana);
    ASSERT_EQ(mine.status, 200);
    std::vector<std::string> ids;
    for (const Json& c : mine.body["credentials"]) ids.push_back(c.value("id", ""));
    ASSERT_FALSE(ids.empty());
    const std::string grace = api().signIn(memberEmail("grace-liu"), kTestPassword).access;
    std::vector<std::string> paths{"/api/credentials", "/api/credentials?memberId=" + demoId(),
                                   "/api/credentials/sharing", "/api/credentials/readiness?jurisdiction=NC",
                                   "/api/credentials/profile"};
    for (const std::string& id : ids) paths.push_back("/api/credentials/" + id);
    for (const std::string& path : paths) {
        Answer a = api().get(path, grace);
        const std::string text = a.body.dump();
        for (const char* secret : {"NC-0012345", "AR1234563", "number_masked", "\"number\"", "document_id"})
            EXPECT_EQ(text.find(secret), std::string::npos) << path << " carries " << secret;
    }
    for (const std::string& id : ids) EXPECT_EQ(api().get("/api/credentials/" + id, grace).status, 404) << id;
}

TEST_F(DevserverCredentialsTest, TheTrainingReadingFollowsTheDocumentsTitle) {
    const std::string token = api().signIn().access;
    struct Case {
        std::string document;
        bool training;
        std::string kind;
    };
    for (const Case& c : {Case{devserver::demoId("credential-document", "dana-reyes-license-card"), true, "training"},
                          Case{"scan-invoice-march", false, ""}, Case{"Parking RECEIPT", false, ""},
                          Case{"bls-card", true, "life_support"}, Case{"osha-course", true, "training"}}) {
        Answer read = api().post("/api/credentials/extract", Json{{"document_id", c.document}}, token);
        ASSERT_EQ(read.status, 200) << c.document;
        EXPECT_EQ(read.body["extraction"].value("is_training_certificate", !c.training), c.training) << c.document;
        EXPECT_EQ(read.body["extraction"].value("kind", ""), c.kind) << c.document;
    }
    // Another member's stored document is not there for Marcus.
    const std::string marcus = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    EXPECT_EQ(api().post("/api/credentials/extract",
                         Json{{"document_id", devserver::demoId("credential-document", "dana-reyes-license-card")}}, marcus)
                  .status,
              404);
    EXPECT_EQ(api().post("/api/credentials/extract", Json{{"document_id", "bls-card"}}, "").status, 401);
}

TEST_F(DevserverCredentialsTest, AnUnavailableVaultAnswers503WithoutAnErrorCode) {
    DevServerOptions options = testOptions(clock_);
    options.settings = {{"credential-vault", "unavailable"}};
    startServer(options);
    const std::string token = api().signIn().access;
    for (const char* path : {"/api/credentials", "/api/credentials/readiness", "/api/credentials/catalog",
                             "/api/credentials/profile", "/api/credentials/sharing"}) {
        httplib::Headers headers{{"Authorization", "Bearer " + token}};
        Answer a = api().sendWithHeaders("GET", path, "", headers);
        EXPECT_EQ(a.status, 503) << path;
        EXPECT_EQ(a.body, Json::object()) << path << ": no error code";
    }
}

}  // namespace
}  // namespace quorvane::devserver::testing
