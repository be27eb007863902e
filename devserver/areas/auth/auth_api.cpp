#include "devserver/areas/auth/auth_api.h"

#include "devserver/server/crypto.h"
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
            reply = tokenReply(tokens_.signIn(member->id));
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
