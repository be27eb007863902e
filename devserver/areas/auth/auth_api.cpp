#include "devserver/areas/auth/auth_api.h"

#include "devserver/server/crypto.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

ApiReply tokenReply(const IssuedTokens& tokens) {
    ApiReply reply = jsonReply({{"access_token", tokens.accessToken},
                                {"refresh_token", tokens.refreshToken},
                                {"token_type", "Bearer"},
                                {"expires_in", tokens.expiresIn}});
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

// A non-empty text member of the body, or nullopt.
std::optional<std::string> textField(const Json& body, const char* key) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
    return it->get<std::string>();
}

ApiReply invalidGrant(std::string message) { return errorReply(400, "invalid_grant", std::move(message)); }

bool userAgentHas(const std::string& agent, const char* word) { return agent.find(word) != std::string::npos; }

// The kind of device a sign-in came from, by the client's User-Agent.
std::string deviceClassOf(const ApiRequest& request) {
    auto it = request.headers.find("user-agent");
    const std::string agent = it == request.headers.end() ? std::string() : it->second;
    if (userAgentHas(agent, "iPhone") || userAgentHas(agent, "iPad") || userAgentHas(agent, "iOS")) return "ios";
    if (userAgentHas(agent, "Android")) return "android";
    if (userAgentHas(agent, "Quorvane")) return "desktop";
    if (userAgentHas(agent, "Mozilla")) return "web";
    return "other";
}

// The session of the calling access token.
std::string callingSessionOf(const ApiRequest& request, const TokenService& tokens) {
    auto token = request.bearerToken();
    return token ? tokens.sessionIdOf(*token).value_or("") : std::string();
}

}  // namespace

AuthApi::AuthApi(AreaContext& context)
    : members_(context.store.part<MemberStore>()),
      tokens_(context.tokens),
      decoyHash_(hashPassword(randomToken(16), context.passwordHashIterations)) {}

void AuthApi::addRoutes(Router& router) {
    // The password's hash takes a good part of a second: others' requests
    // go on meanwhile.
    router.addOutsideLock("POST", "/sso/public/auth/v2", Access::open(), [this](ApiRequest& r) { return signIn(r); });
    router.add("POST", "/sso/oauth/token", Access::open(), [this](ApiRequest& r) { return token(r); });
    router.add("POST", "/sso/oauth/revoke", Access::open(), [this](ApiRequest& r) { return revoke(r); });
    router.add("GET", "/sso/me/sessions", Access::member(), [this](ApiRequest& r) { return sessions(r); });
    router.add("DELETE", "/sso/me/sessions/:id", Access::member(), [this](ApiRequest& r) { return revokeSession(r); });
    router.add("POST", "/sso/me/logout_others", Access::member(), [this](ApiRequest& r) { return logoutOthers(r); });
}

void AuthApi::seed(const SeedOptions&) {
    // Once per device, so that a kept session file does not gather more at
    // every start.
    const std::string demo = demoMemberId(std::string(kDemoMemberName));
    for (const char* device : {"ios", "web"}) {
        bool held = false;
        for (const auto& [hash, session] : tokens_.sessions())
            held = held || (session.memberId == demo && session.deviceClass == device);
        if (!held) tokens_.signIn(demo, device);
    }
}

ApiReply AuthApi::sessions(const ApiRequest& request) const {
    const std::string current = callingSessionOf(request, tokens_);
    Json data = Json::array();
    for (const auto& [hash, session] : tokens_.sessions()) {
        if (session.memberId != request.memberId) continue;
        data.push_back(Json{{"id", session.id},
                            {"deviceClass", session.deviceClass},
                            {"current", !current.empty() && session.id == current},
                            {"createdAt", session.createdAt * 1000},
                            {"lastUsedAt", session.lastUsedAt * 1000}});
    }
    return jsonReply(Json{{"data", data}});
}

ApiReply AuthApi::revokeSession(const ApiRequest& request) {
    if (!tokens_.revokeSession(request.memberId, request.param("id"))) return notFound("No such session.");
    return jsonReply(Json::object());
}

ApiReply AuthApi::logoutOthers(const ApiRequest& request) {
    const std::string current = callingSessionOf(request, tokens_);
    const std::size_t ended = tokens_.revokeOtherSessions(request.memberId, current);
    return jsonReply(Json{{"data", {{"revoked", ended}}}});
}

ApiReply AuthApi::signIn(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto email = textField(*body, "email");
    auto password = textField(*body, "password");
    if (!email || !password) return invalidRequest("Both email and password are required.");

    std::optional<Member> member;
    request.locked(Undo::nothing, [&] { member = members_.findByEmail(*email); });
    // Without the store's lock.
    const bool matches = verifyPassword(*password, member ? member->passwordHash : decoyHash_);
    ApiReply reply = errorReply(401, "invalid_grant", "The email or password is not correct.");
    if (!member || !matches) return reply;  // the same answer for an unknown address and a wrong password
    request.locked(Undo::recorded, [&] {
        // The password may have changed, or the member gone, while it was checked.
        auto now = members_.findByEmail(*email);
        if (now && now->id == member->id && now->passwordHash == member->passwordHash) {
            reply = tokenReply(tokens_.signIn(member->id, deviceClassOf(request)));
        }
    });
    return reply;
}

ApiReply AuthApi::token(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto grantType = textField(*body, "grant_type");
    if (!grantType) return invalidRequest("grant_type is required.");
    if (*grantType != "refresh_token") {
        return errorReply(400, "unsupported_grant_type", "Only the refresh_token grant is supported.");
    }
    auto refreshToken = textField(*body, "refresh_token");
    if (!refreshToken) return invalidRequest("refresh_token is required.");

    auto issued = tokens_.refresh(*refreshToken);
    if (!issued) return invalidGrant("The refresh token is not valid any more.");
    if (!members_.contains(issued->memberId)) {
        tokens_.revoke(issued->refreshToken);
        return invalidGrant("The refresh token is not valid any more.");
    }
    return tokenReply(*issued);
}

ApiReply AuthApi::revoke(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto token = textField(*body, "token");
    if (!token) return invalidRequest("token is required.");
    // Unknown and already revoked tokens get the same answer, and an access
    // token simply runs out.
    tokens_.revoke(*token);
    return jsonReply(Json::object());
}

}  // namespace quorvane::devserver
