// The job board's client: its filter query, token keys, shadow comparison,
// wire listing and both error mappings as tables; then against a loopback
// REST server and a loopback gRPC service, in every transport mode.
#include "app/api/jobs/jobs_api.h"

#include <gtest/gtest.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/api/api_config.h"
#include "app/api/vexo_instance.h"
#include "app/services/grpc/contract/grpc_status_error.h"
#include "app/services/grpc/contract/job_board_service_client.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "app/utils/json_fields.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/interceptor.h"
#include "platform/http/vexo_exception.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/api/jobs/jobs_api_settle.h"
#include "tests/app/services/grpc/contract/loopback_server.h"
#include "tests/platform/http/loopback_server.h"
#include "vorn/v1/job_board_service.grpc.pb.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
namespace v1 = ::vorn::v1;
using Query = JobsApi::Query;

// ---- tables ---------------------------------------------------------------

struct QueryCase {
    const char* name;
    JobFilters filters;
    Query query;
};

class JobFiltersQuery : public ::testing::TestWithParam<QueryCase> {};

TEST_P(JobFiltersQuery, ListsWhatApplies) { EXPECT_EQ(GetParam().filters.toQuery(), GetParam().query); }

JobFilters filtersOf(std::optional<JobRole> role, std::optional<JobPosition> specialty, std::optional<std::string> state,
                     std::optional<JobWorkplace> workplace, bool nearMe, int radius, std::optional<std::string> space) {
    JobFilters f;
    f.role = role;
    f.specialty = specialty;
    f.state = std::move(state);
    f.workplace = workplace;
    f.nearMe = nearMe;
    f.radiusMiles = radius;
    f.spaceId = std::move(space);
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JobFiltersQuery,
    ::testing::Values(
        QueryCase{"Nothing", JobFilters{}, {}},
        QueryCase{"RadiusWithoutNearMeIsLeftOut", filtersOf({}, {}, {}, {}, false, 25, {}), {}},
        QueryCase{"Everything",
                  filtersOf(JobRole::frontDesk, JobPosition::generalDentist, "TX", JobWorkplace::inPerson, true, 25,
                            "s-1"),
                  {{"role", "front_desk"},
                   {"specialty", "generalDentist"},
                   {"state", "TX"},
                   {"workplace", "in_person"},
                   {"near", "me"},
                   {"radiusMiles", "25"},
                   {"spaceId", "s-1"}}},
        QueryCase{"SpaceOnly", filtersOf({}, {}, {}, {}, false, 50, "s-9"), {{"spaceId", "s-9"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JobFilters, CopyWithSetsAndClearsButKeepsTheSpace) {
    const JobFilters base = filtersOf(JobRole::hygienist, {}, "CO", {}, true, 25, "s-1");
    const JobFilters cleared = base.copyWith([] { return std::optional<JobRole>(); }, {}, {}, {}, false);
    EXPECT_FALSE(cleared.role.has_value());
    EXPECT_EQ(cleared.state, "CO");
    EXPECT_FALSE(cleared.nearMe);
    EXPECT_EQ(cleared.radiusMiles, 25);
    EXPECT_EQ(cleared.spaceId, "s-1");
    EXPECT_EQ(base.copyWith(), base);
    EXPECT_NE(cleared, base);
}

struct TokenKeyCase {
    const char* name;
    Query query;
    int offset;
    const char* key;
};

class JobsTokenKey : public ::testing::TestWithParam<TokenKeyCase> {};

TEST_P(JobsTokenKey, SortsAndAppendsTheOffset) {
    EXPECT_EQ(JobsApi::_tokenKey(GetParam().query, GetParam().offset), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JobsTokenKey,
    ::testing::Values(
        TokenKeyCase{"Hygienist", filtersOf(JobRole::hygienist, {}, {}, {}, true, 25, {}).toQuery(), 20,
                     "near=me&radiusMiles=25&role=hygienist@20"},
        TokenKeyCase{"Empty", {}, 40, "@40"},
        TokenKeyCase{"Mine", {{"mine", "true"}}, 0, "mine=true@0"},
        TokenKeyCase{"NotEncoded", {{"state", "a&b"}}, 20, "state=a&b@20"}),
    [](const auto& info) { return std::string(info.param.name); });

JobListing listing(const std::string& id, const std::string& status = "open") {
    return JobListing::fromJson(Json{{"id", id}, {"status", status}});
}

JobsPage pageOf(std::vector<std::string> ids, std::int64_t total, std::optional<std::int64_t> next,
                std::optional<bool> radius = {}) {
    JobsPage p;
    for (const auto& id : ids) p.data.push_back(listing(id));
    p.total = total;
    p.nextOffset = next;
    p.radiusApplied = radius;
    return p;
}

TEST(JobsSamePage, ComparesTotalsNextOffsetsAndIdsInOrder) {
    EXPECT_TRUE(JobsApi::_samePage(pageOf({"a", "b"}, 2, {}), pageOf({"a", "b"}, 2, {}, true)));
    EXPECT_TRUE(JobsApi::_samePage(pageOf({"a"}, 30, 20), pageOf({"a"}, 30, 20)));
    EXPECT_FALSE(JobsApi::_samePage(pageOf({"a", "b"}, 2, {}), pageOf({"b", "a"}, 2, {})));
    EXPECT_FALSE(JobsApi::_samePage(pageOf({"a", "b"}, 2, {}), pageOf({"a", "b", "c"}, 2, {})));
    EXPECT_FALSE(JobsApi::_samePage(pageOf({"a"}, 2, {}), pageOf({"a"}, 3, {})));
    EXPECT_FALSE(JobsApi::_samePage(pageOf({"a"}, 2, 20), pageOf({"a"}, 2, {})));
    EXPECT_TRUE(JobsApi::_samePage(listing("a"), listing("a")));
    EXPECT_FALSE(JobsApi::_samePage(listing("a"), listing("a", "closed")));
    EXPECT_FALSE(JobsApi::_samePage(listing("a"), listing("b")));
}

TEST(JobListingFromProto, CopiesSetFieldsAndLeavesUnsetOnesAbsent) {
    v1::JobListing w;
    w.set_id("j-1");
    w.set_poster_id("u-1");
    w.set_title("Weekend hygienist");
    w.set_role("hygienist");
    w.set_specialty("periodontist");
    w.set_workplace("remote");
    w.set_city("Austin");
    w.set_state("TX");
    w.set_latitude(30.25);
    w.set_employment_type("part_time");
    w.set_compensation_min(45);
    w.set_compensation_max(60);
    w.set_compensation_period("hour");
    w.set_description("Saturdays");
    w.set_apply_method("external");
    w.set_apply_url("https://example.com");
    w.set_status("open");
    w.set_is_featured(true);
    w.mutable_expires_at()->set_seconds(1894708800);  // 2030-01-15T12:00:00Z
    w.set_viewer_interested(false);
    w.set_interest_count(3);
    w.set_network_nearby_fewer_than(5);
    const JobListing l = jobListingFromProto(w);
    EXPECT_EQ(l.id, "j-1");
    EXPECT_EQ(l.posterId, "u-1");
    EXPECT_EQ(l.headline(), "Weekend hygienist");
    EXPECT_EQ(l.role, JobRole::hygienist);
    EXPECT_EQ(l.specialty, std::optional<JobPosition>(JobPosition::periodontist));
    EXPECT_EQ(l.placeLabel(), "Remote (Austin, TX)");
    EXPECT_EQ(l.latitude, 30.25);
    EXPECT_FALSE(l.longitude.has_value());
    EXPECT_EQ(l.employmentType, JobEmploymentType::partTime);
    EXPECT_EQ(l.compensationLabel(), "$45 to $60 an hour");
    EXPECT_EQ(l.applyMethod, JobApplyMethod::external);
    EXPECT_EQ(l.applyUrl, "https://example.com");
    EXPECT_TRUE(l.isFeatured);
    EXPECT_TRUE(l.expiresAt.isAtSameMomentAs(platform::DateTime::utc(2030, 1, 15, 12)));
    EXPECT_FALSE(l.expiresAt.isUtc());
    EXPECT_FALSE(l.viewerInterested);
    EXPECT_EQ(l.interestCount, 3);
    EXPECT_FALSE(l.networkNearbyCount.has_value());
    EXPECT_EQ(l.networkNearbyLabel(), "Fewer than 5 people in your network are near this job");
    EXPECT_FALSE(l.posterName || l.spaceId || l.spaceName || l.practiceName || l.organizationName || l.metroKey);
}

TEST(JobListingFromProto, UnsetWireFieldsReadAsTheRecordsDefaultsAndAnEmptyStatus) {
    v1::JobListing w;
    w.set_id("j-2");
    const JobListing l = jobListingFromProto(w);
    EXPECT_EQ(l.role, JobRole::associate);
    EXPECT_EQ(l.workplace, JobWorkplace::inPerson);
    EXPECT_EQ(l.employmentType, JobEmploymentType::fullTime);
    EXPECT_EQ(l.applyMethod, JobApplyMethod::inApp);
    EXPECT_EQ(l.status, "");
    EXPECT_EQ(l.posterId, "");
    EXPECT_FALSE(l.title.has_value());
    EXPECT_FALSE(l.compensationMin.has_value());
    EXPECT_FALSE(l.compensationPeriod.has_value());
    EXPECT_FALSE(l.interestCount.has_value());
}

std::optional<JobsApiException> mappedFrom(const std::function<void()>& mapping) {
    try {
        mapping();
    } catch (const JobsApiException& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

platform::VexoException answered(int status, platform::ResponseData data) {
    platform::Response r;
    r.statusCode = status;
    r.data = std::move(data);
    return platform::VexoException::badResponse(platform::RequestOptions{}, std::move(r));
}

struct RestMappingCase {
    const char* name;
    std::function<platform::VexoException()> failure;
    int status;
    std::optional<std::string> error;
    std::string message;
};

class JobsRestMapping : public ::testing::TestWithParam<RestMappingCase> {};

TEST_P(JobsRestMapping, Maps) {
    auto e = mappedFrom([&] { JobsApi::_guard(std::make_exception_ptr(GetParam().failure())); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->status, GetParam().status);
    EXPECT_EQ(e->error, GetParam().error);
    EXPECT_EQ(e->message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JobsRestMapping,
    ::testing::Values(
        RestMappingCase{"ServersWords",
                        [] {
                            return answered(403, platform::ResponseData::fromJson(
                                                     Json{{"error", "not_owner"}, {"message", "Not yours."}}));
                        },
                        403, "not_owner", "Not yours."},
        RestMappingCase{"HtmlBody",
                        [] { return answered(500, platform::ResponseData::fromText("<html>oops</html>")); }, 500,
                        std::nullopt, "Something went wrong. Please try again."},
        RestMappingCase{"CodeWithoutMessage",
                        [] { return answered(503, platform::ResponseData::fromJson(Json{{"error", "jobs_off"}})); },
                        503, "jobs_off", "Something went wrong. Please try again."},
        RestMappingCase{"NoAnswer",
                        [] {
                            return platform::VexoException::connectionError(platform::RequestOptions{}, nullptr,
                                                                            "refused");
                        },
                        0, std::nullopt, "Couldn't reach Quorvane. Check your connection."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JobsRestMapping, OtherFailuresPassThroughAndANonTextMessageFails) {
    EXPECT_THROW(JobsApi::_guard(std::make_exception_ptr(std::logic_error("x"))), std::logic_error);
    EXPECT_THROW(JobsApi::_guard(std::make_exception_ptr(
                     answered(400, platform::ResponseData::fromJson(Json{{"message", 5}})))),
                 json_fields::JsonTypeError);
}

struct GrpcMappingCase {
    const char* name;
    GrpcStatusCode code;
    bool staff;
    int status;
    std::optional<std::string> error;
    std::string message;
};

class JobsGrpcMapping : public ::testing::TestWithParam<GrpcMappingCase> {};

TEST_P(JobsGrpcMapping, Maps) {
    const JobsDenial& denial = GetParam().staff ? JobsDenial::staffOnly() : JobsDenial::notOwner();
    auto e = mappedFrom([&] {
        JobsApi::_grpcGuard(std::make_exception_ptr(GrpcStatusError(GetParam().code, "boom")), denial);
    });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->status, GetParam().status);
    EXPECT_EQ(e->error, GetParam().error);
    EXPECT_EQ(e->message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JobsGrpcMapping,
    ::testing::Values(
        GrpcMappingCase{"InvalidArgument", GrpcStatusCode::invalidArgument, false, 400, "invalid_request",
                        "Something went wrong. Please try again."},
        GrpcMappingCase{"NotFound", GrpcStatusCode::notFound, false, 404, "job_not_found",
                        "This listing is no longer available."},
        GrpcMappingCase{"DeniedOwner", GrpcStatusCode::permissionDenied, false, 403, "not_owner",
                        "Only the person who posted this listing, or an admin of its space, can change it."},
        GrpcMappingCase{"DeniedStaff", GrpcStatusCode::permissionDenied, true, 403, "admin_required",
                        "Only Quorvane staff can remove a listing. To take down your own, close it."},
        GrpcMappingCase{"FailedPrecondition", GrpcStatusCode::failedPrecondition, false, 409, "listing_removed",
                        "This listing was removed by Quorvane and cannot be changed."},
        GrpcMappingCase{"Unavailable", GrpcStatusCode::unavailable, false, 0, std::nullopt,
                        "Couldn't reach Quorvane. Check your connection."},
        GrpcMappingCase{"Internal", GrpcStatusCode::internal, false, 500, "jobs_failed",
                        "Something went wrong. Please try again."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JobsGrpcMapping, OtherFailuresPassThrough) {
    EXPECT_THROW(JobsApi::_grpcGuard(std::make_exception_ptr(JobsApiException(503, {}, "off")), JobsDenial::notOwner()),
                 JobsApiException);
    EXPECT_THROW(JobsApi::_grpcGuard(std::make_exception_ptr(std::logic_error("in-band")), JobsDenial::notOwner()),
                 std::logic_error);
    EXPECT_STREQ(JobsApiException(404, std::string("job_not_found"), "gone").what(),
                 "JobsApiException(404, job_not_found)");
}

// ---- loopback servers -------------------------------------------------------

Json restListingJson(const std::string& id) { return Json{{"id", id}, {"status", "open"}, {"title", "REST " + id}}; }

class FakeJobBoard final : public v1::JobBoardService::Service {
public:
    grpc::Status ListJobListings(grpc::ServerContext*, const v1::ListJobListingsRequest* request,
                                 v1::ListJobListingsResponse* response) override {
        std::lock_guard lock(mutex);
        lists.push_back(*request);
        if (failWith) return grpc::Status(static_cast<grpc::StatusCode>(*failWith), "no");
        const int start = request->page_token().empty() ? 0 : std::stoi(request->page_token().substr(4));
        for (int i = start; i < std::min(start + 20, total); ++i) {
            auto* l = response->add_listings();
            l->set_id("g-" + std::to_string(i));
            l->set_status("open");
        }
        response->set_total(total);
        if (start + 20 < total) response->set_next_page_token("tok-" + std::to_string(start + 20));
        return grpc::Status::OK;
    }
    grpc::Status GetJobListing(grpc::ServerContext*, const v1::GetJobListingRequest* request,
                               v1::GetJobListingResponse* response) override {
        std::lock_guard lock(mutex);
        ids.push_back(request->listing_id());
        response->set_error(inBand);
        response->mutable_listing()->set_id(request->listing_id());
        return grpc::Status::OK;
    }
    grpc::Status CloseJobListing(grpc::ServerContext*, const v1::CloseJobListingRequest*,
                                 v1::CloseJobListingResponse* response) override {
        response->set_error("permission_denied: not yours");
        return grpc::Status::OK;
    }
    grpc::Status RemoveJobListing(grpc::ServerContext*, const v1::RemoveJobListingRequest*,
                                  v1::RemoveJobListingResponse* response) override {
        response->set_error("permission_denied: staff only");
        return grpc::Status::OK;
    }

    std::mutex mutex;
    std::vector<v1::ListJobListingsRequest> lists;
    std::vector<std::string> ids;
    std::optional<int> failWith;
    std::string inBand;
    int total = 45;
};

struct JobsRecorder : GrpcCallObserver {
    std::vector<GrpcCallEvent> events;
    void record(const GrpcCallEvent& e) override { events.push_back(e); }
};

class JobsApiLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = http.server();
        s.Get("/jobs", [this](const httplib::Request& req, httplib::Response& res) {
            if (unavailable) return reply(res, Json{{"error", "jobs_unavailable"}, {"message", "Job listings are not available yet"}}, 503);
            const int offset = std::stoi(req.get_param_value("offset").empty() ? "0" : req.get_param_value("offset"));
            Json data = Json::array();
            for (int i = offset; i < std::min(offset + 20, 45); ++i) data.push_back(restListingJson("r-" + std::to_string(i)));
            // An entry that cannot be read, and one that is no object.
            data.push_back(Json{{"id", 17}});
            data.push_back("stray");
            Json body{{"data", data}, {"total", 45}, {"radiusApplied", false}};
            if (offset + 20 < 45) body["nextOffset"] = offset + 20;
            reply(res, body);
        });
        s.Post("/jobs", [](const httplib::Request&, httplib::Response& res) {
            // Answered bare, without "data".
            reply(res, restListingJson("new-1"), 201);
        });
        s.Get(R"(/jobs/(.+)/interests)", [](const httplib::Request&, httplib::Response& res) {
            // Between two good entries, one another client wrote with a
            // numeric name, one without an id, and one that is no object.
            reply(res, Json{{"data", Json::array({Json{{"userId", "u-1"}, {"firstName", "Sam"}},
                                                  Json{{"userId", "u-2"}, {"firstName", 7}},
                                                  Json{{"firstName", "Nobody"}}, "stray",
                                                  Json{{"userId", "u-3"}, {"lastName", "Natarajan"}}})}});
        });
        s.Get(R"(/jobs/(.+))", [](const httplib::Request& req, httplib::Response& res) {
            reply(res, Json{{"data", restListingJson(req.matches[1])}});
        });
        s.Post(R"(/jobs/(.+)/close)", [](const httplib::Request& req, httplib::Response& res) {
            reply(res, Json{{"data", restListingJson(req.matches[1])}});
        });
        s.Delete(R"(/jobs/(.+))", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
        http.start();

        ApiConfig config;
        config.apiBaseUrl = http.url();
        session.bearer = "tok";
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
        api->client()->interceptors().insert(
            api->client()->interceptors().begin(),
            std::make_shared<platform::InterceptorsWrapper>([this](platform::RequestOptions o) {
                std::string line = o.method + " " + o.path;
                for (const auto& [key, values] : o.queryParameters)
                    for (const auto& v : values) line += " " + key + "=" + v;
                sent.push_back(line);
                return platform::makeReadyFuture(platform::RequestStep::next(std::move(o)));
            }));
        channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(grpcServer.port()),
                                      grpc::InsecureChannelCredentials());
    }

    static void reply(httplib::Response& res, const Json& body, int status = 200) {
        res.status = status;
        res.set_content(body.dump(), "application/json");
    }

    ChannelJobBoardGrpc realGrpc() {
        JobBoardServiceClient client(channel, CallOptions{std::chrono::seconds(10), {}});
        return ChannelJobBoardGrpc([client] { return std::make_shared<JobBoardServiceClient>(client); });
    }
    std::shared_ptr<JobsApi> jobsApi(std::optional<GrpcMode> mode, std::optional<ChannelJobBoardGrpc> grpc = {}) {
        std::shared_ptr<RestFallback> fallback;
        if (mode)
            fallback = std::make_shared<RestFallback>([m = *mode](GrpcArea) { return m; }, recorder, [] { return true; });
        return std::make_shared<JobsApi>(api, fallback, grpc ? *grpc : realGrpc());
    }

    template <class T>
    bool settle(const platform::Future<T>& f) {
        return testing_jobs::settle(loop, f);
    }
    template <class T>
    T value(platform::Future<T> f) {
        return testing_jobs::value(loop, std::move(f));
    }
    template <class T>
    std::optional<JobsApiException> failure(platform::Future<T> f) {
        return testing_jobs::failure(loop, std::move(f));
    }
    int restLists() {
        int n = 0;
        for (const auto& line : sent) n += line.rfind("GET /jobs ", 0) == 0 || line == "GET /jobs" ? 1 : 0;
        return n;
    }
    std::size_t grpcLists() {
        std::lock_guard lock(board.mutex);
        return board.lists.size();
    }

    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    testing_http::LoopbackServer http;
    FakeJobBoard board;
    testing::LoopbackServer grpcServer{{&board}};
    std::shared_ptr<grpc::Channel> channel;
    std::shared_ptr<VexoInstance> api;
    std::shared_ptr<JobsRecorder> recorder = std::make_shared<JobsRecorder>();
    std::vector<std::string> sent;
    bool unavailable = false;
};

TEST_F(JobsApiLoopbackTest, WithoutAFallbackAListPagesOverRestByOffset) {
    const JobsPage page = value(jobsApi(std::nullopt)->listJobs(filtersOf(JobRole::hygienist, {}, {}, {}, false, 50, {}), 40));
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "GET /jobs role=hygienist offset=40");
    EXPECT_EQ(page.total, 45);
    EXPECT_FALSE(page.nextOffset.has_value());
    EXPECT_EQ(page.radiusApplied, std::optional<bool>(false));
}

TEST_F(JobsApiLoopbackTest, AListingThatCannotBeReadIsSkippedAndTheRestShows) {
    const JobsPage page = value(jobsApi(GrpcMode::off)->listJobs(JobFilters{}));
    ASSERT_EQ(page.data.size(), 20u);
    EXPECT_EQ(page.data.front().id, "r-0");
    EXPECT_EQ(page.nextOffset, 20);
}

TEST_F(JobsApiLoopbackTest, AnApplicantThatCannotBeReadIsSkippedAndTheRestShow) {
    const std::vector<JobApplicant> people = value(jobsApi(std::nullopt)->listInterests("j-1"));
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(people[0].displayName(), "Sam");
    EXPECT_EQ(people[1].userId, "u-3");
    EXPECT_EQ(sent.back(), "GET /jobs/j-1/interests");
}

TEST_F(JobsApiLoopbackTest, ABareAnswerToACreateReadsAsTheSavedListing) {
    const JobListing created = value(jobsApi(std::nullopt)->createJob(Json{{"title", "x"}}));
    EXPECT_EQ(created.id, "new-1");
    EXPECT_EQ(created.headline(), "REST new-1");
}

TEST_F(JobsApiLoopbackTest, AnIdTravelsAsOnePercentEncodedSegment) {
    const JobListing got = value(jobsApi(std::nullopt)->getJob("a/b?c=1"));
    EXPECT_EQ(sent.back(), "GET /jobs/a%2Fb%3Fc%3D1");
    EXPECT_EQ(got.id, "a/b?c=1");
}

TEST_F(JobsApiLoopbackTest, ACachedTokenPagesOverGrpcAndAChangedFilterPagesOverRest) {
    auto jobs = jobsApi(GrpcMode::on);
    const JobFilters hygienists = filtersOf(JobRole::hygienist, {}, {}, {}, true, 25, {});
    const JobsPage first = value(jobs->listJobs(hygienists));
    EXPECT_EQ(first.data.size(), 20u);
    EXPECT_EQ(first.nextOffset, 20);
    EXPECT_EQ(jobs->pageTokens().at("near=me&radiusMiles=25&role=hygienist@20"), "tok-20");
    const JobsPage second = value(jobs->listJobs(hygienists, 20));
    ASSERT_EQ(grpcLists(), 2u);
    {
        std::lock_guard lock(board.mutex);
        EXPECT_EQ(board.lists[0].page_token(), "");
        EXPECT_EQ(board.lists[0].radius_miles(), 25);
        EXPECT_TRUE(board.lists[0].near_me());
        EXPECT_EQ(board.lists[0].role(), "hygienist");
        EXPECT_FALSE(board.lists[0].has_page_size());
        EXPECT_EQ(board.lists[1].page_token(), "tok-20");
    }
    EXPECT_EQ(second.data.front().id, "g-20");
    EXPECT_EQ(second.nextOffset, 40);
    EXPECT_EQ(restLists(), 0);

    const JobsPage changed = value(jobs->listJobs(hygienists.copyWith({}, {}, [] { return std::optional<std::string>("TX"); }), 20));
    EXPECT_EQ(grpcLists(), 2u);
    EXPECT_EQ(restLists(), 1);
    EXPECT_EQ(changed.data.front().id, "r-20");
    const JobsPage last = value(jobs->listJobs(hygienists, 40));
    EXPECT_FALSE(last.nextOffset.has_value());
}

TEST_F(JobsApiLoopbackTest, MyListingsAskForFiftyMineOverEitherTransport) {
    value(jobsApi(std::nullopt)->myJobs());
    EXPECT_EQ(sent.back(), "GET /jobs mine=true limit=50");
    auto jobs = jobsApi(GrpcMode::on);
    const JobsPage mine = value(jobs->myJobs());
    std::lock_guard lock(board.mutex);
    ASSERT_EQ(board.lists.size(), 1u);
    EXPECT_TRUE(board.lists[0].mine());
    EXPECT_EQ(board.lists[0].page_size(), 50);
    EXPECT_EQ(mine.nextOffset, 20);
    EXPECT_EQ(jobs->pageTokens().count("mine=true@20"), 1u);
}

class JobsApiFallbackCode : public JobsApiLoopbackTest, public ::testing::WithParamInterface<int> {};

TEST_P(JobsApiFallbackCode, IsAnsweredOverRest) {
    board.failWith = GetParam();
    const JobsPage page = value(jobsApi(GrpcMode::on)->listJobs(JobFilters{}));
    EXPECT_EQ(grpcLists(), 1u);
    EXPECT_EQ(restLists(), 1);
    EXPECT_EQ(page.data.front().id, "r-0");
}

INSTANTIATE_TEST_SUITE_P(Codes, JobsApiFallbackCode, ::testing::Values(12, 14, 16));

TEST_F(JobsApiLoopbackTest, WithTheChannelClosedEveryGrpcCallIsServedByRest) {
    auto jobs = jobsApi(GrpcMode::on, ChannelJobBoardGrpc([] { return std::shared_ptr<JobBoardServiceClient>(); }));
    EXPECT_EQ(value(jobs->listJobs(JobFilters{})).data.front().id, "r-0");
    EXPECT_EQ(value(jobs->myJobs()).total, 45);
    EXPECT_EQ(value(jobs->getJob("j-1")).id, "j-1");
    EXPECT_EQ(value(jobs->closeJob("j-1")).id, "j-1");
    EXPECT_TRUE(settle(jobs->removeJob("j-1")));
    EXPECT_EQ(grpcLists(), 0u);
}

TEST_F(JobsApiLoopbackTest, GrpcDenialsAndInBandErrorsBecomeTheBoardsFailure) {
    auto jobs = jobsApi(GrpcMode::on);
    auto removed = failure(jobs->removeJob("j-1"));
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->status, 403);
    EXPECT_EQ(removed->error, "admin_required");
    auto closed = failure(jobs->closeJob("j-1"));
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->error, "not_owner");
    board.inBand = "not_found: no such listing";
    auto missing = failure(jobs->getJob("j-1"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->message, "This listing is no longer available.");
}

TEST_F(JobsApiLoopbackTest, ShadowAnswersTheRestPageAndComparesInTheBackground) {
    auto jobs = jobsApi(GrpcMode::shadow);
    const JobsPage page = value(jobs->listJobs(JobFilters{}));
    EXPECT_EQ(page.data.front().id, "r-0");
    for (int i = 0; i < 200 && grpcLists() == 0; ++i) {
        loop.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    loop.runUntil([&] { return !recorder->events.empty(); }, std::chrono::seconds(5));
    EXPECT_EQ(grpcLists(), 1u);
    ASSERT_FALSE(recorder->events.empty());
    // The ids differ between the two fakes: a mismatch, and the REST answer stands.
    EXPECT_EQ(recorder->events.back().outcome, GrpcCallOutcome::shadowMismatch);
}

TEST_F(JobsApiLoopbackTest, TheSwitchedOffBoardKeepsItsStatus) {
    unavailable = true;
    auto off = failure(jobsApi(GrpcMode::off)->listJobs(JobFilters{}));
    ASSERT_TRUE(off);
    EXPECT_EQ(off->status, 503);
    EXPECT_EQ(off->message, "Job listings are not available yet");
}

}  // namespace
}  // namespace quorvane
