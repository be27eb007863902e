#pragma once
// The statistics the administration console watches; invalidating one loads
// its figures again. A failed load is an error state the console shows as
// unavailable.
#include <memory>

#include "app/repositories/analytics/analytics_repository.h"
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::Provider<std::shared_ptr<AnalyticsRepository>> analyticsRepositoryProvider;
extern const platform::FutureProvider<PlatformStatsModel> platformStatsProvider;
extern const platform::FutureProvider<ContentStatsModel> contentStatsProvider;
extern const platform::FutureProvider<ActivityStatsModel> activityStatsProvider;

}  // namespace quorvane
