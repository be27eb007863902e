// The connected-apps repository against a loopback REST server and scripted
// gRPC calls: what each list answer means, the shadow comparison, the
// protocol records, and which revoke answers count as done. Nothing fails
// to the caller; failures are reported under the repository's name.
#include "tests/app/repositories/postable/postable_fixture.h"

#include "app/repositories/connected_apps/connected_apps_repository.h"
#include "app/services/grpc/contract/error_info.h"
#include "app/services/grpc/dispatch/canonical_error.h"
#include "app/services/grpc/dispatch/grpc_call_event.h"
#include "app/services/grpc/dispatch/rest_fallback.h"

namespace connected_apps_repository_test {
namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;
using postable_test::settled;
namespace v1 = ::vorn::v1;

class RecordingObserver final : public GrpcCallObserver {
public:
    void record(const GrpcCallEvent& event) override { events.push_back(event); }
    std::vector<GrpcCallEvent> events;
};

class ConnectedAppsRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto handler = [this](const char* method) {
            return [this, method](const httplib::Request& req, httplib::Response& res) {
                repository_test::answer(res, script.next(std::string(method) + " " + req.path, {500, Json::object()}));
            };
        };
        api.server().Get(".*", handler("GET"));
        api.server().Delete(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(deleteMutex);
            deleteTargets.push_back(req.target);
            repository_test::answer(res, {deleteStatus, Json::object()});
        });
        api.start();
        client = postable_test::clientOf(session, api.url());
    }
    void TearDown() override { api.stop(); }

    std::shared_ptr<ConnectedAppsRepositoryImpl> repository(std::optional<GrpcMode> mode) {
        if (!mode) return std::make_shared<ConnectedAppsRepositoryImpl>(client);
        auto dispatch = std::make_shared<RestFallback>([m = *mode](GrpcArea) { return m; }, observer,
                                                       [] { return true; });
        ConnectedAppsRepositoryImpl::ListCall list = [this](const v1::ListConnectedAppsRequest&) {
            ++listCalls;
            if (listFailure) return platform::Future<v1::ListConnectedAppsResponse>::failed(listFailure);
            return platform::makeReadyFuture(listAnswer);
        };
        ConnectedAppsRepositoryImpl::RevokeCall revoke = [this](const v1::RevokeConnectedAppRequest& request) {
            revokedIds.push_back(request.client_id());
            if (revokeFailure) return platform::Future<v1::RevokeConnectedAppResponse>::failed(revokeFailure);
            return platform::makeReadyFuture(revokeAnswer);
        };
        return std::make_shared<ConnectedAppsRepositoryImpl>(client, dispatch, list, revoke);
    }
    std::vector<std::string> ids(const ConnectedAppsResult& r) {
        std::vector<std::string> out;
        for (const auto& app : r.apps) out.push_back(app.clientId);
        return out;
    }
    static v1::ConnectedApp protoApp(const std::string& id, const std::string& name = "") {
        v1::ConnectedApp app;
        app.set_client_id(id);
        app.set_name(name);
        return app;
    }

    platform::TestEventLoop loop;
    postable_test::RecordedReports reports;
    testing_http::LoopbackServer api;
    repository_test::Script script;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> client;
    std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();

    int listCalls = 0;
    v1::ListConnectedAppsResponse listAnswer;
    std::exception_ptr listFailure;
    std::vector<std::string> revokedIds;
    v1::RevokeConnectedAppResponse revokeAnswer;
    std::exception_ptr revokeFailure;
    std::mutex deleteMutex;
    std::vector<std::string> deleteTargets;
    int deleteStatus = 500;
};

const char* const kList = "GET /users/me/connected-apps";

TEST_F(ConnectedAppsRepositoryTest, ReadsEachRestListAnswer) {
    struct Case {
        const char* name;
        int status;
        Json body;
        ConnectedAppsStatus expected;
        std::vector<std::string> ids;
        std::vector<std::string> names;
    };
    const Json mixed = {{"connected_apps",
                         Json::array({"not an object", Json{{"name", "No id"}},
                                      Json{{"client_id", "c1"}, {"name", ""}, {"scopes", {"a", "", "b"}}},
                                      Json{{"client_id", "c2"}, {"name", "Case Helper"}}})}};
    const std::vector<Case> cases{
        {"non-objects and records without an id are skipped", 200, mixed, ConnectedAppsStatus::loaded, {"c1", "c2"},
         {"c1", "Case Helper"}},
        {"no list key", 200, Json::object(), ConnectedAppsStatus::loaded, {}, {}},
        {"a list key that is no list", 200, {{"connected_apps", "x"}}, ConnectedAppsStatus::loaded, {}, {}},
        {"not under data", 200, {{"data", {{"connected_apps", Json::array({{{"client_id", "c9"}}})}}}},
         ConnectedAppsStatus::loaded, {}, {}},
        {"no route", 404, Json::object(), ConnectedAppsStatus::unavailable, {}, {}},
        {"refused", 403, {{"error", "forbidden"}}, ConnectedAppsStatus::failed, {}, {}},
        {"a body that is no object", 200, Json::array(), ConnectedAppsStatus::failed, {}, {}},
        {"a server failure", 500, Json::object(), ConnectedAppsStatus::failed, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script.pushEvery(kList, c.status, c.body);
        ConnectedAppsResult result = settled(loop, repository(std::nullopt)->listConnectedApps());
        script.clear(kList);
        EXPECT_EQ(result.status, c.expected);
        EXPECT_EQ(ids(result), c.ids);
        std::vector<std::string> names;
        for (const auto& app : result.apps) names.push_back(app.name);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(result.hasAnythingToShow(), !c.ids.empty());
    }
    script.push(kList, 200, mixed);
    ConnectedAppsResult result = settled(loop, repository(std::nullopt)->listConnectedApps());
    ASSERT_EQ(result.apps.size(), 2u);
    EXPECT_EQ(result.apps[0].scopes, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(result.apps[0].connectedAt.millisecondsSinceEpoch(), 0) << "the epoch placeholder";
}

TEST_F(ConnectedAppsRepositoryTest, OnlyAServerFailureIsReported) {
    script.push(kList, 404);
    EXPECT_EQ(settled(loop, repository(std::nullopt)->listConnectedApps()).status, ConnectedAppsStatus::unavailable);
    EXPECT_TRUE(reports.all().empty());
    script.pushEvery(kList, 503);
    EXPECT_EQ(settled(loop, repository(std::nullopt)->listConnectedApps()).status, ConnectedAppsStatus::failed);
    const auto all = reports.all();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].name, "ConnectedAppsRepositoryImpl");
    EXPECT_EQ(all[0].function, "listConnectedApps()");
}

TEST_F(ConnectedAppsRepositoryTest, ComparesStatusCountAndClientIdsInOrder) {
    auto result = [](ConnectedAppsStatus status, std::vector<std::pair<std::string, std::string>> apps) {
        ConnectedAppsResult r{status, {}};
        for (auto& [id, name] : apps) r.apps.push_back(ConnectedApp{id, name, {}, {}, {}});
        return r;
    };
    using S = ConnectedAppsStatus;
    struct Case {
        const char* name;
        ConnectedAppsResult rest, grpc;
        bool same;
    };
    const std::vector<Case> cases{
        {"names differ", result(S::loaded, {{"a", "A"}, {"b", "B"}}), result(S::loaded, {{"a", "x"}, {"b", "y"}}), true},
        {"another order", result(S::loaded, {{"a", ""}, {"b", ""}}), result(S::loaded, {{"b", ""}, {"a", ""}}), false},
        {"another count", result(S::loaded, {{"a", ""}}), result(S::loaded, {{"a", ""}, {"b", ""}}), false},
        {"another status", result(S::loaded, {}), result(S::unavailable, {}), false},
        {"ids that join alike", result(S::loaded, {{"a,b", ""}, {"c", ""}}), result(S::loaded, {{"a", ""}, {"b,c", ""}}),
         true},
    };
    for (const auto& c : cases) EXPECT_EQ(sameConnectedApps(c.rest, c.grpc), c.same) << c.name;
}

TEST_F(ConnectedAppsRepositoryTest, InShadowTheMemberSeesRestAndAnotherOrderIsAMismatch) {
    script.push(kList, 200, {{"connected_apps", Json::array({{{"client_id", "a"}}, {{"client_id", "b"}}})}});
    *listAnswer.add_apps() = protoApp("b");
    *listAnswer.add_apps() = protoApp("a");
    ConnectedAppsResult result = settled(loop, repository(GrpcMode::shadow)->listConnectedApps());
    loop.runUntilIdle();
    EXPECT_EQ(ids(result), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(listCalls, 1);
    bool mismatch = false;
    for (const auto& e : observer->events) mismatch |= e.outcome == GrpcCallOutcome::shadowMismatch;
    EXPECT_TRUE(mismatch);
}

TEST_F(ConnectedAppsRepositoryTest, OverGrpcReadsTheProtocolRecordsAndItsInBandError) {
    v1::ConnectedApp bare = protoApp("c1");
    bare.add_scopes("");
    bare.add_scopes("profile:read");
    v1::ConnectedApp dated = protoApp("c2", "Case Helper");
    dated.mutable_connected_at()->set_seconds(1'717'000'000);
    dated.mutable_last_used_at()->set_seconds(1'717'000'600);
    *listAnswer.add_apps() = bare;
    *listAnswer.add_apps() = dated;
    ConnectedAppsResult result = settled(loop, repository(GrpcMode::on)->listConnectedApps());
    ASSERT_EQ(result.status, ConnectedAppsStatus::loaded);
    ASSERT_EQ(result.apps.size(), 2u);
    EXPECT_EQ(result.apps[0].name, "c1");
    EXPECT_EQ(result.apps[0].scopes, std::vector<std::string>{"profile:read"});
    EXPECT_EQ(result.apps[0].connectedAt.millisecondsSinceEpoch(), 0) << "no time: the epoch, not now";
    EXPECT_FALSE(result.apps[0].lastUsedAt);
    EXPECT_EQ(result.apps[1].name, "Case Helper");
    EXPECT_EQ(result.apps[1].connectedAt.millisecondsSinceEpoch(), 1'717'000'000'000);
    ASSERT_TRUE(result.apps[1].lastUsedAt);
    EXPECT_EQ(result.apps[1].lastUsedAt->millisecondsSinceEpoch(), 1'717'000'600'000);

    // An in-band failure is not answered over REST.
    listAnswer.set_error("permission_denied");
    EXPECT_EQ(settled(loop, repository(GrpcMode::on)->listConnectedApps()).status, ConnectedAppsStatus::failed);
    EXPECT_TRUE(api.requests().empty());
    // An unavailable service is.
    listFailure = std::make_exception_ptr(GrpcStatusError(GrpcStatusCode::unavailable, "down"));
    script.push(kList, 200, {{"connected_apps", Json::array({{{"client_id", "r1"}}})}});
    EXPECT_EQ(ids(settled(loop, repository(GrpcMode::on)->listConnectedApps())), std::vector<std::string>{"r1"});
}

TEST_F(ConnectedAppsRepositoryTest, DisconnectCountsAnAppAlreadyGoneAsDone) {
    auto backendMiss = [](GrpcStatusCode code) {
        return GrpcStatusError(code, "gone",
                               encodeStatusDetails(code, "gone", {{"APP_NOT_FOUND", grpcErrorDomain(), {}}}));
    };
    struct Case {
        const char* name;
        std::optional<GrpcMode> mode;
        int restStatus;
        std::string inBand;
        std::exception_ptr failure;
        bool done;
    };
    const std::vector<Case> cases{
        {"REST 200", std::nullopt, 200, "", nullptr, true},
        {"REST 204", std::nullopt, 204, "", nullptr, true},
        {"REST 404", std::nullopt, 404, "", nullptr, true},
        {"REST 400", std::nullopt, 400, "", nullptr, false},
        {"REST 401", std::nullopt, 401, "", nullptr, false},
        {"REST 409", std::nullopt, 409, "", nullptr, false},
        {"REST 500", std::nullopt, 500, "", nullptr, false},
        {"gRPC revoked", GrpcMode::on, 0, "", nullptr, true},
        {"gRPC in-band not_found", GrpcMode::on, 0, "not_found", nullptr, true},
        {"gRPC in-band not_found with a detail", GrpcMode::on, 0, "not_found:app", nullptr, false},
        {"gRPC in-band refusal", GrpcMode::on, 0, "permission_denied", nullptr, false},
        {"gRPC NOT_FOUND with the backend's detail", GrpcMode::on, 0, "",
         std::make_exception_ptr(backendMiss(GrpcStatusCode::notFound)), true},
        {"gRPC bare NOT_FOUND", GrpcMode::on, 0, "",
         std::make_exception_ptr(GrpcStatusError(GrpcStatusCode::notFound, "proxy")), false},
        {"gRPC PERMISSION_DENIED with the backend's detail", GrpcMode::on, 0, "",
         std::make_exception_ptr(backendMiss(GrpcStatusCode::permissionDenied)), false},
        {"shadow writes over REST", GrpcMode::shadow, 204, "permission_denied", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        revokedIds.clear();
        revokeAnswer.set_error(c.inBand);
        revokeFailure = c.failure;
        deleteStatus = c.restStatus == 0 ? 500 : c.restStatus;
        EXPECT_EQ(settled(loop, repository(c.mode)->disconnect("a/b c")), c.done);
        EXPECT_EQ(revokedIds.size(), c.mode == GrpcMode::on ? 1u : 0u);
        if (!revokedIds.empty()) EXPECT_EQ(revokedIds[0], "a/b c");
    }
    std::lock_guard lock(deleteMutex);
    ASSERT_FALSE(deleteTargets.empty());
    EXPECT_EQ(deleteTargets.front(), "/users/me/connected-apps/a%2Fb%20c") << "one encoded path segment";
}

TEST_F(ConnectedAppsRepositoryTest, DisconnectWithoutAnIdAsksNothing) {
    for (std::optional<GrpcMode> mode : {std::optional<GrpcMode>(), std::optional<GrpcMode>(GrpcMode::on)}) {
        EXPECT_FALSE(settled(loop, repository(mode)->disconnect("")));
    }
    EXPECT_TRUE(revokedIds.empty());
    EXPECT_TRUE(api.requests().empty());
    EXPECT_TRUE(reports.all().empty());
}

TEST_F(ConnectedAppsRepositoryTest, NoGrpcClientWhileTheAreaIsOnFailsAndIsReported) {
    auto dispatch = std::make_shared<RestFallback>([](GrpcArea) { return GrpcMode::on; }, nullptr, [] { return true; });
    ConnectedAppsRepositoryImpl::ListCall list = [](const v1::ListConnectedAppsRequest&)
        -> platform::Future<v1::ListConnectedAppsResponse> { throw std::runtime_error("no gRPC channel"); };
    ConnectedAppsRepositoryImpl::RevokeCall revoke = [](const v1::RevokeConnectedAppRequest&)
        -> platform::Future<v1::RevokeConnectedAppResponse> { throw std::runtime_error("no gRPC channel"); };
    ConnectedAppsRepositoryImpl repo(client, dispatch, list, revoke);
    EXPECT_EQ(settled(loop, repo.listConnectedApps()).status, ConnectedAppsStatus::failed);
    EXPECT_FALSE(settled(loop, repo.disconnect("c1")));
    EXPECT_TRUE(api.requests().empty());
    const auto all = reports.all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].function, "disconnect()");
}

}  // namespace
}  // namespace connected_apps_repository_test
