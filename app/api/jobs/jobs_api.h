#pragma once
// The job board's one road to the backend. Lists and five single-listing
// calls may travel over gRPC (vorn.v1.JobBoardService) by the jobs area's
// mode; the rest is REST. Every failure reaches the caller as
// JobsApiException with a message a page shows unchanged. Because gRPC
// pages by opaque tokens and the board by offset, the tokens a gRPC list
// hands out are kept here, for as long as this object lives.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/models/enums/job_position.h"
#include "app/models/jobs/job_applicant.h"
#include "app/models/jobs/job_listing.h"
#include "platform/async/future.h"
#include "platform/http/request_options.h"

namespace vorn::v1 {
class JobListing;
class ListJobListingsRequest;
class ListJobListingsResponse;
class GetJobListingRequest;
class GetJobListingResponse;
class CloseJobListingRequest;
class CloseJobListingResponse;
class WithdrawJobInterestRequest;
class WithdrawJobInterestResponse;
class RemoveJobListingRequest;
class RemoveJobListingResponse;
}  // namespace vorn::v1

namespace quorvane {

class JobBoardServiceClient;
class RestFallback;
class VexoInstance;

class JobsApiException : public std::runtime_error {
public:
    JobsApiException(int status, std::optional<std::string> error, std::string message);

    // The HTTP status, the status a gRPC code stands for, or 0 when no
    // answer arrived; 503 means the board is switched off.
    int status;
    std::optional<std::string> error;
    std::string message;
};

// How the gRPC service words a PERMISSION_DENIED of one kind of call.
struct JobsDenial {
    std::string code;
    std::string message;

    static const JobsDenial& notOwner();
    static const JobsDenial& staffOnly();
};

struct JobFilters {
    std::optional<JobRole> role;
    std::optional<JobPosition> specialty;
    std::optional<std::string> state;
    std::optional<JobWorkplace> workplace;
    bool nearMe = false;
    int radiusMiles = 50;
    std::optional<std::string> spaceId;

    template <class T>
    using Producer = std::function<std::optional<T>()>;
    // Producers so that a filter can be set to absent; the space never
    // changes.
    JobFilters copyWith(Producer<JobRole> role = {}, Producer<JobPosition> specialty = {},
                        Producer<std::string> state = {}, Producer<JobWorkplace> workplace = {},
                        std::optional<bool> nearMe = {}, std::optional<int> radiusMiles = {}) const;

    // role, specialty, state, workplace, near and radiusMiles (near me only),
    // spaceId: each only when it applies.
    std::vector<std::pair<std::string, std::string>> toQuery() const;

    friend bool operator==(const JobFilters& a, const JobFilters& b) {
        return a.role == b.role && a.specialty == b.specialty && a.state == b.state && a.workplace == b.workplace &&
               a.nearMe == b.nearMe && a.radiusMiles == b.radiusMiles && a.spaceId == b.spaceId;
    }
};

struct JobsPage {
    std::vector<JobListing> data;
    std::int64_t total = 0;
    // None on the last page.
    std::optional<std::int64_t> nextOffset;
    // None when the server does not say.
    std::optional<bool> radiusApplied;
};

// The wire listing in the REST JSON shape, read by the record's own rules.
JobListing jobListingFromProto(const ::vorn::v1::JobListing& wire);

// The gRPC side: asks the producer for a client at every call; without one
// the call fails with UNIMPLEMENTED "no gRPC channel", which the dispatcher
// answers over REST.
class ChannelJobBoardGrpc {
public:
    using ClientFactory = std::function<std::shared_ptr<JobBoardServiceClient>()>;
    ChannelJobBoardGrpc() = default;
    explicit ChannelJobBoardGrpc(ClientFactory factory) : factory_(std::move(factory)) {}

    platform::Future<::vorn::v1::ListJobListingsResponse> listJobListings(
        const ::vorn::v1::ListJobListingsRequest& request) const;
    platform::Future<::vorn::v1::GetJobListingResponse> getJobListing(
        const ::vorn::v1::GetJobListingRequest& request) const;
    platform::Future<::vorn::v1::CloseJobListingResponse> closeJobListing(
        const ::vorn::v1::CloseJobListingRequest& request) const;
    platform::Future<::vorn::v1::WithdrawJobInterestResponse> withdrawJobInterest(
        const ::vorn::v1::WithdrawJobInterestRequest& request) const;
    platform::Future<::vorn::v1::RemoveJobListingResponse> removeJobListing(
        const ::vorn::v1::RemoveJobListingRequest& request) const;

private:
    ClientFactory factory_;
};

class JobsApi {
public:
    using Query = std::vector<std::pair<std::string, std::string>>;
    using TokenCache = std::map<std::string, std::string>;

    // `fallback` may be null: every call goes straight to REST.
    JobsApi(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> fallback, ChannelJobBoardGrpc grpc);

    platform::Future<JobsPage> listJobs(JobFilters filters, int offset = 0) const;
    platform::Future<JobsPage> myJobs() const;
    platform::Future<JobListing> getJob(std::string id) const;
    platform::Future<JobListing> createJob(nlohmann::ordered_json body) const;
    platform::Future<JobListing> updateJob(std::string id, nlohmann::ordered_json body) const;
    platform::Future<void> expressInterest(std::string id) const;
    platform::Future<void> withdrawInterest(std::string id) const;
    platform::Future<JobListing> renewJob(std::string id) const;
    platform::Future<JobListing> closeJob(std::string id) const;
    platform::Future<void> removeJob(std::string id) const;
    // The members interested in a listing, for its poster; an entry that
    // cannot be read is left out.
    platform::Future<std::vector<JobApplicant>> listInterests(std::string id) const;

    // "key=value" of each entry, sorted, joined with "&", then "@offset".
    static std::string _tokenKey(const Query& query, int offset);
    // The shadow comparison: totals, next offsets and ids in order.
    static bool _samePage(const JobsPage& a, const JobsPage& b);
    static bool _samePage(const JobListing& a, const JobListing& b);
    // A REST request failure as the board's failure; anything else is
    // rethrown unchanged.
    [[noreturn]] static void _guard(std::exception_ptr failure);
    // A gRPC status as the board's failure, PERMISSION_DENIED worded by
    // `denial`; anything else is rethrown unchanged.
    [[noreturn]] static void _grpcGuard(std::exception_ptr failure, const JobsDenial& denial);

    // The tokens held, for tests and for the sign-out check.
    const TokenCache& pageTokens() const { return *tokens_; }

private:
    std::shared_ptr<VexoInstance> api_;
    std::shared_ptr<RestFallback> fallback_;
    ChannelJobBoardGrpc grpc_;
    // Shared with calls in flight, which write it after the answer.
    std::shared_ptr<TokenCache> tokens_ = std::make_shared<TokenCache>();
};

}  // namespace quorvane
