#include "app/views/organization/providers/organization_providers.h"

#include "app/config/root/logger.h"
#include "app/repositories/organization/organization_repository.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

platform::Future<std::vector<OrganizationMembershipModel>> readMembershipsOf(
    std::shared_ptr<OrganizationRepository> repository, std::string userId) {
    try {
        auto loading = repository->getUserMemberships(userId);
        std::vector<OrganizationMembershipModel> list = co_await std::move(loading);
        co_return list;
    } catch (const std::exception& e) {
        debugPrint("[organizations] Failed to fetch user memberships for " + userId + ": " + e.what());
        throw;
    }
}

}  // namespace

const platform::FutureProviderFamily<std::optional<OrganizationModel>, std::string> organizationDetailProvider(
    "organizationDetailProvider", [](platform::Ref ref, std::string id) {
        return ref.watch(organizationRepositoryProvider)->getOrganizationById(std::move(id));
    });

const platform::FutureProviderFamily<std::vector<OrganizationMembershipModel>, std::string>
    userOrganizationMembershipsProvider("userOrganizationMembershipsProvider", [](platform::Ref ref, std::string id) {
        return readMembershipsOf(ref.watch(organizationRepositoryProvider), std::move(id));
    });

}  // namespace quorvane
