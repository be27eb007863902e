#include "app/views/profile/providers/career_timeline_provider.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "app/providers/organization/organization_by_id.h"
#include "app/views/shared/providers/membership_providers.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

// An organization and at most three ancestors above it.
constexpr int kAncestorDepth = 4;

struct PlaceLoad {
    platform::Ref ref;
    std::shared_ptr<CareerPlaces> places;
    std::shared_ptr<std::vector<platform::ProviderSubscription>> holds;
};

platform::Future<void> loadPlace(PlaceLoad load, std::string id, int depth) {
    if (depth >= kAncestorDepth || id.empty() || load.places->count(id) || !load.ref.mounted()) co_return;
    std::optional<OrganizationModel> organization;
    try {
        // Held until the answer is in, so the lookup is not dropped midway.
        load.holds->push_back(
            platform::listen(load.ref.container(), organizationByIdProvider(id), [](const auto*, const auto&) {}));
        auto reading = platform::readFuture(load.ref.container(), organizationByIdProvider(id));
        organization = co_await std::move(reading);
    } catch (...) {
        organization.reset();
    }
    if (!organization) co_return;
    (*load.places)[id] = CareerPlace::fromOrganization(*organization);
    if (organization->parentOrganizationId && !organization->parentOrganizationId->empty()) {
        auto parent = loadPlace(load, *organization->parentOrganizationId, depth + 1);
        co_await std::move(parent);
    }
}

platform::Future<CareerTimelineData> careerTimelineData(platform::Ref ref,
                                                        platform::Future<std::vector<OrganizationMembershipGroup>> groups) {
    const std::vector<OrganizationMembershipGroup> grouped = co_await std::move(groups);
    CareerTimelineData data;
    for (const auto& g : grouped)
        for (auto& m : g.allMemberships()) data.memberships.push_back(std::move(m));
    std::vector<std::string> ids;
    for (const auto& m : data.memberships)
        if (std::find(ids.begin(), ids.end(), m.organizationId) == ids.end()) ids.push_back(m.organizationId);
    PlaceLoad load{ref, std::make_shared<CareerPlaces>(),
                   std::make_shared<std::vector<platform::ProviderSubscription>>()};
    std::vector<platform::Future<void>> loads;
    for (const auto& id : ids) loads.push_back(loadPlace(load, id, 0));
    for (auto& l : loads) co_await std::move(l);
    data.places = std::move(*load.places);
    co_return data;
}

}  // namespace

const platform::FutureProviderFamily<CareerTimelineData, std::string> careerTimelineDataProvider(
    "careerTimelineDataProvider", [](platform::Ref ref, std::string userId) {
        auto groups = ref.watchFuture(userMembershipsGroupedProvider(userId));
        return careerTimelineData(ref, std::move(groups));
    });

}  // namespace quorvane
