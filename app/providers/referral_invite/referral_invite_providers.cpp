#include "app/providers/referral_invite/referral_invite_providers.h"

#include "app/services/grpc/transport/grpc_channels.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

template <class T, class Read>
platform::Future<T> fromRepository(platform::Ref& ref, Read read) {
    std::shared_ptr<ReferralInviteRepository> repository = ref.watch(referralInviteRepositoryProvider);
    if (!repository) return platform::Future<T>::failed(std::make_exception_ptr(ReferralInviteException("unavailable")));
    return read(*repository);
}

}  // namespace

const platform::Provider<std::shared_ptr<ReferralInviteRepository>> referralInviteRepositoryProvider(
    "referralInviteRepositoryProvider",
    [](platform::Ref ref) -> std::shared_ptr<ReferralInviteRepository> {
        auto channels = ref.watch(grpcChannelsProvider);
        if (!channels) return nullptr;
        auto client = channels->client<ReferralServiceClient>();
        if (!client) return nullptr;
        auto transport =
            std::make_shared<GrpcReferralTransport>(std::make_shared<ReferralServiceClient>(std::move(*client)));
        return std::make_shared<ReferralInviteRepositoryImpl>(std::move(transport));
    },
    platform::Lifetime::autoDispose);

const platform::FutureProvider<ReferralSummary> referralSummaryProvider(
    "referralSummaryProvider", [](platform::Ref ref) {
        return fromRepository<ReferralSummary>(ref, [](ReferralInviteRepository& r) { return r.mySummary(); });
    });

const platform::FutureProvider<LeaderboardData> referralLeaderboardProvider(
    "referralLeaderboardProvider", [](platform::Ref ref) {
        return fromRepository<LeaderboardData>(ref, [](ReferralInviteRepository& r) { return r.leaderboard(); });
    });

const platform::FutureProvider<std::vector<VouchRequestItem>> vouchRequestsProvider(
    "vouchRequestsProvider", [](platform::Ref ref) {
        return fromRepository<std::vector<VouchRequestItem>>(ref,
                                                            [](ReferralInviteRepository& r) { return r.vouchRequests(); });
    });

const platform::FutureProvider<std::vector<StaffQueueItem>> staffQueueProvider(
    "staffQueueProvider", [](platform::Ref ref) {
        return fromRepository<std::vector<StaffQueueItem>>(ref, [](ReferralInviteRepository& r) { return r.staffItems(); });
    });

}  // namespace quorvane
