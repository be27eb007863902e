#include "app/api/jobs/jobs_api.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/services/grpc/contract/grpc_status_error.h"
#include "app/services/grpc/contract/in_band_error.h"
#include "app/services/grpc/contract/job_board_service_client.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "app/utils/json_fields.h"
#include "platform/async/best_effort.h"
#include "platform/async/errors.h"
#include "platform/http/vexo.h"
#include "platform/http/vexo_exception.h"
#include "vorn/v1/job_board_service.pb.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;
using Json = nlohmann::ordered_json;
namespace v1 = ::vorn::v1;

namespace {

constexpr const char* kJobsTryAgain = "Something went wrong. Please try again.";
constexpr const char* kJobsOffline = "Couldn't reach Quorvane. Check your connection.";

// An id travels as one path segment whatever it holds.
std::string jobPath(const std::string& id) { return "/jobs/" + Endpoints::seg(id); }

Future<platform::Response> jobsSend(std::shared_ptr<VexoInstance> api, std::string method, std::string path,
                                    std::optional<Json> body, platform::QueryParameters query) {
    std::exception_ptr failure;
    std::optional<platform::Response> response;
    try {
        auto pending = api->client()->request(std::move(method), std::move(path),
                                              body ? platform::RequestData::json(*body) : platform::RequestData{},
                                              std::move(query));
        response = co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) JobsApi::_guard(failure);
    co_return std::move(*response);
}

const Json& jobsBody(const platform::Response& r) {
    static const Json empty = Json::object();
    const Json* body = r.data.json();
    return body != nullptr && body->is_object() ? *body : empty;
}

// The listing bare or under "data": a bare answer to a create must not read
// as a failure after the listing was saved.
JobListing readJobListing(const platform::Response& r) {
    static const Json empty = Json::object();
    const Json& body = jobsBody(r);
    const Json& listing = json_fields::dataOrBare(body);
    return JobListing::fromJson(listing.is_object() ? listing : empty);
}

std::optional<std::int64_t> pageNumber(const Json& body, const char* key) {
    const Json* v = json_fields::find(body, key);
    if (v == nullptr) return std::nullopt;
    if (v->is_number_integer()) return v->get<std::int64_t>();
    if (v->is_number_float() && std::isfinite(v->get<double>()))
        return static_cast<std::int64_t>(std::trunc(v->get<double>()));
    throw json_fields::JsonTypeError(key, "a number");
}

JobsPage readJobsPage(const platform::Response& r) {
    const Json& body = jobsBody(r);
    JobsPage page;
    if (const Json* data = json_fields::find(body, "data"); data != nullptr && data->is_array()) {
        for (const Json& entry : *data) {
            if (!entry.is_object()) continue;
            // One listing that cannot be read must not take the board down.
            platform::bestEffort("read a job listing", [&] { page.data.push_back(JobListing::fromJson(entry)); });
        }
    }
    page.total = pageNumber(body, "total").value_or(0);
    page.nextOffset = pageNumber(body, "nextOffset");
    if (const Json* radius = json_fields::find(body, "radiusApplied"))
        page.radiusApplied = json_fields::asFlag(*radius, "radiusApplied");
    return page;
}

Future<JobListing> restListing(Future<platform::Response> pending) {
    auto response = co_await std::move(pending);
    co_return readJobListing(response);
}

Future<JobsPage> restPage(Future<platform::Response> pending) {
    auto response = co_await std::move(pending);
    co_return readJobsPage(response);
}

std::vector<JobApplicant> readJobApplicants(const platform::Response& r) {
    std::vector<JobApplicant> out;
    const Json* data = json_fields::find(jobsBody(r), "data");
    if (data == nullptr || !data->is_array()) return out;
    for (const Json& entry : *data) {
        if (!entry.is_object()) continue;
        // One entry another client wrote badly must not hide everyone else.
        platform::bestEffort("read a job applicant", [&] { out.push_back(JobApplicant::fromJson(entry)); });
    }
    return out;
}

Future<std::vector<JobApplicant>> restApplicants(Future<platform::Response> pending) {
    auto response = co_await std::move(pending);
    co_return readJobApplicants(response);
}

Future<void> restNothing(Future<platform::Response> pending) {
    auto response = co_await std::move(pending);
    (void)response;
}

template <class T>
Future<T> jobsGrpcGuarded(Future<T> pending, JobsDenial denial) {
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await std::move(pending);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) JobsApi::_grpcGuard(failure, denial);
    } else {
        std::optional<T> value;
        try {
            value.emplace(co_await std::move(pending));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) JobsApi::_grpcGuard(failure, denial);
        co_return std::move(*value);
    }
}

// The call on a client from the factory; without one, UNIMPLEMENTED "no gRPC
// channel", which the dispatcher answers over REST.
template <class Call>
auto jobsOnClient(const ChannelJobBoardGrpc::ClientFactory& factory, Call call)
    -> decltype(call(std::declval<const JobBoardServiceClient&>())) {
    using Answer = decltype(call(std::declval<const JobBoardServiceClient&>()));
    std::shared_ptr<JobBoardServiceClient> client = factory ? factory() : nullptr;
    if (!client) return Answer::failed(std::make_exception_ptr(noGrpcChannelError()));
    return call(*client);
}

std::string wireUtc(const google::protobuf::Timestamp& ts) {
    return platform::DateTime::fromMicrosecondsSinceEpoch(ts.seconds() * 1000000 + ts.nanos() / 1000, true)
        .toIso8601();
}

Future<JobsPage> grpcJobsPage(ChannelJobBoardGrpc grpc, v1::ListJobListingsRequest request, int offset,
                              JobsApi::Query query, std::shared_ptr<JobsApi::TokenCache> tokens) {
    auto pending = grpc.listJobListings(request);
    auto response = co_await std::move(pending);
    throwForGrpcResponseError(response.error());
    JobsPage page;
    for (const auto& wire : response.listings()) page.data.push_back(jobListingFromProto(wire));
    page.total = response.total();
    if (response.has_radius_applied()) page.radiusApplied = response.radius_applied();
    if (!response.next_page_token().empty()) {
        const int next = offset + response.listings_size();
        page.nextOffset = next;
        (*tokens)[JobsApi::_tokenKey(query, next)] = response.next_page_token();
    }
    co_return page;
}

// One of the single-listing calls: the id as `listingId`, the in-band
// error checked before anything is read.
template <class Request, class Response>
Future<Response> grpcByListingId(std::function<Future<Response>(const Request&)> call, std::string id) {
    Request request;
    request.set_listing_id(id);
    auto pending = call(request);
    auto response = co_await std::move(pending);
    throwForGrpcResponseError(response.error());
    co_return response;
}

template <class Response>
Future<JobListing> grpcListingOf(Future<Response> pending) {
    auto response = co_await std::move(pending);
    co_return jobListingFromProto(response.listing());
}

template <class Response>
Future<void> grpcDoneOf(Future<Response> pending) {
    auto response = co_await std::move(pending);
    (void)response;
}

platform::QueryParameters restQueryOf(const JobsApi::Query& query) {
    platform::QueryParameters out;
    for (const auto& [key, value] : query) out.push_back({key, {value}});
    return out;
}

}  // namespace

JobsApiException::JobsApiException(int status, std::optional<std::string> error, std::string message)
    : std::runtime_error("JobsApiException(" + std::to_string(status) + ", " + error.value_or("") + ")"),
      status(status),
      error(std::move(error)),
      message(std::move(message)) {}

const JobsDenial& JobsDenial::notOwner() {
    static const JobsDenial d{"not_owner",
                              "Only the person who posted this listing, or an admin of its space, can change it."};
    return d;
}

const JobsDenial& JobsDenial::staffOnly() {
    static const JobsDenial d{"admin_required",
                              "Only Quorvane staff can remove a listing. To take down your own, close it."};
    return d;
}

JobFilters JobFilters::copyWith(Producer<JobRole> role, Producer<JobPosition> specialty, Producer<std::string> state,
                                Producer<JobWorkplace> workplace, std::optional<bool> nearMe,
                                std::optional<int> radiusMiles) const {
    JobFilters f = *this;
    if (role) f.role = role();
    if (specialty) f.specialty = specialty();
    if (state) f.state = state();
    if (workplace) f.workplace = workplace();
    if (nearMe) f.nearMe = *nearMe;
    if (radiusMiles) f.radiusMiles = *radiusMiles;
    return f;
}

std::vector<std::pair<std::string, std::string>> JobFilters::toQuery() const {
    std::vector<std::pair<std::string, std::string>> q;
    if (role) q.emplace_back("role", std::string(role->wire()));
    if (specialty) q.emplace_back("specialty", std::string(specialty->name()));
    if (state) q.emplace_back("state", *state);
    if (workplace) q.emplace_back("workplace", std::string(workplace->wire()));
    if (nearMe) {
        q.emplace_back("near", "me");
        q.emplace_back("radiusMiles", std::to_string(radiusMiles));
    }
    if (spaceId) q.emplace_back("spaceId", *spaceId);
    return q;
}

JobListing jobListingFromProto(const v1::JobListing& w) {
    Json j = Json::object();
    j["id"] = w.id();
    j["posterId"] = w.poster_id();
    if (w.has_poster_name()) j["posterName"] = w.poster_name();
    if (w.has_space_id()) j["spaceId"] = w.space_id();
    if (w.has_space_name()) j["spaceName"] = w.space_name();
    if (w.has_practice_name()) j["practiceName"] = w.practice_name();
    if (w.has_organization_name()) j["organizationName"] = w.organization_name();
    if (w.has_title()) j["title"] = w.title();
    j["role"] = w.role();
    if (w.has_specialty()) j["specialty"] = w.specialty();
    j["workplace"] = w.workplace();
    if (w.has_city()) j["city"] = w.city();
    if (w.has_state()) j["state"] = w.state();
    if (w.has_metro_key()) j["metroKey"] = w.metro_key();
    if (w.has_latitude()) j["latitude"] = w.latitude();
    if (w.has_longitude()) j["longitude"] = w.longitude();
    j["employmentType"] = w.employment_type();
    if (w.has_compensation_min()) j["compensationMin"] = w.compensation_min();
    if (w.has_compensation_max()) j["compensationMax"] = w.compensation_max();
    if (w.has_compensation_period()) j["compensationPeriod"] = w.compensation_period();
    j["description"] = w.description();
    j["applyMethod"] = w.apply_method();
    if (w.has_apply_url()) j["applyUrl"] = w.apply_url();
    j["status"] = w.status();
    j["isExpired"] = w.is_expired();
    j["isFeatured"] = w.is_featured();
    if (w.has_expires_at()) j["expiresAt"] = wireUtc(w.expires_at());
    if (w.has_created_at()) j["createdAt"] = wireUtc(w.created_at());
    j["viewerIsOwner"] = w.viewer_is_owner();
    j["viewerCanModerate"] = w.viewer_can_moderate();
    if (w.has_viewer_interested()) j["viewerInterested"] = w.viewer_interested();
    if (w.has_interest_count()) j["interestCount"] = w.interest_count();
    if (w.has_network_nearby_count()) j["networkNearbyCount"] = w.network_nearby_count();
    if (w.has_network_nearby_fewer_than()) j["networkNearbyFewerThan"] = w.network_nearby_fewer_than();
    return JobListing::fromJson(j);
}

Future<v1::ListJobListingsResponse> ChannelJobBoardGrpc::listJobListings(
    const v1::ListJobListingsRequest& request) const {
    return jobsOnClient(factory_, [&](const JobBoardServiceClient& c) { return c.listJobListings(request); });
}

Future<v1::GetJobListingResponse> ChannelJobBoardGrpc::getJobListing(const v1::GetJobListingRequest& request) const {
    return jobsOnClient(factory_, [&](const JobBoardServiceClient& c) { return c.getJobListing(request); });
}

Future<v1::CloseJobListingResponse> ChannelJobBoardGrpc::closeJobListing(
    const v1::CloseJobListingRequest& request) const {
    return jobsOnClient(factory_, [&](const JobBoardServiceClient& c) { return c.closeJobListing(request); });
}

Future<v1::WithdrawJobInterestResponse> ChannelJobBoardGrpc::withdrawJobInterest(
    const v1::WithdrawJobInterestRequest& request) const {
    return jobsOnClient(factory_, [&](const JobBoardServiceClient& c) { return c.withdrawJobInterest(request); });
}

Future<v1::RemoveJobListingResponse> ChannelJobBoardGrpc::removeJobListing(
    const v1::RemoveJobListingRequest& request) const {
    return jobsOnClient(factory_, [&](const JobBoardServiceClient& c) { return c.removeJobListing(request); });
}

JobsApi::JobsApi(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> fallback, ChannelJobBoardGrpc grpc)
    : api_(std::move(api)), fallback_(std::move(fallback)), grpc_(std::move(grpc)) {}

std::string JobsApi::_tokenKey(const Query& query, int offset) {
    std::vector<std::string> entries;
    entries.reserve(query.size());
    for (const auto& [key, value] : query) entries.push_back(key + "=" + value);
    std::sort(entries.begin(), entries.end());
    std::string out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out += "&";
        out += entries[i];
    }
    return out + "@" + std::to_string(offset);
}

bool JobsApi::_samePage(const JobsPage& a, const JobsPage& b) {
    if (a.total != b.total || a.nextOffset != b.nextOffset || a.data.size() != b.data.size()) return false;
    for (std::size_t i = 0; i < a.data.size(); ++i)
        if (a.data[i].id != b.data[i].id) return false;
    return true;
}

bool JobsApi::_samePage(const JobListing& a, const JobListing& b) { return a.id == b.id && a.status == b.status; }

void JobsApi::_guard(std::exception_ptr failure) {
    if (const auto* e = platform::errorAs<platform::VexoException>(failure)) {
        const int status = e->statusCode();
        std::optional<std::string> error;
        std::optional<std::string> message;
        if (e->response) {
            if (const Json* body = e->response->data.json(); body != nullptr && body->is_object()) {
                error = json_fields::optText(json_fields::firstNonNull(*body, {"error"}));
                message = json_fields::optText(json_fields::firstNonNull(*body, {"message"}));
            }
        }
        if (!message) message = e->response ? kJobsTryAgain : kJobsOffline;
        throw JobsApiException(status, std::move(error), std::move(*message));
    }
    std::rethrow_exception(failure);
}

void JobsApi::_grpcGuard(std::exception_ptr failure, const JobsDenial& denial) {
    if (const auto* e = platform::errorAs<GrpcStatusError>(failure)) {
        switch (e->code()) {
            case GrpcStatusCode::invalidArgument: throw JobsApiException(400, "invalid_request", kJobsTryAgain);
            case GrpcStatusCode::notFound:
                throw JobsApiException(404, "job_not_found", "This listing is no longer available.");
            case GrpcStatusCode::permissionDenied: throw JobsApiException(403, denial.code, denial.message);
            case GrpcStatusCode::failedPrecondition:
                throw JobsApiException(409, "listing_removed",
                                       "This listing was removed by Quorvane and cannot be changed.");
            case GrpcStatusCode::unavailable: throw JobsApiException(0, std::nullopt, kJobsOffline);
            default: throw JobsApiException(500, "jobs_failed", kJobsTryAgain);
        }
    }
    std::rethrow_exception(failure);
}

Future<JobsPage> JobsApi::listJobs(JobFilters filters, int offset) const {
    const Query query = filters.toQuery();
    platform::QueryParameters restQuery = restQueryOf(query);
    restQuery.push_back({"offset", {std::to_string(offset)}});
    auto rest = [api = api_, restQuery] { return restPage(jobsSend(api, "GET", "/jobs", std::nullopt, restQuery)); };
    if (!fallback_) return rest();
    std::string token;
    if (offset > 0) {
        auto it = tokens_->find(_tokenKey(query, offset));
        // A page whose token was never handed out pages by offset.
        if (it == tokens_->end()) return rest();
        token = it->second;
    }
    v1::ListJobListingsRequest request;
    if (filters.spaceId) request.set_space_id(*filters.spaceId);
    if (filters.role) request.set_role(std::string(filters.role->wire()));
    if (filters.specialty) request.set_specialty(std::string(filters.specialty->name()));
    if (filters.state) request.set_state(*filters.state);
    if (filters.workplace) request.set_workplace(std::string(filters.workplace->wire()));
    request.set_near_me(filters.nearMe);
    request.set_radius_miles(filters.nearMe ? filters.radiusMiles : 0);
    request.set_page_token(token);
    auto grpc = [g = grpc_, request, offset, query, tokens = tokens_] {
        return grpcJobsPage(g, request, offset, query, tokens);
    };
    ReadOptions<JobsPage> options;
    options.equals = [](const JobsPage& a, const JobsPage& b) { return _samePage(a, b); };
    auto pending = fallback_->read(GrpcArea::jobs, std::move(grpc), "listJobListings", std::move(rest),
                                   std::move(options));
    return jobsGrpcGuarded(std::move(pending), JobsDenial::notOwner());
}

Future<JobsPage> JobsApi::myJobs() const {
    const platform::QueryParameters restQuery{{"mine", {"true"}}, {"limit", {"50"}}};
    auto rest = [api = api_, restQuery] { return restPage(jobsSend(api, "GET", "/jobs", std::nullopt, restQuery)); };
    if (!fallback_) return rest();
    v1::ListJobListingsRequest request;
    request.set_mine(true);
    request.set_page_size(50);
    auto grpc = [g = grpc_, request, tokens = tokens_] {
        return grpcJobsPage(g, request, 0, Query{{"mine", "true"}}, tokens);
    };
    ReadOptions<JobsPage> options;
    options.equals = [](const JobsPage& a, const JobsPage& b) { return _samePage(a, b); };
    auto pending = fallback_->read(GrpcArea::jobs, std::move(grpc), "listMyJobListings", std::move(rest),
                                   std::move(options));
    return jobsGrpcGuarded(std::move(pending), JobsDenial::notOwner());
}

Future<JobListing> JobsApi::getJob(std::string id) const {
    auto rest = [api = api_, id] { return restListing(jobsSend(api, "GET", jobPath(id), std::nullopt, {})); };
    if (!fallback_) return rest();
    auto grpc = [g = grpc_, id] {
        return grpcListingOf(grpcByListingId<v1::GetJobListingRequest, v1::GetJobListingResponse>(
            [g](const v1::GetJobListingRequest& r) { return g.getJobListing(r); }, id));
    };
    auto pending = fallback_->write(GrpcArea::jobs, std::move(grpc), true, "getJobListing", std::move(rest));
    return jobsGrpcGuarded(std::move(pending), JobsDenial::notOwner());
}

Future<JobListing> JobsApi::createJob(Json body) const {
    return restListing(jobsSend(api_, "POST", "/jobs", std::move(body), {}));
}

Future<JobListing> JobsApi::updateJob(std::string id, Json body) const {
    return restListing(jobsSend(api_, "PATCH", jobPath(id), std::move(body), {}));
}

Future<void> JobsApi::expressInterest(std::string id) const {
    return restNothing(jobsSend(api_, "POST", jobPath(id) + "/interest", std::nullopt, {}));
}

Future<void> JobsApi::withdrawInterest(std::string id) const {
    auto rest = [api = api_, id] { return restNothing(jobsSend(api, "DELETE", jobPath(id) + "/interest", std::nullopt, {})); };
    if (!fallback_) return rest();
    auto grpc = [g = grpc_, id] {
        return grpcDoneOf(grpcByListingId<v1::WithdrawJobInterestRequest, v1::WithdrawJobInterestResponse>(
            [g](const v1::WithdrawJobInterestRequest& r) { return g.withdrawJobInterest(r); }, id));
    };
    auto pending = fallback_->write(GrpcArea::jobs, std::move(grpc), true, "withdrawJobInterest", std::move(rest));
    return jobsGrpcGuarded(std::move(pending), JobsDenial::notOwner());
}

Future<JobListing> JobsApi::renewJob(std::string id) const {
    return restListing(jobsSend(api_, "POST", jobPath(id) + "/renew", Json{{"expiresInDays", 30}}, {}));
}

Future<JobListing> JobsApi::closeJob(std::string id) const {
    auto rest = [api = api_, id] { return restListing(jobsSend(api, "POST", jobPath(id) + "/close", std::nullopt, {})); };
    if (!fallback_) return rest();
    auto grpc = [g = grpc_, id] {
        return grpcListingOf(grpcByListingId<v1::CloseJobListingRequest, v1::CloseJobListingResponse>(
            [g](const v1::CloseJobListingRequest& r) { return g.closeJobListing(r); }, id));
    };
    auto pending = fallback_->write(GrpcArea::jobs, std::move(grpc), true, "closeJobListing", std::move(rest));
    return jobsGrpcGuarded(std::move(pending), JobsDenial::notOwner());
}

Future<void> JobsApi::removeJob(std::string id) const {
    auto rest = [api = api_, id] { return restNothing(jobsSend(api, "DELETE", jobPath(id), std::nullopt, {})); };
    if (!fallback_) return rest();
    auto grpc = [g = grpc_, id] {
        return grpcDoneOf(grpcByListingId<v1::RemoveJobListingRequest, v1::RemoveJobListingResponse>(
            [g](const v1::RemoveJobListingRequest& r) { return g.removeJobListing(r); }, id));
    };
    auto pending = fallback_->write(GrpcArea::jobs, std::move(grpc), true, "removeJobListing", std::move(rest));
    return jobsGrpcGuarded(std::move(pending), JobsDenial::staffOnly());
}

Future<std::vector<JobApplicant>> JobsApi::listInterests(std::string id) const {
    return restApplicants(jobsSend(api_, "GET", jobPath(id) + "/interests", std::nullopt, {}));
}

}  // namespace quorvane
