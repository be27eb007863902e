#pragma once
// The job board's state: its API object, each board's filters and loaded
// pages, the member's own listings and one listing. A board's filters and
// pages last while its browse page watches them; the API object, and with
// it the page-token cache, lasts the member's session.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/api/jobs/jobs_api.h"
#include "app/models/jobs/job_listing.h"
#include "platform/async/future.h"
#include "platform/state/async_notifier_provider.h"
#include "platform/state/future_provider.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider_family.h"

namespace quorvane {

// Built once per session from the REST client, the dispatcher and the
// container's gRPC channel at each call; never rebuilt while it lasts.
extern const platform::Provider<std::shared_ptr<JobsApi>> jobsApiProvider;

// The filters of one board: the general one (no space) or a space's.
class JobFiltersController : public platform::Notifier<JobFilters> {
public:
    explicit JobFiltersController(std::optional<std::string> spaceId) : spaceId_(std::move(spaceId)) {}
    JobFilters build() override;
    // Back to what build gives: no filter, not near me, 50 miles, the space.
    JobFilters clear();

private:
    std::optional<std::string> spaceId_;
};

extern const platform::NotifierProviderFamily<JobFiltersController, std::optional<std::string>>
    jobFiltersControllerProvider;

// The loaded pages of one board merged into one. Each build (a filter
// change, an invalidation) has its own notifier, so a page that a notifier
// of an earlier build asked for is dropped on arrival.
class JobsList : public platform::AsyncNotifier<JobsPage>, public std::enable_shared_from_this<JobsList> {
public:
    explicit JobsList(std::optional<std::string> spaceId) : spaceId_(std::move(spaceId)) {}
    platform::Future<JobsPage> build() override;
    // Appends the next page's listings that are not listed yet. Does nothing
    // without a settled page, on the last page, or while one is loading. A
    // JobsApiException leaves the list as it was; any other failure reaches
    // the caller.
    platform::Future<void> loadMore();
    bool loadingMore() const { return loadingMore_; }
    const std::optional<std::string>& spaceId() const { return spaceId_; }

private:
    std::optional<std::string> spaceId_;
    bool loadingMore_ = false;
};

extern const platform::AsyncNotifierProviderFamily<JobsList, std::optional<std::string>> jobsListProvider;

// The member's own listings: one page of at most 50.
extern const platform::FutureProvider<std::vector<JobListing>> myJobsProvider;
extern const platform::FutureProviderFamily<JobListing, std::string> jobDetailProvider;
// The members interested in one listing, for its poster.
extern const platform::FutureProviderFamily<std::vector<JobApplicant>, std::string> jobInterestsProvider;

}  // namespace quorvane
