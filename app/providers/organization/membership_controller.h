#pragma once
// The signed-in member's memberships read from the backend, and the
// controller that changes a membership's scope and organization. The
// wiring puts the reads behind the membership list seams.
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/models/organization/organization_membership_model.h"
#include "app/repositories/organization/organization_repository.h"
#include "platform/state/async_notifier_provider.h"

namespace quorvane {

// GET /api/users/{id}/memberships for the signed-in member; empty when no
// one is signed in.
platform::Future<std::vector<OrganizationMembershipModel>> loadUserMemberships(platform::Ref ref);
// The same, only those whose organization is a practice.
platform::Future<std::vector<OrganizationMembershipModel>> loadUserPracticeMemberships(platform::Ref ref);

// A new membership; dates are ISO-8601 texts, sent as given.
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

// The POST body of a new membership, keys in a fixed order.
nlohmann::ordered_json membershipCreateBody(const MembershipCreate& create);

// One role ended and the next one started, as the server answers them.
struct RoleTransitionResult {
    std::optional<OrganizationMembershipModel> previousMembership;
    std::optional<OrganizationMembershipModel> newMembership;
    // "previousMembership" and "newMembership", bare or under "data".
    static RoleTransitionResult fromJson(const nlohmann::ordered_json& json);
};

struct RoleTransition {
    std::string currentMembershipId;
    std::string endDate;  // "YYYY-MM-DD"
    bool keepAsPrimary = false;
    OrganizationRoleType newRole = OrganizationRoleType::associate;
    std::string newStartDate;  // "YYYY-MM-DD"
    std::optional<std::string> newTitle;
    std::string userId;
};

nlohmann::ordered_json roleTransitionBody(const RoleTransition& transition);

class MembershipController : public platform::AsyncNotifier<std::monostate>,
                             public std::enable_shared_from_this<MembershipController> {
public:
    platform::Future<std::monostate> build() override;

    // The membership moves to `organizationId`, over exactly those locations.
    platform::Future<OrganizationMembershipModel> applyPositionToLocations(std::vector<std::string> locationIds,
                                                                           std::string membershipId,
                                                                           std::string organizationId);
    // Reports and passes on a failure; on success the membership lists reload.
    platform::Future<OrganizationMembershipModel> updateMembership(std::string membershipId, MembershipScope scope,
                                                                   std::vector<std::string> selectedLocationIds,
                                                                   std::string organizationId);
    // Only the change's values are sent; none when the server only
    // acknowledges. Reports and passes on a failure.
    platform::Future<std::optional<OrganizationMembershipModel>> updateMembership(std::string membershipId,
                                                                                  MembershipChange change);
    // POST "/api/users/{userId}/memberships".
    platform::Future<OrganizationMembershipModel> addMembership(MembershipCreate create);
    // POST "/api/users/{userId}/memberships/transition".
    platform::Future<RoleTransitionResult> transitionRole(RoleTransition transition);

private:
    void membershipsChanged();
};

// Dropped when unwatched.
extern const platform::AsyncNotifierProvider<MembershipController> membershipControllerProvider;

}  // namespace quorvane
