// The follow repository against a loopback server and scripted SpaceService
// answers: which road each read takes in each mode, the checks of the gRPC
// answers, the shadow comparison, and which answers are reported.
#include "tests/app/repositories/postable/postable_fixture.h"

#include "app/repositories/follow/follow_repository.h"
#include "app/services/grpc/contract/grpc_status_error.h"
#include "app/services/grpc/dispatch/rest_fallback.h"

namespace follow_repository_test {
namespace {

using namespace postable_test;
using quorvane::FollowerTargetKind;
using quorvane::FollowGrpcCalls;
using quorvane::FollowKind;
using quorvane::FollowModel;
using quorvane::FollowRepositoryImpl;
using quorvane::GrpcArea;
using quorvane::GrpcCallOutcome;
using quorvane::GrpcMode;
namespace v1 = ::vorn::v1;
using ByTarget = std::map<std::string, std::vector<FollowModel>>;

Json followJson(const std::string& id, const std::string& following, const std::string& kind = "post") {
    return Json{{"id", id}, {"followerId", "m-" + id}, {"followingId", following}, {"followType", kind}};
}
FollowModel follow(const std::string& id, const std::string& following, FollowKind kind = FollowKind::post) {
    return FollowModel{id, "m-" + id, following, kind};
}
void addFollow(google::protobuf::RepeatedPtrField<v1::Follow>* out, const std::string& id, const std::string& following) {
    v1::Follow* f = out->Add();
    f->set_id(id);
    f->set_follower_id("m-" + id);
    f->set_following_id(following);
    f->set_follow_type("post");
}

struct Recorder : quorvane::GrpcCallObserver {
    std::vector<quorvane::GrpcCallEvent> events;
    void record(const quorvane::GrpcCallEvent& e) override { events.push_back(e); }
};

class FollowRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = api.server();
        auto route = [this](const char* name, std::pair<int, Json> fallback) {
            return [this, name, fallback](const httplib::Request&, httplib::Response& res) {
                answer(res, script.next(name, fallback));
            };
        };
        s.Get(R"(/follows/by_following_id/([^/]+))", route("followers", {200, Json::array()}));
        s.Get(R"(/follows/connect/([^/]+))", route("connect", {200, Json::array()}));
        s.Get(R"(/follows/([^/]+))", route("following", {200, Json::array()}));
        s.Post("/follows/batch/by_following_ids", route("batch", {200, Json{{"data", Json::object()}}}));
        // A 302 names a place that would look like success if it were followed.
        s.Post("/follows", [this](const httplib::Request&, httplib::Response& res) {
            answer(res, script.next("create", {200, Json{{"success", true}}}));
            if (res.status == 302) res.set_header("Location", "/elsewhere");
        });
        s.Get("/elsewhere", route("elsewhere", {200, Json{{"success", true}, {"autoAccepted", false}}}));
        s.Post("/elsewhere", route("elsewhere", {200, Json{{"success", true}, {"autoAccepted", false}}}));
        s.Post(R"(/follows/connect/([^/]+)/accept)", route("accept", {200, Json{{"connected", true}}}));
        s.Delete("/follows", route("deleteDescribed", {200, Json{{"success", true}}}));
        api.start();
        client = clientOf(session, api.url());
    }
    void TearDown() override { api.stop(); }

    std::shared_ptr<FollowRepositoryImpl> repository(std::optional<GrpcMode> mode) {
        std::shared_ptr<quorvane::RestFallback> fallback;
        if (mode) {
            fallback = std::make_shared<quorvane::RestFallback>([m = *mode](GrpcArea) { return m; }, recorder,
                                                                [] { return true; });
        }
        FollowGrpcCalls calls;
        calls.listFollowing = [this](v1::ListFollowingRequest r) {
            grpcCalls.push_back("ListFollowing:" + r.user_id());
            if (grpcError) return platform::Future<v1::ListFollowingResponse>::failed(grpcError);
            return platform::Future<v1::ListFollowingResponse>::ready(followingAnswer);
        };
        calls.listConnectRequests = [this](v1::ListConnectRequestsRequest r) {
            grpcCalls.push_back("ListConnectRequests:" + r.user_id());
            return platform::Future<v1::ListConnectRequestsResponse>::ready(connectAnswer);
        };
        calls.listFollowers = [this](v1::ListFollowersRequest r) {
            grpcCalls.push_back("ListFollowers:" + r.following_id());
            return platform::Future<v1::ListFollowersResponse>::ready(followersAnswer);
        };
        calls.batchListFollowers = [this](v1::BatchListFollowersRequest r) {
            std::string ids;
            for (const auto& id : r.following_ids()) ids += id + ",";
            grpcCalls.push_back("BatchListFollowers:" + ids);
            return platform::Future<v1::BatchListFollowersResponse>::ready(batchAnswer);
        };
        calls.deleteFollow = [this](v1::DeleteFollowRequest r) {
            grpcCalls.push_back("DeleteFollow:" + r.following_id() + ":" + r.follow_type());
            return platform::Future<v1::DeleteFollowResponse>::ready(deleteAnswer);
        };
        calls.acceptConnect = [this](v1::AcceptConnectRequest r) {
            grpcCalls.push_back("AcceptConnect:" + r.requester_id());
            return platform::Future<v1::AcceptConnectResponse>::ready(acceptAnswer);
        };
        return std::make_shared<FollowRepositoryImpl>(client, fallback, calls);
    }

    std::vector<std::string> functionsReported() {
        loop.runUntilIdle();
        std::vector<std::string> out;
        for (const auto& r : reports.all()) out.push_back(r.function);
        return out;
    }
    std::vector<GrpcCallOutcome> outcomes() {
        loop.runUntilIdle();
        std::vector<GrpcCallOutcome> out;
        for (const auto& e : recorder->events) out.push_back(e.outcome);
        return out;
    }
    template <class T>
    T value(platform::Future<T> f) {
        return settled(loop, std::move(f));
    }

    platform::TestEventLoop loop;
    RecordedReports reports;
    testing_http::LoopbackServer api;
    Script script;
    testing_api::FakeSession session;
    std::shared_ptr<quorvane::VexoInstance> client;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::vector<std::string> grpcCalls;
    std::exception_ptr grpcError;
    v1::ListFollowingResponse followingAnswer;
    v1::ListConnectRequestsResponse connectAnswer;
    v1::ListFollowersResponse followersAnswer;
    v1::BatchListFollowersResponse batchAnswer;
    v1::DeleteFollowResponse deleteAnswer;
    v1::AcceptConnectResponse acceptAnswer;
};

// A followers answer naming another followed id is thrown away: REST
// answers in every mode, and nothing is reported.
TEST_F(FollowRepositoryTest, MalformedFollowersAnswerFallsBackToRest) {
    struct Case {
        GrpcMode mode;
        bool grpcTried;
        std::vector<GrpcCallOutcome> events;
    };
    const Case cases[] = {
        {GrpcMode::off, false, {GrpcCallOutcome::rest}},
        {GrpcMode::shadow, true, {GrpcCallOutcome::shadowError}},
        {GrpcMode::on, true, {GrpcCallOutcome::fallback}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        grpcCalls.clear();
        recorder->events.clear();
        followersAnswer.Clear();
        addFollow(followersAnswer.mutable_follows(), "f1", "p1");
        addFollow(followersAnswer.mutable_follows(), "f2", "other-post");
        script.push("followers", 200, Json::array({followJson("r1", "p1")}));
        auto got = value(repository(c.mode)->getFollowers("p1", FollowerTargetKind::postable));
        EXPECT_EQ(got, std::vector<FollowModel>{follow("r1", "p1")});
        EXPECT_EQ(!grpcCalls.empty(), c.grpcTried);
        EXPECT_EQ(outcomes(), c.events);
    }
    EXPECT_TRUE(functionsReported().empty());
}

TEST_F(FollowRepositoryTest, FollowersWithoutTargetKindStayOnRest) {
    for (GrpcMode mode : {GrpcMode::off, GrpcMode::shadow, GrpcMode::on}) {
        addFollow(followersAnswer.mutable_follows(), "f1", "p1");
        (void)value(repository(mode)->getFollowers("p1"));
    }
    EXPECT_TRUE(grpcCalls.empty());
}

TEST_F(FollowRepositoryTest, SoundFollowersAnswerIsTakenWhenOn) {
    addFollow(followersAnswer.mutable_follows(), "g1", "p1");
    auto got = value(repository(GrpcMode::on)->getFollowers("p1", FollowerTargetKind::comment));
    EXPECT_EQ(got, std::vector<FollowModel>{follow("g1", "p1")});
    EXPECT_EQ(outcomes(), std::vector<GrpcCallOutcome>{GrpcCallOutcome::grpc});
}

// A batch answer must hold one list per asked id and nothing else.
TEST_F(FollowRepositoryTest, BatchAnswersAreCheckedByMode) {
    struct Case {
        const char* name;
        std::function<void(v1::BatchListFollowersResponse&)> answer;
        bool sound;
    };
    auto list = [](v1::BatchListFollowersResponse& r, const std::string& id, std::vector<std::string> follows) {
        v1::FollowerList* l = r.add_lists();
        l->set_following_id(id);
        for (const auto& f : follows) addFollow(l->mutable_follows(), f, id);
    };
    const Case cases[] = {
        {"both, one empty", [&](auto& r) { list(r, "p1", {"g1"}); list(r, "p2", {}); }, true},
        {"one missing", [&](auto& r) { list(r, "p1", {"g1"}); }, false},
        {"one repeated", [&](auto& r) { list(r, "p1", {"g1"}); list(r, "p2", {}); list(r, "p1", {}); }, false},
        {"one not asked", [&](auto& r) { list(r, "p1", {"g1"}); list(r, "p2", {}); list(r, "p3", {}); }, false},
        {"follow of another id",
         [&](auto& r) {
             list(r, "p1", {"g1"});
             list(r, "p2", {});
             addFollow(r.mutable_lists(1)->mutable_follows(), "g9", "p1");
         },
         false},
    };
    const ByTarget rest{{"p1", {follow("r1", "p1")}}, {"p2", {}}};
    const ByTarget grpc{{"p1", {follow("g1", "p1")}}, {"p2", {}}};
    for (GrpcMode mode : {GrpcMode::off, GrpcMode::shadow, GrpcMode::on}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(static_cast<int>(mode)));
            batchAnswer.Clear();
            c.answer(batchAnswer);
            grpcCalls.clear();
            recorder->events.clear();
            script.push("batch", 200,
                        Json{{"data", {{"p1", Json::array({followJson("r1", "p1")})}, {"p2", Json::array()}}}});
            auto got = value(repository(mode)->getFollowersBatch({"p1", "p2"}, FollowKind::post,
                                                                 FollowerTargetKind::postable));
            const bool grpcAnswers = mode == GrpcMode::on && c.sound;
            EXPECT_EQ(got, grpcAnswers ? grpc : rest);
            EXPECT_EQ(grpcCalls.empty(), mode == GrpcMode::off);
            GrpcCallOutcome expected = GrpcCallOutcome::rest;
            if (mode == GrpcMode::on) expected = c.sound ? GrpcCallOutcome::grpc : GrpcCallOutcome::fallback;
            if (mode == GrpcMode::shadow) expected = c.sound ? GrpcCallOutcome::shadowMismatch : GrpcCallOutcome::shadowError;
            EXPECT_EQ(outcomes(), std::vector<GrpcCallOutcome>{expected});
        }
    }
    EXPECT_TRUE(functionsReported().empty());
}

TEST_F(FollowRepositoryTest, EmptyBatchAsksNobody) {
    for (GrpcMode mode : {GrpcMode::off, GrpcMode::on}) {
        EXPECT_TRUE(value(repository(mode)->getFollowersBatch({}, FollowKind::post, FollowerTargetKind::postable)).empty());
    }
    EXPECT_TRUE(grpcCalls.empty());
    EXPECT_TRUE(api.requests().empty());
}

// Same follows the same number of times, in any order.
TEST_F(FollowRepositoryTest, ShadowComparisonCountsEachFollow) {
    const auto a = follow("a", "m1", FollowKind::user);
    const auto b = follow("b", "m1", FollowKind::user);
    struct Case {
        std::vector<FollowModel> rest;
        std::vector<FollowModel> grpc;
        bool same;
    };
    const Case cases[] = {
        {{a, b, b}, {b, a, b}, true},
        {{a, b, b}, {a, a, b}, false},
        {{a, b}, {a, b, b}, false},
        {{}, {}, true},
        {{a}, {b}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quorvane::sameFollows(c.rest, c.grpc), c.same);
        EXPECT_EQ(quorvane::sameFollows(c.grpc, c.rest), c.same);
    }
    // Through a shadow read of the following list.
    for (const auto& c : cases) {
        followingAnswer.Clear();
        Json rest = Json::array();
        for (const auto& f : c.rest) rest.push_back(f.toJson());
        for (const auto& f : c.grpc) {
            v1::Follow* m = followingAnswer.add_follows();
            m->set_id(f.id);
            m->set_follower_id(f.followerId);
            m->set_following_id(f.followingId);
            m->set_follow_type("user");
        }
        recorder->events.clear();
        script.push("following", 200, rest);
        auto got = value(repository(GrpcMode::shadow)->getFollowing("me"));
        EXPECT_EQ(got, c.rest);
        EXPECT_EQ(outcomes(), std::vector<GrpcCallOutcome>{c.same ? GrpcCallOutcome::shadowMatch
                                                                  : GrpcCallOutcome::shadowMismatch});
    }
    EXPECT_TRUE(functionsReported().empty());
}

TEST_F(FollowRepositoryTest, BatchComparisonNeedsExactlyTheAskedIds) {
    const auto a = follow("a", "p1");
    const std::vector<std::string> asked{"p1", "p2"};
    EXPECT_TRUE(quorvane::sameFollowerBatches({{"p1", {a}}, {"p2", {}}}, {{"p2", {}}, {"p1", {a}}}, asked));
    EXPECT_FALSE(quorvane::sameFollowerBatches({{"p1", {a}}}, {{"p1", {a}}, {"p2", {}}}, asked));
    EXPECT_FALSE(quorvane::sameFollowerBatches({{"p1", {a}}, {"p2", {}}}, {{"p1", {a}}, {"p2", {}}, {"p3", {}}}, asked));
    EXPECT_FALSE(quorvane::sameFollowerBatches({{"p1", {a}}, {"p2", {}}}, {{"p1", {}}, {"p2", {a}}}, asked));
}

TEST_F(FollowRepositoryTest, ConnectRequestsAreMadeUniqueOnBothRoads) {
    const Json request = followJson("c1", "me", "connect");
    v1::Follow* m = connectAnswer.add_follows();
    m->set_id("c1");
    m->set_follower_id("m-c1");
    m->set_following_id("me");
    m->set_follow_type("connect");
    *connectAnswer.add_follows() = *m;
    const std::vector<FollowModel> once{follow("c1", "me", FollowKind::connect)};
    script.push("connect", 200, Json::array({request, request}));
    EXPECT_EQ(value(repository(GrpcMode::off)->getConnectRequests("me")), once);
    EXPECT_EQ(value(repository(GrpcMode::on)->getConnectRequests("me")), once);
    script.push("connect", 200, Json::array({request, request}));
    recorder->events.clear();
    EXPECT_EQ(value(repository(GrpcMode::shadow)->getConnectRequests("me")), once);
    EXPECT_EQ(outcomes(), std::vector<GrpcCallOutcome>{GrpcCallOutcome::shadowMatch});
}

// Not found is the answer's status; an error whose text merely holds "404"
// is a failure like any other.
TEST_F(FollowRepositoryTest, NotFoundIsDecidedOnTheStatus) {
    script.pushEvery("following", 404, Json{{"error", "not_found"}});
    script.pushEvery("connect", 404, Json{{"error", "not_found"}});
    auto repo = repository(std::nullopt);
    EXPECT_TRUE(value(repo->getFollowing("me")).empty());
    EXPECT_TRUE(value(repo->getConnectRequests("me")).empty());
    EXPECT_TRUE(functionsReported().empty());

    grpcError = std::make_exception_ptr(std::runtime_error("upstream page 404 was served"));
    EXPECT_TRUE(value(repository(GrpcMode::on)->getFollowing("me")).empty());
    EXPECT_EQ(functionsReported(), std::vector<std::string>{"getFollowing()"});
}

TEST_F(FollowRepositoryTest, RepeatedConnectRequestIsAlreadyRequested) {
    script.push("create", 302, Json{{"error", {{"code", "already_requested"}}}});
    const auto request = follow("c1", "other", FollowKind::connect);
    EXPECT_EQ(value(repository(std::nullopt)->requestConnect(request)), quorvane::ConnectRequestOutcome::alreadyRequested);
    EXPECT_TRUE(functionsReported().empty());
    EXPECT_EQ(api.count("/elsewhere"), 0u);
}

// No pending request: false, and nothing reported, on either road.
TEST_F(FollowRepositoryTest, AcceptWithoutRequestIsFalseUnreported) {
    struct Case {
        std::optional<GrpcMode> mode;
        int status;
        Json body;
        std::string grpcError;
        bool result;
    };
    const Case cases[] = {
        {std::nullopt, 404, Json{{"error", "not_found"}}, "", false},
        {GrpcMode::off, 404, Json{{"error", "not_found"}}, "", false},
        {GrpcMode::off, 200, Json{{"connected", false}}, "", false},
        {GrpcMode::off, 200, Json{{"connected", true}}, "", true},
        {GrpcMode::on, 200, Json::object(), "not_found", false},
        {GrpcMode::on, 200, Json::object(), "", true},
    };
    for (const auto& c : cases) {
        script.push("accept", c.status, c.body);
        acceptAnswer.set_error(c.grpcError);
        EXPECT_EQ(value(repository(c.mode)->acceptConnectRequest("asker")), c.result);
    }
    EXPECT_TRUE(functionsReported().empty());
}

TEST_F(FollowRepositoryTest, DeleteFollowGoesOverGrpcWhenOn) {
    const auto like = follow("l1", "p1");
    EXPECT_TRUE(value(repository(GrpcMode::on)->deleteFollow(like)));
    EXPECT_EQ(grpcCalls, std::vector<std::string>{"DeleteFollow:p1:post"});
    EXPECT_TRUE(value(repository(GrpcMode::off)->deleteFollow(like)));
    EXPECT_EQ(grpcCalls.size(), 1u);
    EXPECT_EQ(api.last().path, "/follows");
}

}  // namespace
}  // namespace follow_repository_test
