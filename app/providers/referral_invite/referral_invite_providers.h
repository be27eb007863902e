#pragma once
// The join-and-vouch repository of the container, and the reads the pages
// watch: the member's standing, the leaderboard, the vouch requests and the
// staff's queue. Without a gRPC channel there is no repository and every
// read fails "unavailable".
#include <memory>
#include <vector>

#include "app/repositories/referral_invite/referral_invite_repository.h"
#include "platform/state/future_provider.h"
#include "platform/state/provider_types.h"

namespace quorvane {

// Null without a channel; rebuilt when the channels change.
extern const platform::Provider<std::shared_ptr<ReferralInviteRepository>> referralInviteRepositoryProvider;

extern const platform::FutureProvider<ReferralSummary> referralSummaryProvider;
extern const platform::FutureProvider<LeaderboardData> referralLeaderboardProvider;
extern const platform::FutureProvider<std::vector<VouchRequestItem>> vouchRequestsProvider;
extern const platform::FutureProvider<std::vector<StaffQueueItem>> staffQueueProvider;

}  // namespace quorvane
