#include "devserver/areas/account/account_api.h"

#include "devserver/server/crypto.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

// The text member of the body: nullopt when absent or null, an error when
// it is of another type.
std::optional<std::string> textMember(const Json& body, const char* key, bool& wrongType) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) {
        wrongType = true;
        return std::nullopt;
    }
    return it->get<std::string>();
}

}  // namespace

AccountApi::AccountApi(AreaContext& context)
    : members_(context.store.part<MemberStore>()),
      follows_(context.store.part<FollowStore>()),
      tokens_(context.tokens),
      passwordHashIterations_(context.passwordHashIterations) {}

void AccountApi::addRoutes(Router& router) {
    router.add("PATCH", "/sso/me", Access::member(), [this](ApiRequest& r) { return changePassword(r); });
    router.add("POST", "/sso/me/logout_all", Access::member(), [this](ApiRequest& r) { return logoutAll(r); });
    router.add("DELETE", "/sso/users/me", Access::member(), [this](ApiRequest& r) { return deleteAccount(r); });
}

ApiReply AccountApi::changePassword(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    bool wrongType = false;
    auto next = textMember(*body, "pass", wrongType);
    auto current = textMember(*body, "currentPass", wrongType);
    if (wrongType) return invalidRequest("pass and currentPass must be text.");
    if (!next) return invalidRequest("pass is required.");
    if (next->size() < kMinPasswordLength) {
        return errorReply(400, "weak_password", "The new password needs at least 8 characters.");
    }
    if (!current || current->empty()) {
        return errorReply(422, "current_password_required", "Enter the current password.");
    }

    int& failed = failedAttempts_[request.memberId];
    if (failed >= kMaxFailedAttempts) {
        return errorReply(429, "too_many_attempts", "Too many attempts. Wait and try again.");
    }
    auto member = members_.findById(request.memberId);
    if (!member) return notFound("No member with this id.");
    if (!verifyPassword(*current, member->passwordHash)) {
        ++failed;
        return errorReply(403, "invalid_current_password", "The current password is not correct.");
    }
    failed = 0;
    members_.setPasswordHash(request.memberId, hashPassword(*next, passwordHashIterations_));
    return jsonReply(Json::object());
}

ApiReply AccountApi::logoutAll(const ApiRequest& request) {
    // Access tokens already handed out stay valid until they expire.
    std::size_t ended = tokens_.revokeAll(request.memberId);
    return jsonReply({{"revokedSessions", ended}});
}

ApiReply AccountApi::deleteAccount(const ApiRequest& request) {
    tokens_.revokeAll(request.memberId);
    follows_.removeInvolving(request.memberId);
    if (!members_.remove(request.memberId)) return notFound("No member with this id.");
    return jsonReply(Json::object());
}

}  // namespace quorvane::devserver
