#include "app/views/jobs/providers/jobs_providers.h"

#include <set>
#include <utility>

#include "app/api/vexo_instance.h"
#include "app/services/grpc/contract/job_board_service_client.h"
#include "app/services/grpc/dispatch/grpc_dispatch_providers.h"
#include "app/services/grpc/dispatch/grpc_method.h"
#include "platform/state/providers.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;
using platform::Ref;

const platform::Provider<std::shared_ptr<JobsApi>> jobsApiProvider(
    "jobsApiProvider",
    [](Ref ref) {
        GrpcClientGetter<JobBoardServiceClient> client = grpcClientGetter<JobBoardServiceClient>(ref);
        ChannelJobBoardGrpc grpc([client]() -> std::shared_ptr<JobBoardServiceClient> {
            std::optional<JobBoardServiceClient> made = client();
            return made ? std::make_shared<JobBoardServiceClient>(std::move(*made)) : nullptr;
        });
        return std::make_shared<JobsApi>(ref.notifier(vexoInstanceProvider(std::nullopt)),
                                         ref.read(restFallbackProvider), std::move(grpc));
    },
    platform::Lifetime::kept);

JobFilters JobFiltersController::build() {
    JobFilters filters;
    filters.spaceId = spaceId_;
    return filters;
}

JobFilters JobFiltersController::clear() {
    JobFilters fresh = build();
    setState(fresh);
    return fresh;
}

const platform::NotifierProviderFamily<JobFiltersController, std::optional<std::string>> jobFiltersControllerProvider(
    "jobFiltersControllerProvider");

Future<JobsPage> JobsList::build() {
    const JobFilters filters = ref().watch(jobFiltersControllerProvider(spaceId_));
    std::shared_ptr<JobsApi> api = ref().watch(jobsApiProvider);
    return api->listJobs(filters, 0);
}

Future<void> JobsList::loadMore() {
    auto self = shared_from_this();
    if (!mounted() || loadingMore_) co_return;
    const platform::AsyncValue<JobsPage>& now = state();
    if (now.isLoading() || now.hasError() || !now.valueOrNull() || !now.valueOrNull()->nextOffset) co_return;
    const int offset = static_cast<int>(*now.valueOrNull()->nextOffset);
    loadingMore_ = true;
    const JobFilters filters = ref().read(jobFiltersControllerProvider(spaceId_));
    std::shared_ptr<JobsApi> api = ref().read(jobsApiProvider);
    std::optional<JobsPage> next;
    try {
        auto pending = api->listJobs(filters, offset);
        next = co_await std::move(pending);
    } catch (const JobsApiException&) {
        // Not shown: the loading row asks again when it is next built.
        next.reset();
    } catch (...) {
        loadingMore_ = false;
        throw;
    }
    loadingMore_ = false;
    // A rebuild or the list's end since the call began: the page is stale.
    if (!next || !mounted()) co_return;
    const JobsPage* held = state().valueOrNull();
    if (!held) co_return;
    JobsPage merged;
    merged.data = held->data;
    // A listing that moved between pages stays where it was first listed:
    // two rows of one id would share one key of the list.
    std::set<std::string> listed;
    for (const JobListing& l : merged.data) listed.insert(l.id);
    for (JobListing& l : next->data)
        if (listed.insert(l.id).second) merged.data.push_back(std::move(l));
    merged.total = next->total;
    merged.nextOffset = next->nextOffset;
    merged.radiusApplied = next->radiusApplied;
    setValue(std::move(merged));
}

const platform::AsyncNotifierProviderFamily<JobsList, std::optional<std::string>> jobsListProvider("jobsListProvider");

const platform::FutureProvider<std::vector<JobListing>> myJobsProvider("myJobsProvider", [](Ref ref) {
    return ref.watch(jobsApiProvider)->myJobs().then([](const JobsPage& page) { return page.data; });
});

const platform::FutureProviderFamily<JobListing, std::string> jobDetailProvider(
    "jobDetailProvider", [](Ref ref, std::string id) { return ref.watch(jobsApiProvider)->getJob(std::move(id)); });

const platform::FutureProviderFamily<std::vector<JobApplicant>, std::string> jobInterestsProvider(
    "jobInterestsProvider",
    [](Ref ref, std::string id) { return ref.watch(jobsApiProvider)->listInterests(std::move(id)); });

}  // namespace quorvane
