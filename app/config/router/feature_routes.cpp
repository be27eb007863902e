#include "app/config/router/feature_routes.h"

#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<std::shared_ptr<const FeatureRouteSeams>> featureRouteSeamsProvider(
    "featureRouteSeamsProvider", [](platform::Ref) { return std::make_shared<const FeatureRouteSeams>(); },
    platform::Lifetime::kept);

std::shared_ptr<const FeatureRouteSeams> featureRouteSeamsOf(platform::RouteContext& ctx) {
    if (!ctx.hasContainer()) return std::make_shared<const FeatureRouteSeams>();
    return platform::read(ctx.container(), featureRouteSeamsProvider);
}

const platform::Provider<std::shared_ptr<const VaultFormLoads>> vaultFormLoadsProvider(
    "vaultFormLoadsProvider", [](platform::Ref) { return std::make_shared<const VaultFormLoads>(); },
    platform::Lifetime::kept);

std::shared_ptr<const VaultFormLoads> vaultFormLoadsOf(platform::RouteContext& ctx) {
    if (!ctx.hasContainer()) return std::make_shared<const VaultFormLoads>();
    return platform::read(ctx.container(), vaultFormLoadsProvider);
}

std::vector<platform::GoRoute> signedInFeatureRoutes() {
    std::vector<platform::GoRoute> all;
    for (auto table : {changelogRoutes, connectedAppsRoutes, watermarkRoutes, credentialVaultRoutes, ceOfferingRoutes,
                       dropRoutes, chatMediaRoutes, cbdeDeanRoutes, filesRoutes, gradingRoutes, calibrationRoutes,
                       designSystemRoutes, networkRoutes, jobsRoutes, postSignupRoutes, aboutYouRoutes})
        for (auto& r : table()) all.push_back(std::move(r));
    return all;
}

}  // namespace quorvane
