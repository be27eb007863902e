// A newcomer's side of the invite repository against a loopback API server:
// the public invitation, sending and confirming the e-mail code, and the
// acceptance that registers; the error of a code answer and the
// registration body as tables; and no log line or report carrying the id,
// the code, the password or the address.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <mutex>
#include <thread>

#include "app/api/vexo_instance.h"
#include "app/core/errors/developer_log.h"
#include "app/repositories/invite/invite_repository.h"
#include "platform/async/test_event_loop.h"
#include "platform/sentry/sentry.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/scripted_answers.h"
#include "tests/platform/http/loopback_server.h"

namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

std::vector<std::string> keysOf(const Json& body) {
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    return keys;
}

TEST(InviteEmailCodeErrorTest, TheErrorOfAnAnswerReadsItsBodyThenTheRetryHeader) {
    struct Case {
        const char* what;
        std::optional<int> status;
        Json body;
        platform::Headers headers;
        InviteEmailCodeError expected;
    };
    const std::vector<Case> cases = {
        {"a wait in the header only", 429, Json{{"error", "too_many_codes"}, {"retryAfterSeconds", nullptr}},
         platform::Headers{{"retry-after", "60"}}, {429, "too_many_codes", std::nullopt, std::nullopt, 60, std::nullopt}},
        {"the header's name in capitals", 429, Json{{"error", "resend_too_soon"}}, platform::Headers{{"RETRY-AFTER", " 12 "}},
         {429, "resend_too_soon", std::nullopt, std::nullopt, 12, std::nullopt}},
        {"the body's wait wins, as text", 429, Json{{"error", "too_many_codes"}, {"retryAfterSeconds", "45"}, {"limit", "hourly"}},
         platform::Headers{{"Retry-After", "60"}}, {429, "too_many_codes", std::nullopt, std::nullopt, 45, "hourly"}},
        {"attempts and a trimmed sentence", 400,
         Json{{"error", "invalid_code"}, {"attemptsRemaining", 2.9}, {"message", "  That code is not right.  "}}, {},
         {400, "invalid_code", "That code is not right.", 2, std::nullopt, std::nullopt}},
        {"a limit that is no text", 429, Json{{"error", "too_many_codes"}, {"limit", 3}}, {},
         {429, "too_many_codes", std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {"an error that is no text", 400, Json{{"error", Json{{"code", 1}}}}, {},
         {400, "{\"code\":1}", std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {"a body that is no map", 502, Json("Bad gateway"), {},
         {502, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {"no status", std::nullopt, Json(), platform::Headers{{"retry-after", "soon"}},
         {0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(_emailCodeErrorFrom(c.status, c.body, c.headers), c.expected);
    }
}

TEST(InviteEmailCodeErrorTest, IntegersAreNumbersOrDecimalText) {
    const std::vector<std::pair<Json, std::optional<int>>> cases = {
        {Json(7), 7},          {Json(7.9), 7},        {Json(-2.5), -2},     {Json(" 45 "), 45},
        {Json("4x"), std::nullopt}, {Json(""), std::nullopt}, {Json(true), std::nullopt}, {Json(nullptr), std::nullopt},
        {Json(1e12), std::nullopt}, {Json::array(), std::nullopt},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(_intFrom(value), expected) << value.dump();
}

InviteRegistration inviteRegistration() {
    InviteRegistration r;
    r.inviteId = "inv-1";
    r.email = "rosa@example.test";
    r.password = "a-long-password";
    r.firstName = " Rosa ";
    r.lastName = "Alvarez";
    r.phone = "+15035550177";
    r.npi = "1765432103";
    return r;
}

TEST(InviteRegistrationBodyTest, KeysComeInTheirOrderEachUnderItsCondition) {
    struct Case {
        const char* what;
        std::function<void(InviteRegistration&)> change;
        std::vector<std::string> keys;
        std::function<void(const Json&)> check;
    };
    const std::vector<Case> cases = {
        {"the least",
         [](InviteRegistration&) {},
         {"email", "password", "firstName", "lastName", "phone", "npi", "clientCapabilities"},
         [](const Json& b) {
             EXPECT_EQ(b["firstName"], "Rosa");
             EXPECT_EQ(b["clientCapabilities"], Json::array({"invite_email_code"}));
         }},
        {"everything",
         [](InviteRegistration& r) {
             r.termsAccepted = true;
             r.preferredFirstName = "Ro";
             r.pledgeVersion = "2026-10-01";
             r.dentalSchoolId = "umich";
             r.graduationYear = 2027;
             r.residencyProgram = " AEGD ";
             r.residencyGraduationYear = 2028;
             r.emailVerificationToken = "proof";
         },
         {"email", "password", "firstName", "lastName", "phone", "npi", "termsAccepted", "preferredFirstName",
          "piiPledgeAccepted", "pledgeVersion", "dentalSchoolId", "graduationYear", "residencyProgram",
          "residencyGraduationYear", "clientCapabilities", "emailVerificationToken"},
         [](const Json& b) {
             EXPECT_EQ(b["residencyProgram"], "AEGD");
             EXPECT_EQ(b["piiPledgeAccepted"], true);
         }},
        {"an outside account: no password, no proof",
         [](InviteRegistration& r) {
             r.password = "";
             r.socialLinkToken = "link";
             r.emailVerificationToken = "proof";
         },
         {"email", "socialLinkToken", "firstName", "lastName", "phone", "npi", "clientCapabilities"},
         nullptr},
        {"no outside account: the empty password is sent",
         [](InviteRegistration& r) { r.password = ""; },
         {"email", "password", "firstName", "lastName", "phone", "npi", "clientCapabilities"},
         [](const Json& b) { EXPECT_EQ(b["password"], ""); }},
        {"blank names, terms refused, an empty proof and program",
         [](InviteRegistration& r) {
             r.firstName = "  ";
             r.phone = "";
             r.termsAccepted = false;
             r.emailVerificationToken = "";
             r.residencyProgram = "  ";
         },
         {"email", "password", "lastName", "npi", "clientCapabilities"},
         nullptr},
        {"the registry's name in capitals, title-cased",
         [](InviteRegistration& r) {
             r.preferredFirstName = "  ";
             r.providerInfo = NpiProviderInfo{};
             r.providerInfo->firstName = " MARY-ANN ";
         },
         {"email", "password", "firstName", "lastName", "phone", "npi", "preferredFirstName", "clientCapabilities"},
         [](const Json& b) { EXPECT_EQ(b["preferredFirstName"], "Mary-Ann"); }},
        {"the registry's name in mixed case, kept",
         [](InviteRegistration& r) {
             r.providerInfo = NpiProviderInfo{};
             r.providerInfo->firstName = "McKay";
         },
         {"email", "password", "firstName", "lastName", "phone", "npi", "preferredFirstName", "clientCapabilities"},
         [](const Json& b) { EXPECT_EQ(b["preferredFirstName"], "McKay"); }},
        {"the typed name wins over the registry's",
         [](InviteRegistration& r) {
             r.preferredFirstName = " Rosie ";
             r.providerInfo = NpiProviderInfo{};
             r.providerInfo->firstName = "ROSA";
         },
         {"email", "password", "firstName", "lastName", "phone", "npi", "preferredFirstName", "clientCapabilities"},
         [](const Json& b) { EXPECT_EQ(b["preferredFirstName"], "Rosie"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InviteRegistration r = inviteRegistration();
        c.change(r);
        const Json body = acceptInviteRegistrationBody(r);
        EXPECT_EQ(keysOf(body), c.keys);
        if (c.check) c.check(body);
    }
}

class InvitePublicTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto f = platform::sentry::Sentry::init([this](platform::sentry::SentryOptions& o) {
            o.dsn = "https://key@example.invalid/1";
            o.transport = std::make_shared<repository_test::NoTransport>();
            o.beforeSend = [this](platform::sentry::SentryEvent e, platform::sentry::Hint& h) {
                std::lock_guard lock(mutex);
                std::vector<std::string> keys;
                for (const auto& [key, value] : h.entries) keys.push_back(key);
                hints.push_back(keys);
                functions.push_back(h.get("function") && h.get("function")->string() ? *h.get("function")->string()
                                                                                       : std::string());
                return std::optional<platform::sentry::SentryEvent>(e);
            };
        });
        loop.runUntilIdle();
        DeveloperLog::setEnabled(true);
        DeveloperLog::setSink([this](LogLevel, const std::string& line) {
            std::lock_guard lock(mutex);
            lines.push_back(line);
        });
        auto route = [this](const char* name, std::pair<int, Json> fallback) {
            return [this, name, fallback](const httplib::Request& req, httplib::Response& res) {
                {
                    std::lock_guard lock(mutex);
                    bodies[name] = req.body;
                }
                const auto [status, body] = script.next(name, fallback);
                repository_test::answer(res, {status, body});
                std::lock_guard lock(mutex);
                for (const auto& [k, v] : headers[name]) res.set_header(k, v);
            };
        };
        server.server().Get(R"(/public/invites/[^/]+)",
                            route("public", {200, Json{{"data", Json{{"id", "inv-1"}, {"email", "rosa@example.test"}}}}}));
        server.server().Post(R"(/public/invites/[^/]+/verification)",
                             route("send", {200, Json{{"success", true}, {"verificationId", "ver-1"}}}));
        server.server().Post(R"(/public/invites/[^/]+/verification/confirm)",
                             route("confirm", {200, Json{{"success", true}, {"emailVerificationToken", "proof-1"}}}));
        server.server().Post(R"(/invites/[^/]+/accept)", route("accept", {200, Json{{"success", true}}}));
        server.start();
        repo = repositoryAt(server.url());
    }
    void TearDown() override {
        DeveloperLog::setSink(nullptr);
        server.stop();
        platform::sentry::Sentry::close();
    }
    std::shared_ptr<InviteRepositoryImpl> repositoryAt(const std::string& url) {
        ApiConfig config;
        config.apiBaseUrl = url;
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        return std::make_shared<InviteRepositoryImpl>(VexoInstance::create(session.hooks(), std::nullopt, config));
    }
    template <class T>
    platform::Future<T> settle(platform::Future<T> f) {
        for (int i = 0; i < 3000 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            if (loop.pendingTimers() > 0) loop.advance(std::chrono::milliseconds(100));
            if (!f.isReady()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(f.isReady());
        loop.runUntilIdle();
        return f;
    }
    std::size_t reports() {
        std::lock_guard lock(mutex);
        return functions.size();
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    testing_api::FakeSession session;
    repository_test::Script script;
    std::shared_ptr<InviteRepositoryImpl> repo;
    std::mutex mutex;
    std::map<std::string, std::string> bodies;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> headers;
    std::vector<std::string> lines;
    std::vector<std::vector<std::string>> hints;
    std::vector<std::string> functions;
};

// Settled with its failure looked at, so no failure goes unobserved.
template <class T>
bool inviteFailed(const platform::Future<T>& f) {
    return f.isReady() && f.hasError() && f.error() != nullptr;
}

TEST_F(InvitePublicTest, ThePublicInvitationIsReadPlainAndAFailureRaises) {
    script.push("public", 200, Json{{"data", Json{{"id", "inv-1"}, {"status", "accepted"}, {"npi_prefill", "1765432103"}}}});
    auto read = settle(repo->getRegisterInvite("inv-1"));
    ASSERT_FALSE(read.hasError());
    EXPECT_EQ(read.get().status, InviteStatus::accepted);
    EXPECT_EQ(read.get().npiPrefill, "1765432103");

    script.push("public", 200, Json{{"id", "inv-2"}, {"inviterName", "Grace Liu"}});
    EXPECT_EQ(settle(repo->getRegisterInvite("inv-2")).get().inviterName, "Grace Liu") << "a bare record";

    script.push("public", 404, Json{{"error", "not_found"}});
    auto missing = settle(repo->getRegisterInvite("inv-3"));
    ASSERT_TRUE(missing.hasError());
    try {
        std::rethrow_exception(missing.error());
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Failed to get invite by id");
    }
    // The strict reader: a status outside the five fails the read.
    script.push("public", 200, Json{{"data", Json{{"id", "inv-4"}, {"status", "sent"}}}});
    EXPECT_TRUE(inviteFailed(settle(repo->getRegisterInvite("inv-4"))));
    EXPECT_EQ(functions, (std::vector<std::string>{"getRegisterInvite()", "getRegisterInvite()"}));
}

TEST_F(InvitePublicTest, SendingACodeReadsItsAnswerAndNeverRaises) {
    struct Case {
        const char* what;
        int status;
        Json body;
        std::vector<std::pair<std::string, std::string>> headers;
        InviteEmailCodeSendResult expected;
    };
    const std::vector<Case> cases = {
        {"only the id: the defaults", 200, Json{{"success", true}, {"verificationId", "ver-1"}}, {},
         InviteEmailCodeSent{"ver-1", 30, 6}},
        {"a wait given as text", 200,
         Json{{"success", true}, {"verificationId", "ver-2"}, {"resendAfterSeconds", "45"}, {"codeLength", 8},
              {"expiresInSeconds", 600}},
         {}, InviteEmailCodeSent{"ver-2", 45, 8}},
        {"success given as text", 200, Json{{"success", "true"}, {"verificationId", "ver-3"}}, {},
         InviteEmailCodeSendFailed{{200, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
        {"an empty id", 200, Json{{"success", true}, {"verificationId", ""}}, {},
         InviteEmailCodeSendFailed{{200, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
        {"a refusal with its wait in the header", 429, Json{{"error", "too_many_codes"}, {"retryAfterSeconds", nullptr}},
         {{"Retry-After", "60"}},
         InviteEmailCodeSendFailed{{429, "too_many_codes", std::nullopt, std::nullopt, 60, std::nullopt}}},
        {"an account already there", 409, Json{{"error", "account_exists"}, {"message", "Sign in instead."}}, {},
         InviteEmailCodeSendFailed{{409, "account_exists", "Sign in instead.", std::nullopt, std::nullopt, std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script.push("send", c.status, c.body);
        {
            std::lock_guard lock(mutex);
            headers["send"] = c.headers;
        }
        auto sent = settle(repo->sendInviteEmailCode("inv-1"));
        ASSERT_FALSE(sent.hasError());
        EXPECT_EQ(sent.get(), c.expected);
    }
    EXPECT_EQ(reports(), 0u) << "refusals are answers, not faults";
    std::lock_guard lock(mutex);
    EXPECT_EQ(Json::parse(bodies["send"]), Json::object());
}

TEST_F(InvitePublicTest, ConfirmingACodeSendsItWithItsVerificationAndNeverRaises) {
    struct Case {
        const char* what;
        int status;
        Json body;
        InviteEmailCodeConfirmResult expected;
    };
    const std::vector<Case> cases = {
        {"without a lifetime: half an hour", 200, Json{{"success", true}, {"emailVerificationToken", "proof-1"}},
         InviteEmailCodeConfirmed{"proof-1", 1800}},
        {"a lifetime given", 200, Json{{"success", true}, {"emailVerificationToken", "proof-2"}, {"expiresInSeconds", 900}},
         InviteEmailCodeConfirmed{"proof-2", 900}},
        {"an empty token", 200, Json{{"success", true}, {"emailVerificationToken", ""}},
         InviteEmailCodeConfirmFailed{{200, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
        {"a wrong code", 400, Json{{"error", "invalid_code"}, {"attemptsRemaining", 0}},
         InviteEmailCodeConfirmFailed{{400, "invalid_code", std::nullopt, 0, std::nullopt, std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script.push("confirm", c.status, c.body);
        auto confirmed = settle(repo->confirmInviteEmailCode("123456", "inv-1", "ver-1"));
        ASSERT_FALSE(confirmed.hasError());
        EXPECT_EQ(confirmed.get(), c.expected);
    }
    std::lock_guard lock(mutex);
    EXPECT_EQ(Json::parse(bodies["confirm"]), (Json{{"verificationId", "ver-1"}, {"code", "123456"}}));
}

TEST_F(InvitePublicTest, WithoutAnAnswerTheCodeCallsGiveTheEmptyErrorUnreported) {
    auto gone = repositoryAt("http://127.0.0.1:9");
    auto sent = settle(gone->sendInviteEmailCode("inv-1"));
    ASSERT_FALSE(sent.hasError());
    EXPECT_EQ(sent.get(), InviteEmailCodeSendResult(InviteEmailCodeSendFailed{}));
    auto confirmed = settle(gone->confirmInviteEmailCode("123456", "inv-1", "ver-1"));
    ASSERT_FALSE(confirmed.hasError());
    EXPECT_EQ(confirmed.get(), InviteEmailCodeConfirmResult(InviteEmailCodeConfirmFailed{}));
    EXPECT_EQ(reports(), 0u);
}

std::optional<InviteRequestException> inviteRefusalOf(const platform::Future<std::optional<AcceptInviteResult>>& f) {
    if (!f.hasError()) return std::nullopt;
    try {
        std::rethrow_exception(f.error());
    } catch (const InviteRequestException& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

TEST_F(InvitePublicTest, TheRegistrationsAnswerOrRefusal) {
    auto plain = settle(repo->acceptInviteWithRegistration(inviteRegistration()));
    ASSERT_FALSE(plain.hasError());
    ASSERT_TRUE(plain.get().has_value());
    EXPECT_TRUE(plain.get()->membershipCreated) << "true when the server does not say";
    EXPECT_FALSE(plain.get()->user);
    EXPECT_EQ(server.requests().back().path, "/invites/inv-1/accept");

    script.push("accept", 200,
                Json{{"success", true}, {"membershipCreated", false}, {"user", Json{{"id", "m1"}}}, {"error", "notice"}});
    auto notJoined = settle(repo->acceptInviteWithRegistration(inviteRegistration()));
    ASSERT_TRUE(notJoined.get().has_value());
    EXPECT_FALSE(notJoined.get()->membershipCreated);
    EXPECT_EQ((*notJoined.get()->user)["id"], "m1");
    EXPECT_EQ(notJoined.get()->message, "notice");

    script.push("accept", 200, Json{{"success", false}, {"error", "email_verification_required"}});
    auto unproven = inviteRefusalOf(settle(repo->acceptInviteWithRegistration(inviteRegistration())));
    ASSERT_TRUE(unproven);
    EXPECT_EQ(unproven->message, "email_verification_required");
    EXPECT_EQ(unproven->statusCode, 200);
    EXPECT_EQ(reports(), 0u) << "a refusal in a 200 passes unreported";

    script.push("accept", 409, Json{{"error", "account_exists"}, {"message", " You already have an account. "}});
    auto exists = inviteRefusalOf(settle(repo->acceptInviteWithRegistration(inviteRegistration())));
    ASSERT_TRUE(exists);
    EXPECT_EQ(exists->statusCode, 409);
    EXPECT_EQ(exists->message, "account_exists");
    EXPECT_EQ(exists->humanMessage, "You already have an account.");
    EXPECT_FALSE(exists->refusal);
    EXPECT_EQ(functions, (std::vector<std::string>{"acceptInviteWithRegistration()"}));

    script.push("accept", 200, Json::array());
    auto odd = settle(repo->acceptInviteWithRegistration(inviteRegistration()));
    ASSERT_FALSE(odd.hasError());
    EXPECT_FALSE(odd.get().has_value()) << "a body of the wrong shape gives none";
    auto gone = settle(repositoryAt("http://127.0.0.1:9")->acceptInviteWithRegistration(inviteRegistration()));
    ASSERT_FALSE(gone.hasError());
    EXPECT_FALSE(gone.get().has_value());
}

TEST_F(InvitePublicTest, NoLogLineOrReportCarriesTheIdTheCodeThePasswordOrTheAddress) {
    const std::string id = "secret-invite-7f3a";
    InviteRegistration registration = inviteRegistration();
    registration.inviteId = id;
    registration.emailVerificationToken = "proof-token-91";
    EXPECT_TRUE(settle(repo->getRegisterInvite(id)).isReady());
    EXPECT_TRUE(settle(repo->sendInviteEmailCode(id)).isReady());
    EXPECT_TRUE(settle(repo->confirmInviteEmailCode("482913", id, "ver-secret-5")).isReady());
    EXPECT_TRUE(settle(repo->acceptInviteWithRegistration(registration)).isReady());
    script.push("accept", 409, Json{{"error", "account_exists for rosa@example.test"}});
    EXPECT_TRUE(inviteFailed(settle(repo->acceptInviteWithRegistration(registration))));
    script.push("public", 500, Json::object());
    EXPECT_TRUE(inviteFailed(settle(repo->getRegisterInvite(id))));
    std::lock_guard lock(mutex);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        for (const std::string& secret : {id, std::string("482913"), std::string("ver-secret-5"),
                                          std::string("a-long-password"), std::string("rosa@example.test"),
                                          std::string("proof-token-91"), std::string("+15035550177"),
                                          std::string("1765432103")})
            EXPECT_EQ(line.find(secret), std::string::npos) << secret;
    }
    ASSERT_FALSE(functions.empty());
    for (const std::string& function : functions) EXPECT_TRUE(function == "getRegisterInvite()" || function == "acceptInviteWithRegistration()") << function;
    for (const auto& keys : hints)
        for (const std::string& key : keys) {
            EXPECT_NE(key, "inviteId");
            EXPECT_NE(key, "email");
        }
}

}  // namespace
