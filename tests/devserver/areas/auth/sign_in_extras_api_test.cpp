// The sign-in areas that finish an account's story: reset links, the
// activation of an approved application, the patient-data pledge and photo
// attestations, and outside apps (authorize and consent) and identities.
#include "tests/devserver/dev_server_fixture.h"

#include <mutex>

#include "devserver/areas/password_reset/password_reset_api.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/waitlist/waitlist_api.h"
#include "tests/devserver/raw_connection.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverSignInExtrasTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerOptions options = testOptions(clock_);
        options.mailbox = [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            mail_.push_back(line);
        };
        startServer(std::move(options));
    }
    // The last link mailed, after its last "/".
    std::string lastLinkId() {
        std::lock_guard lock(mutex_);
        if (mail_.empty()) return "";
        return mail_.back().substr(mail_.back().rfind('/') + 1);
    }
    std::size_t mailCount() {
        std::lock_guard lock(mutex_);
        return mail_.size();
    }
    std::string askReset(const std::string& email = kTestEmail) {
        Answer answer = api().post("/sso/client/public/auth/reset",
                                   {{"email", email}, {"redirect_url", "http://127.0.0.1:9/"}});
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body["success"], true);
        return lastLinkId();
    }

    std::mutex mutex_;
    std::vector<std::string> mail_;
};

TEST_F(DevserverSignInExtrasTest, AResetLinkSetsThePasswordOnceWithinAnHour) {
    const std::string id = askReset();
    ASSERT_FALSE(id.empty());
    {
        std::lock_guard lock(mutex_);
        EXPECT_EQ(mail_.back(), "password reset for demo@quorvane.test: http://127.0.0.1:9/reset-password/" + id);
    }
    // Unknown addresses get the same answer and no mail.
    askReset("nobody@nowhere.test");
    EXPECT_EQ(mailCount(), 1u);

    struct Case {
        std::string id;
        std::string password;
        int status;
        std::string error;
    };
    const std::vector<Case> cases = {
        {id, "short", 400, "weak_password"},
        {"no-such-link", "a-long-password", 404, "not_found"},
        {PasswordResetApi::kExpiredSeedId, "a-long-password", 403, "expired_link"},
        {id, "a-new-password", 200, ""},
        {id, "another-password", 404, "not_found"},
    };
    for (const auto& c : cases) {
        Answer answer = api().patch("/sso/client/public/auth/reset/" + c.id, {{"password", c.password}}, std::nullopt);
        EXPECT_EQ(answer.status, c.status) << c.id << " " << answer.body.dump();
        if (!c.error.empty()) {
            EXPECT_EQ(answer.body["error"], c.error) << c.id;
        }
    }
    EXPECT_EQ(api().signInRaw(kTestEmail, kTestPassword).status, 401);
    EXPECT_EQ(api().signInRaw(kTestEmail, "a-new-password").status, 200);

    // A link expires after an hour; a link tried too often is refused.
    const std::string late = askReset();
    clock().advance(std::chrono::seconds(PasswordResetApi::kLifetimeSeconds));
    EXPECT_EQ(api().patch("/sso/client/public/auth/reset/" + late, {{"password", "late-password"}}, std::nullopt).status,
              403);
    const std::string tried = askReset();
    for (int i = 0; i < PasswordResetApi::kMaxAttempts; ++i)
        api().patch("/sso/client/public/auth/reset/" + tried, {{"password", "x"}}, std::nullopt);
    Answer limited = api().patch("/sso/client/public/auth/reset/" + tried, {{"password", "good-password"}}, std::nullopt);
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.body["error"], "too_many_attempts");
}

TEST_F(DevserverSignInExtrasTest, AnApprovedApplicationBecomesAMemberWithoutAPledge) {
    struct Case {
        Json body;
        int status;
        std::string errorHolds;
    };
    const std::vector<Case> refusals = {
        {{{"activationToken", "unknown"}, {"password", "a-long-password"}}, 400, "activation link is no longer valid"},
        {{{"activationToken", WaitlistApi::kSeedActivationToken}, {"password", "short"}}, 400, "at least 8 characters"},
        {{{"password", "a-long-password"}}, 400, "token is required"},
    };
    for (const auto& c : refusals) {
        Answer answer = api().post("/api/waitlist/activate", c.body);
        EXPECT_EQ(answer.status, c.status) << c.body.dump();
        EXPECT_EQ(answer.body["success"], false);
        EXPECT_NE(answer.body.value("error", "").find(c.errorHolds), std::string::npos) << answer.body.dump();
    }
    Answer done = api().post("/api/waitlist/activate", {{"activationToken", WaitlistApi::kSeedActivationToken},
                                                        {"password", "jordans-password"}});
    ASSERT_EQ(done.status, 200) << done.body.dump();
    EXPECT_EQ(done.body["userId"], demoMemberId("jordan-ellis"));
    EXPECT_EQ(done.body["email"], "jordan.ellis@quorvane.test");
    Tokens tokens = api().signIn("jordan.ellis@quorvane.test", "jordans-password");
    Answer record = api().get("/users/" + demoMemberId("jordan-ellis"), tokens.access);
    EXPECT_TRUE(record.body.contains("piiPledgeVersion"));
    EXPECT_TRUE(record.body["piiPledgeVersion"].is_null());
    // Spent.
    Answer again = api().post("/api/waitlist/activate", {{"activationToken", WaitlistApi::kSeedActivationToken},
                                                         {"password", "jordans-password"}});
    EXPECT_EQ(again.status, 400);
    // A resend to an activated or unknown address mails nothing and says the same.
    EXPECT_EQ(api().post("/public/waitlist/resend-activation", {{"email", "jordan.ellis@quorvane.test"}}).status, 200);
    EXPECT_EQ(api().post("/public/waitlist/resend-activation", {{"email", "who@else.test"}}).status, 200);
    EXPECT_EQ(mailCount(), 0u);
    EXPECT_EQ(api().post("/public/waitlist/resend-activation", Json::object()).status, 400);
}

TEST_F(DevserverSignInExtrasTest, AResendReplacesTheTokenAndIsLimited) {
    Answer sent = api().post("/public/waitlist/resend-activation", {{"email", " Jordan.Ellis@quorvane.test "}});
    EXPECT_EQ(sent.status, 200);
    const std::string token = lastLinkId();
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(api().post("/api/waitlist/activate", {{"activationToken", WaitlistApi::kSeedActivationToken},
                                                    {"password", "jordans-password"}})
                  .status,
              400);
    for (int i = 1; i < WaitlistApi::kMaxResends; ++i)
        api().post("/public/waitlist/resend-activation", {{"email", "jordan.ellis@quorvane.test"}});
    EXPECT_EQ(api().post("/public/waitlist/resend-activation", {{"email", "jordan.ellis@quorvane.test"}}).status, 429);
    EXPECT_EQ(api().post("/api/waitlist/activate", {{"activationToken", lastLinkId()}, {"password", "jordans-password"}})
                  .status,
              200);
}

TEST_F(DevserverSignInExtrasTest, ThePledgeLandsOnTheRecordAndAttestationsNeedTheOwner) {
    const std::string noor = demoMemberId(kNoPledgeMemberName);
    Tokens tokens = api().signIn("noor.khalil@quorvane.test", kTestPassword);
    Answer before = api().get("/users/" + noor, tokens.access);
    ASSERT_TRUE(before.body.contains("piiPledgeVersion"));
    EXPECT_TRUE(before.body["piiPledgeVersion"].is_null());
    EXPECT_EQ(api().get("/users/" + demoId(), tokens.access).body["piiPledgeVersion"], "2026-10-01");

    EXPECT_EQ(api().post("/users/me/pii-pledge", {{"pledgeVersion", "2026-10-01"}}, tokens.access).status, 400);
    EXPECT_EQ(api().post("/users/me/pii-pledge", {{"piiPledgeAccepted", true}, {"pledgeVersion", ""}}, tokens.access).status,
              400);
    EXPECT_EQ(api().post("/users/me/pii-pledge", {{"piiPledgeAccepted", true}, {"pledgeVersion", "2026-10-01"}}).status,
              401);
    Answer accepted =
        api().post("/users/me/pii-pledge", {{"piiPledgeAccepted", true}, {"pledgeVersion", "2026-10-01"}}, tokens.access);
    EXPECT_EQ(accepted.status, 200);
    EXPECT_EQ(api().get("/users/" + noor, tokens.access).body["piiPledgeVersion"], "2026-10-01");

    Tokens demo = api().signIn();
    const std::string ownCase = demoCaseId("crown-upper-molar");
    Json body = {{"postableId", ownCase}, {"attestation", "deidentified"}, {"photoCount", 2}};
    EXPECT_EQ(api().post("/attestations", body, demo.access).status, 201);
    EXPECT_EQ(api().post("/attestations", body, tokens.access).status, 403);
    // A case is attested before it is created.
    body["postableId"] = "case-not-created-yet";
    EXPECT_EQ(api().post("/attestations", body, demo.access).status, 201);
    EXPECT_EQ(api().post("/attestations", {{"postableId", ownCase}}, demo.access).status, 400);
}

TEST_F(DevserverSignInExtrasTest, AuthorizeAnswersWithACodeAConsentChallengeOrTheSignInPage) {
    Tokens demo = api().signIn();
    const std::string pkce = "&code_challenge=abc&code_challenge_method=S256&response_type=code&state=s1";
    const std::string notes = "/sso/oauth/authorize?client_id=chairside-notes&redirect_uri=http%3A%2F%2F127.0.0.1%3A47011%2Fcallback";
    const std::string helper = "/sso/oauth/authorize?client_id=case-helper&redirect_uri=http%3A%2F%2F127.0.0.1%3A47012%2Fcallback";

    Answer code = api().get(notes + pkce, demo.access);
    EXPECT_EQ(code.status, 302);
    EXPECT_EQ(code.header("Location").rfind("http://127.0.0.1:47011/callback?code=", 0), 0u) << code.header("Location");
    EXPECT_NE(code.header("Location").find("&state=s1"), std::string::npos);

    Answer bounce = api().get(notes + pkce);
    EXPECT_EQ(bounce.status, 302);
    // Read as sent: the HTTP client would decode its Location.
    const std::string signInPage = rawLocation(server_->port(), notes + pkce);
    ASSERT_EQ(signInPage.rfind("/login?next=", 0), 0u) << signInPage;
    // The sign-in page gets the whole request back, to finish it after.
    httplib::Params outer, request;
    httplib::detail::parse_query_text(signInPage.substr(signInPage.find('?') + 1), outer);
    ASSERT_EQ(outer.count("next"), 1u) << signInPage;
    const std::string next = outer.find("next")->second;
    ASSERT_EQ(next.rfind("/sso/oauth/authorize?", 0), 0u) << next << " in " << signInPage;
    httplib::detail::parse_query_text(next.substr(next.find('?') + 1), request);
    EXPECT_EQ(request, (httplib::Params{{"client_id", "chairside-notes"},
                                        {"code_challenge", "abc"},
                                        {"code_challenge_method", "S256"},
                                        {"redirect_uri", "http://127.0.0.1:47011/callback"},
                                        {"response_type", "code"},
                                        {"state", "s1"}}))
        << next;
    // Never to an address the client did not register.
    EXPECT_EQ(api().get("/sso/oauth/authorize?client_id=chairside-notes&redirect_uri=https%3A%2F%2Fevil.example" + pkce,
                        demo.access)
                  .status,
              400);
    Answer noChallenge = api().get(notes + "&state=s1", demo.access);
    EXPECT_EQ(noChallenge.status, 302);
    EXPECT_NE(noChallenge.header("Location").find("error=invalid_request"), std::string::npos);

    Answer challenge = api().get(helper + pkce, demo.access);
    ASSERT_EQ(challenge.status, 200) << challenge.body.dump();
    EXPECT_EQ(challenge.body["consent_required"], true);
    EXPECT_EQ(challenge.body["client"]["client_name"], "Case Helper");
    EXPECT_EQ(challenge.body["redirect_host"], "127.0.0.1:47012");
    EXPECT_EQ(challenge.body["consent_endpoint"], "/sso/oauth/consent");
    EXPECT_EQ(challenge.body["scopes"].size(), 2u);
    const std::string token = challenge.body["consent_token"];

    Tokens other = api().signIn("grace.liu@quorvane.test", kTestPassword);
    EXPECT_EQ(api().post("/sso/oauth/consent", {{"consent_token", token}, {"decision", "allow"}}, other.access).status, 400);
    Answer allowed = api().post("/sso/oauth/consent", {{"consent_token", token}, {"decision", "allow"}}, demo.access);
    ASSERT_EQ(allowed.status, 200);
    EXPECT_EQ(allowed.body["redirect_to"].get<std::string>().rfind("http://127.0.0.1:47012/callback?code=", 0), 0u);
    EXPECT_EQ(api().post("/sso/oauth/consent", {{"consent_token", token}, {"decision", "allow"}}, demo.access).status, 400);
    // Allowed from then on.
    EXPECT_EQ(api().get(helper + pkce, demo.access).status, 302);

    Answer denied = api().get(helper + pkce, other.access);
    Answer refusal = api().post("/sso/oauth/consent",
                                {{"consent_token", denied.body["consent_token"]}, {"decision", "deny"}}, other.access);
    EXPECT_NE(refusal.body["redirect_to"].get<std::string>().find("error=access_denied"), std::string::npos);
}

TEST_F(DevserverSignInExtrasTest, TheDemoMemberHasAGoogleIdentity) {
    Answer answer = api().get("/sso/users/me/identities", api().signIn().access);
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body["has_password"], true);
    ASSERT_EQ(answer.body["identities"].size(), 1u);
    EXPECT_EQ(answer.body["identities"][0]["provider"], "google");
    EXPECT_EQ(api().get("/sso/users/me/identities").status, 401);
}

}  // namespace
}  // namespace quorvane::devserver::testing
