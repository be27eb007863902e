#pragma once
// The review state of the waiting list for the screens: one page of the
// list, one application, its audit log, the four counts (each kept 30
// seconds) and the notifier through which the dialogs decide. All of it is
// the session's: a sign-out drops it.
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/waitlist/waitlist_models.h"
#include "app/repositories/waitlist/waitlist_repository.h"
#include "platform/async/future.h"
#include "platform/state/async_notifier_provider.h"
#include "platform/state/provider_types.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

inline constexpr std::chrono::seconds kWaitlistCountKeptFor{30};

struct WaitlistQueryParams {
    std::optional<std::string> status;
    int limit = 20;
    int offset = 0;
    std::string sortBy = "applied_at";
    std::string sortOrder = "desc";
    bool operator==(const WaitlistQueryParams&) const = default;
    auto operator<=>(const WaitlistQueryParams&) const = default;
};
std::string toProviderArgText(const WaitlistQueryParams& key);

struct WaitlistAuditParams {
    std::string applicationId;
    int limit = 20;
    bool operator==(const WaitlistAuditParams&) const = default;
    auto operator<=>(const WaitlistAuditParams&) const = default;
};
std::string toProviderArgText(const WaitlistAuditParams& key);

extern const platform::Provider<std::shared_ptr<WaitlistRepository>> waitlistRepositoryProvider;

extern const platform::FutureProviderFamily<std::vector<WaitlistApplication>, WaitlistQueryParams>
    waitlistApplicationsProvider;
extern const platform::FutureProviderFamily<std::optional<WaitlistApplication>, std::string> waitlistApplicationProvider;
extern const platform::FutureProviderFamily<std::vector<WaitlistAuditEntry>, WaitlistAuditParams> waitlistAuditLogProvider;
extern const platform::FutureProvider<int> pendingApplicationsCountProvider;
extern const platform::FutureProvider<int> totalApplicationsCountProvider;
extern const platform::FutureProvider<int> approvedApplicationsCountProvider;
extern const platform::FutureProvider<int> rejectedApplicationsCountProvider;

// The four counts, fetched again for whoever watches them; nothing else.
void invalidateWaitlistCounts(platform::ProviderContainer& container);

// Approves and rejects through the repository. One decision per
// application runs at a time: a second call while one is on its way gets
// that one's answer. The answer reaches the caller even when the notifier
// was disposed meanwhile (its state is then left alone).
class WaitlistAction : public platform::AsyncNotifier<std::optional<ApplicationActionResponse>>,
                       public std::enable_shared_from_this<WaitlistAction> {
public:
    platform::Future<std::optional<ApplicationActionResponse>> build() override;
    platform::Future<ApplicationActionResponse> approveApplication(std::string id, std::string notes);
    platform::Future<ApplicationActionResponse> rejectApplication(std::string id, std::string reason, bool sendEmail);

private:
    platform::Future<ApplicationActionResponse> run(const std::string& id,
                                                    platform::Future<ApplicationActionResponse> deciding);
    std::map<std::string, platform::Future<ApplicationActionResponse>> inFlight_;
};

extern const platform::AsyncNotifierProvider<WaitlistAction> waitlistActionProvider;

}  // namespace quorvane
