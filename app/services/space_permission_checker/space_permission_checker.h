#pragma once
// The space permission rules of the whole system and the platform-
// administrator check. Every answer comes from the server when asked:
// nothing is remembered between checks.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/models/space/space_enums.h"
#include "platform/async/future.h"

namespace platform {
class Vexo;
}

namespace quorvane {

// A lookup that could not be answered. Its text is
// "SpacePermissionLookupException: <message>" and, with a cause, " (<cause>)".
class SpacePermissionLookupException : public std::runtime_error {
public:
    explicit SpacePermissionLookupException(std::string message, std::exception_ptr cause = nullptr);
    const std::string& message() const { return message_; }
    std::exception_ptr cause() const { return cause_; }

private:
    std::string message_;
    std::exception_ptr cause_;
};

// The signed-in member's staff flag when that member is loaded and has the
// given id; none otherwise.
using StaffFlagLookup = std::function<std::optional<bool>(const std::string& userId)>;

// The sign-on service's path for the administrator check of `userId`.
std::string quorvaneAdminPath(const std::string& userId);
// The API's path for the membership of `userId` in `spaceId`.
std::string spaceMembershipPath(const std::string& spaceId, const std::string& userId);

// Held by shared_ptr: a check in flight keeps the checker.
class SpacePermissionChecker : public std::enable_shared_from_this<SpacePermissionChecker> {
public:
    SpacePermissionChecker(std::shared_ptr<platform::Vexo> api, std::shared_ptr<platform::Vexo> signOn,
                           StaffFlagLookup staffFlag, std::string applicationId);
    virtual ~SpacePermissionChecker() = default;

    // The platform-administrator check. 403 answers false; other failures
    // raise SpacePermissionLookupException.
    virtual platform::Future<bool> canCreateSpace(std::string userId);
    // The member's role, or none when not a member (403 included). Other
    // failures raise SpacePermissionLookupException.
    virtual platform::Future<std::optional<SpaceRole>> getUserRoleInSpace(std::string spaceId, std::string userId);

    // The four rules never fail: a failure answers false.
    platform::Future<bool> canManageSpace(std::string spaceId, std::string userId);
    platform::Future<bool> canInviteMembers(std::string spaceId, std::string userId);
    platform::Future<bool> canRemoveMembers(std::string spaceId, std::string userId);
    platform::Future<bool> canAssignAdmins(std::string spaceId, std::string userId);
    // Failures of the role lookup pass through.
    platform::Future<bool> isSpaceMember(std::string spaceId, std::string userId);

protected:
    // For tests that answer the two lookups themselves.
    SpacePermissionChecker() = default;

private:
    platform::Future<bool> adminOrFalse(std::string userId);
    platform::Future<bool> managerRule(std::string spaceId, std::string userId, const char* function);

    std::shared_ptr<platform::Vexo> api_;
    std::shared_ptr<platform::Vexo> signOn_;
    StaffFlagLookup staffFlag_;
    std::string applicationId_;
};

}  // namespace quorvane
