#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/config/auth/auth_error_copy.h"
#include "platform/http/vexo_exception.h"

using namespace quorvane;
using nlohmann::ordered_json;

namespace {

struct SignInCase {
    std::optional<std::string> code;
    std::optional<int> status;
    bool transport;
    std::string expected;
};

const std::string kDefault = AuthErrorCopy::kSignInDefault;
const std::string kServer = AuthErrorCopy::kServerTrouble;
const std::string kTooMany = AuthErrorCopy::kTooManyAttempts;

}  // namespace

TEST(AuthErrorCopySignIn, FirstMatchingRowWins) {
    const std::vector<SignInCase> cases = {
        {"  PASSWORD_RESET_REQUIRED ", 401, false, AuthErrorCopy::kPasswordResetRequired},
        {"social_only", 429, false, AuthErrorCopy::kSocialOnly},  // code rows above the status rows
        {"social_only", 500, false, AuthErrorCopy::kSocialOnly},
        {std::nullopt, 429, false, kTooMany},
        {"rate_limited", 400, false, kTooMany},
        {"invalid_grant", 503, false, kServer},
        {std::nullopt, 500, false, kServer},
        {"Temporarily_Unavailable", 400, false, kServer},
        {"server_error", std::nullopt, false, kServer},
        {std::nullopt, std::nullopt, true, kServer},
        {std::nullopt, 401, true, kDefault},  // an answer came: not a transport failure
        {"invalid_grant", 401, false, kDefault},
        {std::nullopt, std::nullopt, false, kDefault},
        {"", 499, false, kDefault},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AuthErrorCopy::signIn(c.code, c.status, c.transport), c.expected)
            << "code " << c.code.value_or("(none)") << " status " << c.status.value_or(-1);
    }
}

TEST(AuthErrorCopyErrorCode, ReadsOnlyANonBlankTextError) {
    const std::vector<std::pair<ordered_json, std::optional<std::string>>> cases = {
        {ordered_json{{"error", " invalid_grant "}}, "invalid_grant"},
        {ordered_json("  {\"error\":\"rate_limited\"}"), "rate_limited"},
        {ordered_json("{not json"), std::nullopt},
        {ordered_json("invalid_grant"), std::nullopt},  // text that is no JSON object
        {ordered_json{{"error", 42}}, std::nullopt},
        {ordered_json{{"error", "   "}}, std::nullopt},
        {ordered_json{{"message", "x"}}, std::nullopt},
        {ordered_json("[\"error\"]"), std::nullopt},
        {ordered_json::array({"error"}), std::nullopt},
        {ordered_json(), std::nullopt},
    };
    for (const auto& [body, code] : cases) EXPECT_EQ(AuthErrorCopy::errorCodeFrom(body), code) << body.dump();
}

TEST(AuthErrorCopyErrorCode, ReadsResponseBodiesOfEachKind) {
    EXPECT_EQ(AuthErrorCopy::errorCodeFrom(platform::ResponseData::fromJson(ordered_json{{"error", "x"}})), "x");
    EXPECT_EQ(AuthErrorCopy::errorCodeFrom(platform::ResponseData::fromText("{\"error\":\"y\"}")), "y");
    EXPECT_EQ(AuthErrorCopy::errorCodeFrom(platform::ResponseData()), std::nullopt);
    EXPECT_EQ(AuthErrorCopy::errorCodeFrom(platform::ResponseData::fromBytes({'{', '}'})), std::nullopt);
}

namespace {

platform::VexoException answered(int status, ordered_json body) {
    platform::Response r;
    r.statusCode = status;
    r.data = platform::ResponseData::fromJson(std::move(body));
    return platform::VexoException::badResponse({}, r);
}

}  // namespace

TEST(AuthErrorCopyFromVexo, AnsweredFailureKeepsStatusAndCode) {
    SignInFailure f = AuthErrorCopy::signInFailureFromVexo(answered(401, {{"error", "invalid_grant"}}));
    EXPECT_EQ(f.userMessage(), kDefault);
    EXPECT_EQ(f.status(), 401);
    EXPECT_EQ(f.code(), std::optional<std::string>("invalid_grant"));
    EXPECT_STREQ(f.what(), "SignInFailure(status: 401, code: invalid_grant)");

    SignInFailure reset = AuthErrorCopy::signInFailureFromVexo(answered(401, {{"error", "password_reset_required"}}));
    EXPECT_EQ(reset.userMessage(), AuthErrorCopy::kPasswordResetRequired);

    SignInFailure busy = AuthErrorCopy::signInFailureFromVexo(answered(429, {{"message", "slow down"}}));
    EXPECT_EQ(busy.userMessage(), kTooMany);
    EXPECT_EQ(busy.code(), std::nullopt);
    EXPECT_STREQ(busy.what(), "SignInFailure(status: 429, code: none)");
}

TEST(AuthErrorCopyFromVexo, FailuresWithoutAnAnswerByKind) {
    using platform::VexoException;
    const std::vector<std::pair<VexoException, std::string>> cases = {
        {VexoException::connectionError({}, nullptr, "refused"), kServer},
        {VexoException::connectionTimeout({}, std::chrono::seconds(10)), kServer},
        {VexoException::sendTimeout({}, std::chrono::seconds(10)), kServer},
        {VexoException::receiveTimeout({}, std::chrono::seconds(10)), kServer},
        {VexoException::badCertificate({}, "self-signed"), kServer},
        {VexoException::unknown({}, nullptr, "?"), kServer},
        {VexoException::cancel({}, "navigation"), kDefault},
    };
    for (const auto& [error, text] : cases) {
        SignInFailure f = AuthErrorCopy::signInFailureFromVexo(error);
        EXPECT_EQ(f.userMessage(), text) << platform::toString(error.type);
        EXPECT_EQ(f.code(), std::nullopt);
    }
}

TEST(AuthErrorCopyReset, RowsAndThePasswordSentence) {
    const std::string sentence = "Your password must contain a number.";
    const std::string longSentence = "password " + std::string(201 - 9, 'x');
    ASSERT_EQ(longSentence.size(), 201u);
    const std::string atLimit = longSentence.substr(0, 200);
    struct Case {
        std::optional<int> status;
        ordered_json body;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {429, {{"message", sentence}}, kTooMany},
        {std::nullopt, {{"message", sentence}}, kServer},
        {502, ordered_json(), kServer},
        {400, {{"message", sentence}}, sentence},
        {400, {{"message", "  " + sentence + "  "}}, sentence},
        {400, {{"message", "Bad request"}, {"error_description", "Password too short, add more."}},
         "Password too short, add more."},
        {400, {{"error", "The PASSWORD is weak"}}, "The PASSWORD is weak"},
        {400, {{"message", "passwords"}}, AuthErrorCopy::kResetDefault},  // one word
        {400, {{"message", longSentence}}, AuthErrorCopy::kResetDefault},
        {400, {{"message", atLimit}}, atLimit},
        {400, ordered_json("Password needs a symbol"), "Password needs a symbol"},
        {400, {{"message", 7}}, AuthErrorCopy::kResetDefault},
        {404, ordered_json(), AuthErrorCopy::kResetDefault},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AuthErrorCopy::resetPassword(c.status, c.body), c.expected) << c.body.dump();
}

TEST(AuthErrorCopyReset, SentenceLengthCountsUtf16Units) {
    // 180 "é" (one unit each) plus "password " is within the limit; 100
    // emoji (two units each) are past it.
    std::string accents;
    for (int i = 0; i < 180; ++i) accents += "\xC3\xA9";
    std::string ok = "password " + accents;
    EXPECT_EQ(AuthErrorCopy::resetPassword(400, ordered_json(ok)), ok);
    std::string emoji;
    for (int i = 0; i < 100; ++i) emoji += "\xF0\x9F\x94\x91";
    EXPECT_EQ(AuthErrorCopy::resetPassword(400, ordered_json("password " + emoji)), AuthErrorCopy::kResetDefault);
}

TEST(AuthErrorCopyRegistration, FirstMatchingRowWins) {
    struct Case {
        std::optional<std::string> text;
        std::optional<int> status;
        std::string expected;
    };
    const std::string exists = "You already have a Quorvane account with this email. Sign in instead.";
    const std::string invalidInvite = "This invite is no longer valid. Ask the person who invited you to send a new one.";
    const std::string domain = "This email domain is not allowed for this invite. Use your school or practice email.";
    const std::string mismatch =
        "This invite was sent to a different email. Use the email address the invite was sent to.";
    const std::string generic = "We couldn't create your account with these details. Check your entries and try again.";
    const std::vector<Case> cases = {
        {"account_exists", 429, kTooMany},
        {" RATE_LIMITED ", 400, kTooMany},
        {"An account already exists for this address", 409, exists},
        {"email_taken", 400, exists},
        {"terms_not_accepted", 400, "Accept the Terms of Service and Privacy Policy to create your account."},
        {"social_email_mismatch", 400, mismatch},
        {"Google email does not match the invite", 400, mismatch},
        {"social_signin_disabled", 400,
         "Google and Apple sign-in are not available right now. Create a password instead."},
        {"social_link_expired", 400,
         "Your Google or Apple sign-in timed out. Continue with Google or Apple again, or create a password."},
        {"domain_not_allowed", 400, domain},
        {"Use an approved institution email", 400, domain},
        {"Email domain blocked", 400, domain},
        {"Email is required", 400, "Enter your email address."},
        {"Email is required here", 400, generic},  // "is" rows compare the whole text
        {"This NPI is already registered", 409,
         "That NPI is already linked to another Quorvane account. Check the number or leave it blank."},
        {"whatever", 410, invalidInvite},
        {"invite_expired", 400, invalidInvite},
        {"This invite has already been accepted", 400, invalidInvite},
        {"The invitation has been declined", 400, invalidInvite},
        {"weak_password", 400, "Choose a stronger password that meets the password requirements."},
        {"  Password must have 12 characters  ", 400, "Password must have 12 characters"},
        {"Passwords", 400, generic},
        {std::nullopt, 422, generic},
        {std::nullopt, std::nullopt, kServer},
        {"boom", 500, kServer},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AuthErrorCopy::registration(c.text, c.status), c.expected) << c.text.value_or("(none)");
}
