#include "app/views/shared/providers/user_memberships_grouped.h"

#include <map>
#include <stdexcept>

#include "app/providers/organization/organization_by_id.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/organization/organization_repository.h"
#include "app/services/practice/membership_list_seams.h"
#include "platform/state/cache_for.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

platform::Future<std::vector<OrganizationMembershipGroup>> groupedMemberships(
    platform::Ref ref, platform::Future<std::vector<OrganizationMembershipModel>> source, bool practicesOnly = false) {
    std::vector<OrganizationMembershipModel> memberships = co_await std::move(source);
    if (practicesOnly)
        std::erase_if(memberships, [](const OrganizationMembershipModel& m) { return !m.organizationIsPractice; });
    std::vector<OrganizationMembershipGroup> none;
    if (memberships.empty() || !ref.mounted()) co_return none;
    // Every organization looked up at once, each read once: a listener
    // holds the lookup until its answer is in.
    std::vector<std::string> ids;
    for (const auto& m : memberships)
        if (std::find(ids.begin(), ids.end(), m.organizationId) == ids.end()) ids.push_back(m.organizationId);
    std::vector<platform::ProviderSubscription> holds;
    std::vector<platform::Future<std::optional<OrganizationModel>>> lookups;
    for (const std::string& id : ids) {
        holds.push_back(platform::listen(ref.container(), organizationFetchProvider(id), [](const auto*, const auto&) {}));
        lookups.push_back(platform::readFuture(ref.container(), organizationFetchProvider(id)));
    }
    std::map<std::string, std::optional<std::string>> parents;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        std::optional<OrganizationModel> organization;
        try {
            organization = co_await std::move(lookups[i]);
        } catch (...) {
            organization.reset();
        }
        if (organization) parents[ids[i]] = organization->parentOrganizationId;
    }
    co_return groupMemberships(memberships, [&parents](const std::string& id) -> std::optional<std::string> {
        auto it = parents.find(id);
        return it == parents.end() ? std::nullopt : it->second;
    });
}

}  // namespace

const platform::FutureProviderFamily<std::vector<OrganizationMembershipGroup>, std::string>
    userMembershipsGroupedProvider("userMembershipsGroupedProvider", [](platform::Ref ref, std::string userId) {
        platform::cacheFor(ref, kMembershipGroupsKeptFor);
        const std::optional<std::string> signedIn = ref.watch(currentUserIdProvider);
        if (!signedIn || signedIn->empty())
            return platform::Future<std::vector<OrganizationMembershipGroup>>::failed(
                std::make_exception_ptr(std::runtime_error("No member is signed in.")));
        platform::Future<std::vector<OrganizationMembershipModel>> source =
            *signedIn == userId ? ref.watchFuture(userMembershipsProvider)
                                : ref.watch(organizationRepositoryProvider)->getUserMemberships(userId);
        return groupedMemberships(ref, std::move(source));
    });

const platform::FutureProvider<std::vector<OrganizationMembershipGroup>> practiceMembershipsGroupedProvider(
    "practiceMembershipsGroupedProvider", [](platform::Ref ref) {
        const std::optional<std::string> signedIn = ref.watch(currentUserIdProvider);
        if (!signedIn || signedIn->empty())
            return platform::Future<std::vector<OrganizationMembershipGroup>>::ready({});
        return groupedMemberships(ref, ref.watchFuture(userMembershipsProvider), true);
    });

}  // namespace quorvane
