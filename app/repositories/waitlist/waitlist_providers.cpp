#include "app/repositories/waitlist/waitlist_providers.h"

#include "app/api/vexo_instance.h"
#include "platform/state/cache_for.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

platform::Future<int> keptCount(platform::Ref ref, std::optional<std::string> status) {
    platform::cacheFor(ref, kWaitlistCountKeptFor);
    return ref.watch(waitlistRepositoryProvider)->getWaitlistCount(std::move(status));
}

}  // namespace

std::string toProviderArgText(const WaitlistQueryParams& key) {
    return "(" + (key.status ? "\"" + *key.status + "\"" : std::string("null")) + ", " + std::to_string(key.limit) +
           ", " + std::to_string(key.offset) + ", \"" + key.sortBy + "\", \"" + key.sortOrder + "\")";
}

std::string toProviderArgText(const WaitlistAuditParams& key) {
    return "(\"" + key.applicationId + "\", " + std::to_string(key.limit) + ")";
}

const platform::Provider<std::shared_ptr<WaitlistRepository>> waitlistRepositoryProvider(
    "waitlistRepositoryProvider", [](platform::Ref ref) -> std::shared_ptr<WaitlistRepository> {
        return std::make_shared<WaitlistRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)));
    });

const platform::FutureProviderFamily<std::vector<WaitlistApplication>, WaitlistQueryParams>
    waitlistApplicationsProvider("waitlistApplicationsProvider", [](platform::Ref ref, WaitlistQueryParams key) {
        return ref.watch(waitlistRepositoryProvider)
            ->getWaitlistApplications(key.status, key.limit, key.offset, key.sortBy, key.sortOrder);
    });

const platform::FutureProviderFamily<std::optional<WaitlistApplication>, std::string> waitlistApplicationProvider(
    "waitlistApplicationProvider", [](platform::Ref ref, std::string id) {
        return ref.watch(waitlistRepositoryProvider)->getWaitlistApplicationById(std::move(id));
    });

const platform::FutureProviderFamily<std::vector<WaitlistAuditEntry>, WaitlistAuditParams> waitlistAuditLogProvider(
    "waitlistAuditLogProvider", [](platform::Ref ref, WaitlistAuditParams key) {
        return ref.watch(waitlistRepositoryProvider)->getAuditLog(key.applicationId, key.limit);
    });

const platform::FutureProvider<int> pendingApplicationsCountProvider(
    "pendingApplicationsCountProvider", [](platform::Ref ref) { return keptCount(ref, std::string("pending")); });
const platform::FutureProvider<int> totalApplicationsCountProvider(
    "totalApplicationsCountProvider", [](platform::Ref ref) { return keptCount(ref, std::nullopt); });
const platform::FutureProvider<int> approvedApplicationsCountProvider(
    "approvedApplicationsCountProvider", [](platform::Ref ref) { return keptCount(ref, std::string("approved")); });
const platform::FutureProvider<int> rejectedApplicationsCountProvider(
    "rejectedApplicationsCountProvider", [](platform::Ref ref) { return keptCount(ref, std::string("rejected")); });

const platform::AsyncNotifierProvider<WaitlistAction> waitlistActionProvider("waitlistActionProvider");

void invalidateWaitlistCounts(platform::ProviderContainer& container) {
    container.invalidate(pendingApplicationsCountProvider.def());
    container.invalidate(totalApplicationsCountProvider.def());
    container.invalidate(approvedApplicationsCountProvider.def());
    container.invalidate(rejectedApplicationsCountProvider.def());
}

platform::Future<std::optional<ApplicationActionResponse>> WaitlistAction::build() {
    return platform::makeReadyFuture(std::optional<ApplicationActionResponse>());
}

platform::Future<ApplicationActionResponse> WaitlistAction::approveApplication(std::string id, std::string notes) {
    auto found = inFlight_.find(id);
    if (found != inFlight_.end()) return found->second;
    std::shared_ptr<WaitlistRepository> repository = ref().read(waitlistRepositoryProvider);
    return run(id, repository->approveApplication(id, std::move(notes)));
}

platform::Future<ApplicationActionResponse> WaitlistAction::rejectApplication(std::string id, std::string reason,
                                                                              bool sendEmail) {
    auto found = inFlight_.find(id);
    if (found != inFlight_.end()) return found->second;
    std::shared_ptr<WaitlistRepository> repository = ref().read(waitlistRepositoryProvider);
    return run(id, repository->rejectApplication(id, std::move(reason), sendEmail));
}

namespace {

platform::Future<ApplicationActionResponse> settleWaitlistDecision(std::weak_ptr<WaitlistAction> weak,
                                                                   platform::Future<ApplicationActionResponse> deciding,
                                                                   std::function<void(const ApplicationActionResponse&)> done) {
    ApplicationActionResponse answer = co_await std::move(deciding);
    if (weak.lock()) done(answer);
    co_return answer;
}

}  // namespace

platform::Future<ApplicationActionResponse> WaitlistAction::run(const std::string& id,
                                                                platform::Future<ApplicationActionResponse> deciding) {
    setState(State::loading());
    std::weak_ptr<WaitlistAction> weak = weak_from_this();
    auto settled = settleWaitlistDecision(weak, std::move(deciding), [weak, id](const ApplicationActionResponse& answer) {
        auto self = weak.lock();
        if (!self) return;
        self->inFlight_.erase(id);
        // A disposed notifier's state is not touched (setState checks).
        self->setValue(answer);
    });
    if (!settled.isReady()) inFlight_.emplace(id, settled);
    return settled;
}

}  // namespace quorvane
