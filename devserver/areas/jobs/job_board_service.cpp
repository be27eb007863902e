#include "devserver/areas/jobs/job_board.h"
#include "devserver/server/grpc_services.h"
#include "devserver/server/store.h"
#include "vorn/v1/job_board_service.grpc.pb.h"

#include <grpcpp/server_context.h>

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;
namespace v1 = ::vorn::v1;

constexpr const char* kJobBoardService = "vorn.v1.JobBoardService";

// A failed board call as the in-band error the client reads.
std::string jobsInBandError(const JobOutcome& outcome) {
    switch (outcome.status) {
        case 400: return "invalid_argument: " + outcome.message;
        case 403: return "permission_denied: " + outcome.error;
        case 404: return "not_found: " + outcome.message;
        case 409: return "failed_precondition: " + outcome.error;
        default: return "internal: " + outcome.message;
    }
}

void jobsCopyListing(const StoredJob& job, const Json& view, v1::JobListing* out) {
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = view.find(key);
        if (it == view.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    auto whole = [&](const char* key) -> std::optional<std::int32_t> {
        auto it = view.find(key);
        if (it == view.end() || !it->is_number()) return std::nullopt;
        return it->get<std::int32_t>();
    };
    out->set_id(job.id);
    out->set_poster_id(job.posterId);
    if (auto v = text("posterName")) out->set_poster_name(*v);
    if (auto v = text("spaceId")) out->set_space_id(*v);
    if (auto v = text("spaceName")) out->set_space_name(*v);
    if (auto v = text("practiceName")) out->set_practice_name(*v);
    if (auto v = text("title")) out->set_title(*v);
    out->set_role(text("role").value_or(""));
    if (auto v = text("specialty")) out->set_specialty(*v);
    out->set_workplace(text("workplace").value_or(""));
    if (auto v = text("city")) out->set_city(*v);
    if (auto v = text("state")) out->set_state(*v);
    if (auto it = view.find("latitude"); it != view.end() && it->is_number()) out->set_latitude(it->get<double>());
    if (auto it = view.find("longitude"); it != view.end() && it->is_number()) out->set_longitude(it->get<double>());
    out->set_employment_type(text("employmentType").value_or(""));
    if (auto v = whole("compensationMin")) out->set_compensation_min(*v);
    if (auto v = whole("compensationMax")) out->set_compensation_max(*v);
    if (auto v = text("compensationPeriod")) out->set_compensation_period(*v);
    out->set_description(text("description").value_or(""));
    out->set_apply_method(text("applyMethod").value_or(""));
    if (auto v = text("applyUrl")) out->set_apply_url(*v);
    out->set_status(job.status);
    out->set_is_expired(view.value("isExpired", false));
    out->mutable_expires_at()->set_seconds(job.expiresAt);
    out->set_is_featured(view.value("isFeatured", false));
    if (job.closedAt != 0) out->mutable_closed_at()->set_seconds(job.closedAt);
    out->mutable_created_at()->set_seconds(job.createdAt);
    out->mutable_updated_at()->set_seconds(job.updatedAt);
    out->set_viewer_is_owner(view.value("viewerIsOwner", false));
    out->set_viewer_can_moderate(view.value("viewerCanModerate", false));
    if (auto it = view.find("viewerInterested"); it != view.end() && it->is_boolean())
        out->set_viewer_interested(it->get<bool>());
    out->set_source("quorvane");
    if (auto v = whole("interestCount")) out->set_interest_count(*v);
    if (auto v = whole("networkNearbyCount")) out->set_network_nearby_count(*v);
    if (auto v = whole("networkNearbyFewerThan")) out->set_network_nearby_fewer_than(*v);
}

grpc::Status jobsOff() { return grpc::Status(grpc::StatusCode::UNAVAILABLE, "jobs_unavailable"); }

class JobBoardService final : public v1::JobBoardService::Service {
public:
    JobBoardService(const GrpcServices& services, Store& store, const Clock& clock)
        : services_(services),
          jobs_(store.part<JobStore>()),
          board_(jobs_, store.part<MemberStore>(), store.part<SpaceStore>(), clock) {}

    grpc::Status ListJobListings(grpc::ServerContext* context, const v1::ListJobListingsRequest* request,
                                 v1::ListJobListingsResponse* response) override {
        return services_.run(context, "/vorn.v1.JobBoardService/ListJobListings", {}, [&](const GrpcCall& call) {
            if (jobs_.unavailable) return jobsOff();
            JobListQuery query;
            query.mine = request->mine();
            if (request->has_role()) query.role = request->role();
            if (request->has_specialty()) query.specialty = request->specialty();
            if (request->has_state()) query.state = request->state();
            if (request->has_workplace()) query.workplace = request->workplace();
            if (request->has_space_id()) query.spaceId = request->space_id();
            query.nearMe = request->near_me();
            if (request->radius_miles() < 0 || request->radius_miles() > 500) {
                response->set_error("invalid_argument: radius_miles");
                return grpc::Status::OK;
            }
            if (request->radius_miles() > 0) query.radiusMiles = request->radius_miles();
            if (request->has_page_size()) {
                if (request->page_size() < 1 || request->page_size() > static_cast<int>(kMaxJobsPageSize)) {
                    response->set_error("invalid_argument: page_size");
                    return grpc::Status::OK;
                }
                query.limit = static_cast<std::size_t>(request->page_size());
            }
            if (!request->page_token().empty()) {
                auto offset = jobsTokenOffset(request->page_token());
                if (!offset) {
                    response->set_error("invalid_argument: page_token");
                    return grpc::Status::OK;
                }
                query.offset = *offset;
            }
            const JobListAnswer page = board_.list(call.memberId, query);
            for (const StoredJob* job : page.listings)
                jobsCopyListing(*job, board_.view(*job, call.memberId), response->add_listings());
            response->set_total(static_cast<std::int32_t>(page.total));
            if (page.nextOffset) response->set_next_page_token(jobsPageToken(*page.nextOffset));
            if (page.radiusApplied) response->set_radius_applied(*page.radiusApplied);
            return grpc::Status::OK;
        });
    }

    grpc::Status GetJobListing(grpc::ServerContext* context, const v1::GetJobListingRequest* request,
                               v1::GetJobListingResponse* response) override {
        return services_.run(context, "/vorn.v1.JobBoardService/GetJobListing", {}, [&](const GrpcCall& call) {
            if (jobs_.unavailable) return jobsOff();
            return listingAnswer(board_.read(call.memberId, request->listing_id()), call, response);
        });
    }

    grpc::Status CloseJobListing(grpc::ServerContext* context, const v1::CloseJobListingRequest* request,
                                 v1::CloseJobListingResponse* response) override {
        return services_.run(context, "/vorn.v1.JobBoardService/CloseJobListing", {}, [&](const GrpcCall& call) {
            if (jobs_.unavailable) return jobsOff();
            return listingAnswer(board_.close(call.memberId, request->listing_id()), call, response);
        });
    }

    grpc::Status WithdrawJobInterest(grpc::ServerContext* context, const v1::WithdrawJobInterestRequest* request,
                                     v1::WithdrawJobInterestResponse* response) override {
        return services_.run(context, "/vorn.v1.JobBoardService/WithdrawJobInterest", {}, [&](const GrpcCall& call) {
            if (jobs_.unavailable) return jobsOff();
            const JobOutcome outcome = board_.withdraw(call.memberId, request->listing_id());
            if (!outcome.ok()) response->set_error(jobsInBandError(outcome));
            return grpc::Status::OK;
        });
    }

    grpc::Status RemoveJobListing(grpc::ServerContext* context, const v1::RemoveJobListingRequest* request,
                                  v1::RemoveJobListingResponse* response) override {
        return services_.run(context, "/vorn.v1.JobBoardService/RemoveJobListing", {}, [&](const GrpcCall& call) {
            if (jobs_.unavailable) return jobsOff();
            const JobOutcome outcome = board_.remove(call.memberId, request->listing_id());
            if (!outcome.ok()) response->set_error(jobsInBandError(outcome));
            return grpc::Status::OK;
        });
    }

private:
    template <class Response>
    grpc::Status listingAnswer(const JobOutcome& outcome, const GrpcCall& call, Response* response) const {
        if (!outcome.ok()) {
            response->set_error(jobsInBandError(outcome));
            return grpc::Status::OK;
        }
        jobsCopyListing(*outcome.job, board_.view(*outcome.job, call.memberId), response->mutable_listing());
        return grpc::Status::OK;
    }

    const GrpcServices& services_;
    JobStore& jobs_;
    JobBoard board_;
};

}  // namespace

const GrpcServiceRegistration kJobBoardServiceRegistration(
    kJobBoardService, [](const GrpcServices& services, Store& store, const Clock& clock) {
        return std::make_shared<JobBoardService>(services, store, clock);
    });

}  // namespace quorvane::devserver
