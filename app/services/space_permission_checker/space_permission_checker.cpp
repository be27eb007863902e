#include "app/services/space_permission_checker/space_permission_checker.h"

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/http/vexo.h"
#include "platform/http/vexo_exception.h"

namespace quorvane {

namespace {

std::string lookupText(const std::string& message, const std::exception_ptr& cause) {
    std::string text = "SpacePermissionLookupException: " + message;
    if (!cause) return text;
    try {
        std::rethrow_exception(cause);
    } catch (const std::exception& e) {
        text += std::string(" (") + e.what() + ")";
    } catch (...) {
        text += " (unknown error)";
    }
    return text;
}

bool isRefusal(const platform::VexoException& e) {
    return e.type == platform::VexoExceptionType::badResponse && e.statusCode() == 403;
}

void reportPermissionFailure(std::exception_ptr error, const char* function, const std::optional<std::string>& spaceId,
                             const std::string& userId) {
    platform::sentry::Hint hint = reportHint("SpacePermissionChecker", function);
    if (spaceId) hint.set("spaceId", *spaceId);
    hint.set("userId", userId);
    SentryService::instance().captureException(std::move(error), std::move(hint));
}

// A lookup's failure as the checker raises it: unchanged when it is one
// already, else wrapped with `message`.
[[noreturn]] void raiseLookupFailure(std::exception_ptr error, const char* message) {
    try {
        std::rethrow_exception(error);
    } catch (const SpacePermissionLookupException&) {
        throw;
    } catch (...) {
        throw SpacePermissionLookupException(message, error);
    }
}

}  // namespace

SpacePermissionLookupException::SpacePermissionLookupException(std::string message, std::exception_ptr cause)
    : std::runtime_error(lookupText(message, cause)), message_(std::move(message)), cause_(std::move(cause)) {}

std::string quorvaneAdminPath(const std::string& userId) { return "/admin/users/" + Endpoints::seg(userId); }

std::string spaceMembershipPath(const std::string& spaceId, const std::string& userId) {
    return "/api/spaces/" + Endpoints::seg(spaceId) + "/membership/" + Endpoints::seg(userId);
}

SpacePermissionChecker::SpacePermissionChecker(std::shared_ptr<platform::Vexo> api,
                                               std::shared_ptr<platform::Vexo> signOn, StaffFlagLookup staffFlag,
                                               std::string applicationId)
    : api_(std::move(api)),
      signOn_(std::move(signOn)),
      staffFlag_(std::move(staffFlag)),
      applicationId_(std::move(applicationId)) {}

platform::Future<bool> SpacePermissionChecker::canCreateSpace(std::string userId) {
    auto self = shared_from_this();
    // A loaded profile that says "not staff" spares the request.
    if (staffFlag_) {
        const std::optional<bool> staff = staffFlag_(userId);
        if (staff && !*staff) co_return false;
    }
    std::exception_ptr failure;
    try {
        platform::Response answer;
        bool refused = false;
        try {
            auto pending = signOn_->get(quorvaneAdminPath(userId), {{"applicationId", {applicationId_}}});
            answer = co_await std::move(pending);
        } catch (const platform::VexoException& e) {
            if (!isRefusal(e)) throw;
            refused = true;
        }
        if (refused || answer.statusCode == 403) co_return false;
        if (answer.statusCode != 200)
            throw SpacePermissionLookupException("Quorvane Admin lookup returned " + std::to_string(answer.statusCode));
        const nlohmann::ordered_json* body = answer.data.json();
        if (!body || !body->is_object()) throw std::runtime_error("the administrator lookup answered no object");
        auto it = body->find("isQuorvaneAdmin");
        co_return it != body->end() && it->is_boolean() && it->get<bool>();
    } catch (...) {
        failure = std::current_exception();
    }
    reportPermissionFailure(failure, "canCreateSpace()", std::nullopt, userId);
    raiseLookupFailure(failure, "Could not verify Quorvane Admin status");
}

platform::Future<std::optional<SpaceRole>> SpacePermissionChecker::getUserRoleInSpace(std::string spaceId,
                                                                                     std::string userId) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        platform::Response answer;
        bool refused = false;
        try {
            auto pending = api_->get(spaceMembershipPath(spaceId, userId));
            answer = co_await std::move(pending);
        } catch (const platform::VexoException& e) {
            if (!isRefusal(e)) throw;
            refused = true;
        }
        if (refused || answer.statusCode == 403) co_return std::nullopt;
        if (answer.statusCode != 200)
            throw SpacePermissionLookupException("Membership lookup returned " + std::to_string(answer.statusCode));
        const nlohmann::ordered_json* body = answer.data.json();
        if (!body || !body->is_object()) throw std::runtime_error("the membership lookup answered no object");
        auto member = body->find("isMember");
        auto role = body->find("role");
        if (member == body->end() || !member->is_boolean() || !member->get<bool>()) co_return std::nullopt;
        if (role == body->end() || !role->is_string()) co_return std::nullopt;
        // A text that names no role throws and is reported below.
        co_return SpaceRole::fromString(role->get<std::string>());
    } catch (...) {
        failure = std::current_exception();
    }
    reportPermissionFailure(failure, "getUserRoleInSpace()", spaceId, userId);
    raiseLookupFailure(failure, "Could not verify your membership in this space");
}

platform::Future<bool> SpacePermissionChecker::adminOrFalse(std::string userId) {
    auto self = shared_from_this();
    try {
        auto pending = canCreateSpace(userId);
        const bool admin = co_await std::move(pending);
        co_return admin;
    } catch (const SpacePermissionLookupException&) {
        // Reported where it arose; the rules then go by the role alone.
        co_return false;
    }
}

platform::Future<bool> SpacePermissionChecker::managerRule(std::string spaceId, std::string userId,
                                                           const char* function) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        auto pendingAdmin = adminOrFalse(userId);
        const bool admin = co_await std::move(pendingAdmin);
        if (admin) co_return true;
        auto pendingRole = getUserRoleInSpace(spaceId, userId);
        const std::optional<SpaceRole> role = co_await std::move(pendingRole);
        co_return role && (*role == SpaceRole::owner || *role == SpaceRole::admin);
    } catch (...) {
        failure = std::current_exception();
    }
    reportPermissionFailure(failure, function, spaceId, userId);
    co_return false;
}

platform::Future<bool> SpacePermissionChecker::canManageSpace(std::string spaceId, std::string userId) {
    return managerRule(std::move(spaceId), std::move(userId), "canManageSpace()");
}

platform::Future<bool> SpacePermissionChecker::canInviteMembers(std::string spaceId, std::string userId) {
    return managerRule(std::move(spaceId), std::move(userId), "canInviteMembers()");
}

platform::Future<bool> SpacePermissionChecker::canRemoveMembers(std::string spaceId, std::string userId) {
    return managerRule(std::move(spaceId), std::move(userId), "canRemoveMembers()");
}

platform::Future<bool> SpacePermissionChecker::canAssignAdmins(std::string spaceId, std::string userId) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        auto pendingAdmin = adminOrFalse(userId);
        const bool admin = co_await std::move(pendingAdmin);
        if (admin) co_return true;
        auto pendingRole = getUserRoleInSpace(spaceId, userId);
        const std::optional<SpaceRole> role = co_await std::move(pendingRole);
        co_return role && *role == SpaceRole::owner;
    } catch (...) {
        failure = std::current_exception();
    }
    reportPermissionFailure(failure, "canAssignAdmins()", spaceId, userId);
    co_return false;
}

platform::Future<bool> SpacePermissionChecker::isSpaceMember(std::string spaceId, std::string userId) {
    auto self = shared_from_this();
    auto pending = getUserRoleInSpace(std::move(spaceId), std::move(userId));
    const std::optional<SpaceRole> role = co_await std::move(pending);
    co_return role.has_value();
}

}  // namespace quorvane
