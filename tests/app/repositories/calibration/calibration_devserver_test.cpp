// The calibration client against the local backend itself, on both roads:
// every read served there answers the same over gRPC as over REST, writes
// keep the backend's rules, a round is made with and without a due time,
// an unserved method turns to REST, and a test's fault is replayed or not
// by the call's kind.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "app/api/cbde_api.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/repositories/calibration/calibration_api.h"
#include "app/repositories/calibration/calibration_grpc.h"
#include "app/services/grpc/contract/cbde_service_client.h"
#include "app/services/grpc/contract/grpc_channel_factory.h"
#include "app/services/grpc/dispatch/grpc_call_event.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "devserver/areas/calibration/calibration_api.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/dev_server.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/api/fake_session.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kPassword = "test-demo-password";

class RecordingObserver final : public GrpcCallObserver {
public:
    void record(const GrpcCallEvent& event) override {
        std::lock_guard lock(mutex);
        events.push_back(event);
    }
    std::optional<GrpcCallEvent> of(const std::string& operation) {
        std::lock_guard lock(mutex);
        for (const auto& e : events)
            if (e.operation == operation) return e;
        return std::nullopt;
    }
    std::mutex mutex;
    std::vector<GrpcCallEvent> events;
};

std::string roundId(const char* name) { return devserver::demoId("calibration-round", name); }
std::string slotId(const char* round, int n) {
    return devserver::demoId("calibration-slot", std::string(round) + "-" + std::to_string(n));
}

class CalibrationDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::DevServerOptions options;
        options.port = 0;
        options.grpcPort = 0;
        options.demoEmail = "demo@quorvane.test";
        options.demoPassword = kPassword;
        options.signingKey = "a signing key for tests, 32+ bytes long";
        options.passwordHashIterations = 1000;
        options.settings["grpc-areas"] = "cbde";
        options.extraAreas = {devserver::areaMaker<devserver::CalibrationFaultsArea>()};
        server = std::make_unique<devserver::DevServer>(options);
        server->start();
        ApiConfig config;
        config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(server->port());
        PollEtagInterceptor::instance()->clear();
        sso = VexoInstance::create(session.hooks(), config.ssoBaseUrl(), config);
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
        GrpcChannelSettings settings;
        settings.origin = "https://127.0.0.1:" + std::to_string(server->grpcPort());
        settings.extraRootCertificatesPem = server->grpcRootCertificatePem();
        channel = createGrpcChannel(settings).channel;
        ASSERT_TRUE(channel);
        signInAs("demo@quorvane.test");
    }

    void signInAs(const std::string& email) {
        auto f = sso->client()->post("/public/auth/v2", platform::RequestData::json(Json{{"email", email}, {"password", kPassword}}));
        ASSERT_TRUE(settle(f));
        session.bearer = f.get().data.json()->value("access_token", "");
    }

    CalibrationApi client(GrpcMode mode) {
        auto fallback = std::make_shared<RestFallback>([mode](GrpcArea) { return mode; }, observer, [] { return true; });
        auto ch = channel;
        const std::string bearer = session.bearer.value_or("");
        ChannelCalibrationGrpc::ClientGetter getter = [ch, bearer] {
            return std::make_shared<CbdeServiceClient>(
                ch, CallOptions{std::chrono::seconds(10), {{"authorization", "Bearer " + bearer}}});
        };
        return CalibrationApi(api, fallback, std::make_shared<ChannelCalibrationGrpc>(std::move(getter)));
    }

    template <class T>
    bool settle(const platform::Future<T>& f) {
        for (int i = 0; i < 4000 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            if (!f.isReady()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        loop.runUntilIdle();
        return f.isReady();
    }
    // Waits for the background comparison of a shadow read.
    std::optional<GrpcCallEvent> eventOf(const std::string& operation) {
        for (int i = 0; i < 4000; ++i) {
            if (auto e = observer->of(operation)) return e;
            loop.runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return std::nullopt;
    }
    template <class T>
    CbdeApiException failureOf(const platform::Future<T>& f) {
        EXPECT_TRUE(f.hasError());
        try {
            f.get();
        } catch (const CbdeApiException& e) {
            return e;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not a CbdeApiException: " << e.what();
        }
        return CbdeApiException(-1, "none");
    }
    void fault(int status) {
        platform::Options o;
        o.validateStatus = [](int) { return true; };
        auto f = api->client()->request("POST", "/test/calibration", platform::RequestData::json(Json{{"grpcStatus", status}}), {}, o);
        ASSERT_TRUE(settle(f));
        ASSERT_EQ(f.get().statusCode, 200);
    }
    NewCalibrationRound newRound(std::optional<platform::DateTime> due) {
        NewCalibrationRound r;
        r.schoolId = umich;
        r.name = "Crown check";
        r.templateId = devserver::demoId("rubric", "faculty-crown");
        for (const char* s : {"student-crown-sam", "student-crown-aisha", "student-crown-ben"})
            r.submissionIds.push_back(devserver::demoId("submission", s));
        r.participantIds = {devserver::demoMemberId("helen-brooks"), devserver::demoMemberId("dana-reyes")};
        r.dueAt = due;
        return r;
    }

    platform::TestEventLoop loop;
    std::unique_ptr<devserver::DevServer> server;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> sso, api;
    std::shared_ptr<grpc::Channel> channel;
    std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
    const std::string umich = devserver::demoSpaceId("umich-dentistry");
};

TEST_F(CalibrationDevserverTest, EveryServedReadAnswersTheSameOnBothRoads) {
    const CalibrationApi shadow = client(GrpcMode::shadow);
    auto access = shadow.access(umich);
    auto mine = shadow.myRounds();
    auto school = shadow.schoolRounds(umich);
    auto candidates = shadow.candidates(umich);
    auto round = shadow.round(roundId("helen-open"));
    auto report = shadow.report(roundId("helen-closed"));
    auto anchors = shadow.anchors(roundId("helen-closed"));
    auto exemplars = shadow.exemplars(umich);
    ASSERT_TRUE(settle(access) && settle(mine) && settle(school) && settle(candidates) && settle(round) &&
                settle(report) && settle(anchors) && settle(exemplars));
    EXPECT_TRUE(access.get().available && access.get().isAdmin);
    ASSERT_EQ(mine.get().size(), 5u);
    EXPECT_EQ(mine.get()[2].myGraded, 1);
    EXPECT_EQ(school.get().rounds.size(), 5u);
    EXPECT_EQ(school.get().trend.size(), 3u);
    EXPECT_FALSE(candidates.get().cases.empty());
    EXPECT_EQ(round.get().cases.size(), 3u);
    EXPECT_FALSE(report.get().items.empty());
    EXPECT_EQ(anchors.get().size(), 2u);
    ASSERT_EQ(exemplars.get().size(), 1u);
    for (const char* operation : {"calibration_access", "calibration_my_rounds", "calibration_school_rounds",
                                  "calibration_candidates", "calibration_round", "calibration_report",
                                  "calibration_anchors", "calibration_exemplars"}) {
        auto event = eventOf(operation);
        ASSERT_TRUE(event) << operation;
        EXPECT_EQ(event->outcome, GrpcCallOutcome::shadowMatch) << event->toString();
    }
}

TEST_F(CalibrationDevserverTest, ReadsOverGrpcHoldWhatRestHolds) {
    auto viaGrpc = client(GrpcMode::on).round(roundId("helen-open"));
    auto viaRest = client(GrpcMode::off).round(roundId("helen-open"));
    ASSERT_TRUE(settle(viaGrpc) && settle(viaRest));
    const CalibrationRoundDetail& g = viaGrpc.get();
    const CalibrationRoundDetail& r = viaRest.get();
    EXPECT_EQ(g.round.name, r.round.name);
    EXPECT_EQ(g.round.dueAt, r.round.dueAt);
    EXPECT_EQ(g.round.schoolName, r.round.schoolName);
    EXPECT_EQ(g.gradedCount(), 1);
    EXPECT_EQ(r.gradedCount(), 1);
    EXPECT_EQ(g.schemaJson, r.schemaJson);
    EXPECT_EQ(g.myGrades[0].responseJson, r.myGrades[0].responseJson);
    EXPECT_EQ(g.cases[0].title, r.cases[0].title);
    EXPECT_EQ(g.participantCount, 2);
    auto photos = client(GrpcMode::on).casePhotos(roundId("helen-open"), slotId("helen-open", 2));
    ASSERT_TRUE(settle(photos));
    EXPECT_EQ(photos.get().photos.size(), 2u);
    EXPECT_TRUE(photos.get().withheld);
    EXPECT_EQ(photos.get().withheldCount, 1);
    EXPECT_EQ(observer->of("calibration_photos")->outcome, GrpcCallOutcome::grpc);
}

TEST_F(CalibrationDevserverTest, ARoundIsMadeWithAndWithoutADueTimeOnEitherRoad) {
    signInAs("helen.brooks@quorvane.test");
    const auto due = platform::DateTime::utc(2027, 5, 1, 9, 30);
    for (GrpcMode mode : {GrpcMode::off, GrpcMode::on}) {
        SCOPED_TRACE(mode == GrpcMode::on ? "gRPC" : "REST");
        const CalibrationApi calibration = client(mode);
        auto without = calibration.createRound(newRound(std::nullopt));
        auto with = calibration.createRound(newRound(due));
        ASSERT_TRUE(settle(without) && settle(with));
        ASSERT_FALSE(without.hasError());
        ASSERT_FALSE(with.hasError());
        auto plain = calibration.round(without.get());
        auto dated = calibration.round(with.get());
        ASSERT_TRUE(settle(plain) && settle(dated));
        EXPECT_FALSE(plain.get().round.dueAt.has_value());
        ASSERT_TRUE(dated.get().round.dueAt.has_value());
        EXPECT_EQ(calibrationTimeText(*dated.get().round.dueAt), "2027-05-01T09:30:00.000Z");
        EXPECT_EQ(dated.get().role, "admin");
    }
    EXPECT_EQ(observer->of("calibration_create_round")->outcome, GrpcCallOutcome::rest);
    // A case that is not a submitted one is refused with its reason on both roads.
    for (GrpcMode mode : {GrpcMode::off, GrpcMode::on}) {
        NewCalibrationRound bad = newRound(std::nullopt);
        bad.submissionIds.back() = devserver::demoId("submission", "student-composite-chloe");
        auto refused = client(mode).createRound(bad);
        ASSERT_TRUE(settle(refused));
        const CbdeApiException e = failureOf(refused);
        EXPECT_EQ(e.status, 400);
        EXPECT_EQ(e.code, std::optional<std::string>("unknown_case"));
        EXPECT_EQ(e.error, "Some cases are not submitted cases of this school's courses.");
    }
}

TEST_F(CalibrationDevserverTest, WritesKeepTheBackendsRulesOverGrpc) {
    const CalibrationApi calibration = client(GrpcMode::on);
    auto early = calibration.submit(roundId("helen-open"));
    ASSERT_TRUE(settle(early));
    CbdeApiException e = failureOf(early);
    EXPECT_EQ(e.status, 400);
    EXPECT_EQ(e.code, std::optional<std::string>("incomplete"));
    for (int slot : {2, 3}) {
        auto saved = calibration.saveGrade(roundId("helen-open"), slotId("helen-open", slot), Json{{"preparation", 3}});
        ASSERT_TRUE(settle(saved));
        ASSERT_FALSE(saved.hasError());
    }
    auto submitted = calibration.submit(roundId("helen-open"));
    ASSERT_TRUE(settle(submitted));
    ASSERT_FALSE(submitted.hasError());
    auto again = calibration.saveGrade(roundId("helen-open"), slotId("helen-open", 1), Json::object());
    ASSERT_TRUE(settle(again));
    e = failureOf(again);
    EXPECT_EQ(e.status, 409);
    EXPECT_EQ(e.error, "You already submitted this round.");
    // Closing is the round's admin's.
    auto close = calibration.close(roundId("helen-open"));
    ASSERT_TRUE(settle(close));
    EXPECT_EQ(failureOf(close).status, 403);
    auto mine = calibration.myRounds();
    ASSERT_TRUE(settle(mine));
    EXPECT_TRUE(mine.get()[2].mySubmittedAt.has_value());
    EXPECT_FALSE(mine.get()[2].needsMyAction());
    // A round that is not the member's is not found.
    signInAs("sam.okafor@quorvane.test");
    auto hidden = client(GrpcMode::on).round(roundId("helen-open"));
    ASSERT_TRUE(settle(hidden));
    EXPECT_EQ(failureOf(hidden).status, 404);
}

TEST_F(CalibrationDevserverTest, TheReportIsServedOverGrpcAndAFaultIsReplayedByKind) {
    signInAs("helen.brooks@quorvane.test");
    auto report = client(GrpcMode::on).report(roundId("helen-closed"));
    ASSERT_TRUE(settle(report));
    ASSERT_FALSE(report.hasError());
    EXPECT_TRUE(report.get().isAdminView);
    EXPECT_EQ(report.get().trend.size(), 3u);
    ASSERT_TRUE(observer->of("calibration_report"));
    EXPECT_EQ(observer->of("calibration_report")->outcome, GrpcCallOutcome::grpc);
    // An admin who still grades her open round is held to submit first.
    auto held = client(GrpcMode::on).report(roundId("helen-open"));
    ASSERT_TRUE(settle(held));
    EXPECT_EQ(failureOf(held).status, 403);
    signInAs("demo@quorvane.test");

    // A read's internal failure is answered from REST.
    fault(13);
    auto read = client(GrpcMode::on).round(roundId("helen-open"));
    ASSERT_TRUE(settle(read));
    ASSERT_FALSE(read.hasError());
    EXPECT_EQ(read.get().cases.size(), 3u);
    // A write's is not: the round stays open.
    signInAs("helen.brooks@quorvane.test");
    fault(13);
    auto close = client(GrpcMode::on).close(roundId("helen-open"));
    ASSERT_TRUE(settle(close));
    const CbdeApiException e = failureOf(close);
    EXPECT_EQ(e.status, 500);
    EXPECT_EQ(e.error, "Request failed");
    auto still = client(GrpcMode::on).round(roundId("helen-open"));
    ASSERT_TRUE(settle(still));
    EXPECT_FALSE(still.get().round.isClosed());
    fault(14);
    auto unreachable = client(GrpcMode::on).close(roundId("helen-open"));
    ASSERT_TRUE(settle(unreachable));
    EXPECT_EQ(failureOf(unreachable).status, 0);
}

}  // namespace
}  // namespace quorvane
