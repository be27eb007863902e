#pragma once
// The one writer of the signed-in member's memberships: each write goes
// through the organization repository and, when it succeeds, reloads the
// member's membership lists. A failure is reported and passed on.
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/models/organization/organization_membership_model.h"
#include "app/repositories/organization/organization_repository.h"
#include "platform/sentry/event.h"
#include "platform/state/async_notifier_provider.h"

namespace quorvane {

// A new membership of `userId`; dates are ISO-8601 texts, sent as given.
struct MembershipCreate {
    std::string organizationId;
    OrganizationRoleType role = OrganizationRoleType::associate;
    std::string userId;
    bool isCurrent = true;
    std::optional<std::string> startDate;
    std::optional<std::string> endDate;
    std::optional<MembershipScope> membershipScope;
    std::vector<std::string> selectedLocationIds;
};

// A change of one of the signed-in member's memberships; only the values
// given are sent. Title, department and the primary flag are not changed here.
struct MembershipUpdate {
    std::optional<MembershipScope> membershipScope;
    std::optional<std::string> organizationId;
    std::optional<std::vector<std::string>> selectedLocationIds;
    std::optional<OrganizationRoleType> role;
    std::optional<bool> isCurrent;
    std::optional<std::string> startDate;
    std::optional<std::string> endDate;
    bool clearEndDate = false;
};

class MembershipController : public platform::AsyncNotifier<std::monostate>,
                             public std::enable_shared_from_this<MembershipController> {
public:
    platform::Future<std::monostate> build() override;

    // POST of a new membership: no title, no department, not primary.
    platform::Future<OrganizationMembershipModel> addMembership(MembershipCreate create);
    // PATCH of the signed-in member's membership; none when the server only
    // acknowledged the change.
    platform::Future<std::optional<OrganizationMembershipModel>> updateMembership(std::string membershipId,
                                                                                  MembershipUpdate update);
    // The old role ends and the new one starts, values passed on unchanged.
    platform::Future<RoleTransitionResult> transitionRole(RoleTransition transition);
    // The membership moves to `organizationId` over exactly those locations.
    platform::Future<std::optional<OrganizationMembershipModel>> applyPositionToLocations(
        std::vector<std::string> locationIds, std::string membershipId, std::string organizationId);

private:
    // The common frame of every write: loading, the call, then the lists
    // reloaded and idle, or the failure reported, kept and rethrown.
    template <class T>
    platform::Future<T> run(platform::Future<T> call, platform::sentry::Hint hint);
};

// Kept for the container's life; callers use each operation's future.
extern const platform::AsyncNotifierProvider<MembershipController> membershipControllerProvider;

}  // namespace quorvane
