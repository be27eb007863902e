#pragma once
// The signed-in member's memberships read from the backend, and the
// controller that changes a membership's scope and organization. The
// wiring puts the reads behind the membership list seams.
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/models/organization/organization_membership_model.h"
#include "platform/state/async_notifier_provider.h"

namespace quorvane {

// GET /api/users/{id}/memberships for the signed-in member; empty when no
// one is signed in.
platform::Future<std::vector<OrganizationMembershipModel>> loadUserMemberships(platform::Ref ref);
// The same, only those whose organization is a practice.
platform::Future<std::vector<OrganizationMembershipModel>> loadUserPracticeMemberships(platform::Ref ref);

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
};

// Dropped when unwatched.
extern const platform::AsyncNotifierProvider<MembershipController> membershipControllerProvider;

}  // namespace quorvane
