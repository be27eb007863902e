#include "devserver/areas/password_reset/password_reset_api.h"

#include "devserver/server/crypto.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kMinPasswordLength = 8;

// The page the link opens: under the web address the client named when it
// is an http(s) one, else under this server's own.
std::string linkBase(const std::optional<std::string>& redirect) {
    if (redirect && (redirect->rfind("http://", 0) == 0 || redirect->rfind("https://", 0) == 0)) {
        std::string base = *redirect;
        while (!base.empty() && base.back() == '/') base.pop_back();
        return base;
    }
    return "http://127.0.0.1";
}

}  // namespace

PasswordResetApi::PasswordResetApi(AreaContext& context)
    : members_(context.store.part<MemberStore>()),
      resets_(context.store.part<PasswordResetStore>()),
      clock_(context.clock),
      passwordHashIterations_(context.passwordHashIterations),
      mailbox_(context.mailbox) {}

void PasswordResetApi::seed(const SeedOptions&) {
    // A link that ran out long ago, for the expired-link page.
    resets_.resets.set(kExpiredSeedId, {seededMemberId(members_, kDemoMemberName), 0, false, 0});
}

void PasswordResetApi::addRoutes(Router& router) {
    router.add("POST", "/sso/client/public/auth/reset", Access::open(),
               [this](ApiRequest& r) { return requestReset(r); });
    router.add("PATCH", "/sso/client/public/auth/reset/:correspondenceId", Access::open(),
               [this](ApiRequest& r) { return setPassword(r); });
}

ApiReply PasswordResetApi::requestReset(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto email = bodyText(*body, "email");
    if (!email || MemberStore::emailKey(*email).empty()) return invalidRequest("An email address is required.");
    // The same answer whether or not the address is a member's.
    if (auto member = members_.findByEmail(MemberStore::emailKey(*email))) {
        std::string id = randomToken(18);
        resets_.resets.set(id, {member->id, clock_() + kLifetimeSeconds, false, 0});
        auto redirect = bodyText(*body, "redirect_url");
        if (!redirect) redirect = request.queryValue("redirect_url");
        if (mailbox_)
            mailbox_("password reset for " + MemberStore::emailKey(*email) + ": " + linkBase(redirect) +
                     "/reset-password/" + id);
    }
    return jsonReply({{"success", true}, {"message", "If that address has an account, a reset link is on its way."}});
}

ApiReply PasswordResetApi::setPassword(const ApiRequest& request) {
    auto it = resets_.resets.find(request.param("correspondenceId"));
    if (it == resets_.resets.end() || it->second.used)
        return notFound("This reset link was not found or has been used.");
    const std::string correspondenceId = it->first;
    PasswordReset& reset = resets_.resets.edit(correspondenceId);
    if (++reset.attempts > kMaxAttempts)
        return errorReply(429, "too_many_attempts", "Too many attempts. Wait and try again.");
    if (clock_() >= reset.expiresAt)
        return errorReply(403, "expired_link", "This password reset link has expired. Please request a new one.");
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto password = bodyText(*body, "password");
    if (!password) return invalidRequest("password is required.");
    if (password->size() < kMinPasswordLength)
        return errorReply(400, "weak_password", "Your new password must be at least 8 characters long.");
    if (!members_.setPasswordHash(reset.memberId, hashPassword(*password, passwordHashIterations_)))
        return notFound("This reset link was not found or has been used.");
    reset.used = true;
    return jsonReply(Json::object());
}

}  // namespace quorvane::devserver
