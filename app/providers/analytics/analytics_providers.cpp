#include "app/providers/analytics/analytics_providers.h"

#include "app/api/vexo_instance.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<std::shared_ptr<AnalyticsRepository>> analyticsRepositoryProvider(
    "analyticsRepositoryProvider", [](platform::Ref ref) -> std::shared_ptr<AnalyticsRepository> {
        return std::make_shared<AnalyticsRepositoryImpl>(ref.read(vexoInstanceProvider(std::nullopt)));
    });

const platform::FutureProvider<PlatformStatsModel> platformStatsProvider(
    "platformStatsProvider",
    [](platform::Ref ref) { return ref.read(analyticsRepositoryProvider)->getPlatformStats(); },
    platform::Lifetime::kept);

const platform::FutureProvider<ContentStatsModel> contentStatsProvider(
    "contentStatsProvider", [](platform::Ref ref) { return ref.read(analyticsRepositoryProvider)->getContentStats(); },
    platform::Lifetime::kept);

const platform::FutureProvider<ActivityStatsModel> activityStatsProvider(
    "activityStatsProvider",
    [](platform::Ref ref) { return ref.read(analyticsRepositoryProvider)->getActivityStats(); },
    platform::Lifetime::kept);

}  // namespace quorvane
