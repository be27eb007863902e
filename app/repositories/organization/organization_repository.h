#pragma once
// The gateway to the backend's organizations and memberships. Reads of
// organizations never fail: a failure is an empty list or no organization.
// A member's memberships fail on transport and decoding errors.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/organization/organization_membership_model.h"
#include "app/models/organization/organization_model.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace platform {
class Vexo;
}

namespace quorvane {

class OrganizationRepository {
public:
    virtual ~OrganizationRepository() = default;
    // GET "/organizations", the first 50; one bad record empties the list.
    virtual platform::Future<std::vector<OrganizationModel>> getOrganizations() = 0;
    // GET "/organizations/{id}", bare or under "data".
    virtual platform::Future<std::optional<OrganizationModel>> getOrganizationById(std::string id) = 0;
    // GET "/organizations/members/by_org/{id}".
    virtual platform::Future<std::vector<OrganizationMembershipModel>> getOrganizationMembers(std::string id) = 0;
    // GET "/api/users/{id}/memberships": a bare list, or under "data",
    // "data"."memberships" or "memberships".
    virtual platform::Future<std::vector<OrganizationMembershipModel>> getUserMemberships(std::string userId) = 0;
};

class OrganizationRepositoryImpl final : public OrganizationRepository {
public:
    explicit OrganizationRepositoryImpl(std::shared_ptr<platform::Vexo> api);
    platform::Future<std::vector<OrganizationModel>> getOrganizations() override;
    platform::Future<std::optional<OrganizationModel>> getOrganizationById(std::string id) override;
    platform::Future<std::vector<OrganizationMembershipModel>> getOrganizationMembers(std::string id) override;
    platform::Future<std::vector<OrganizationMembershipModel>> getUserMemberships(std::string userId) override;

private:
    std::shared_ptr<platform::Vexo> api_;
};

// Over the API base URL's client.
extern const platform::Provider<std::shared_ptr<OrganizationRepository>> organizationRepositoryProvider;

}  // namespace quorvane
