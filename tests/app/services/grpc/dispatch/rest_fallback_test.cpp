// The dispatcher against a real gRPC server on loopback (TLS from a test CA)
// and a real HTTP server on loopback. The REST call waits 30 ms and the gRPC
// call 70 ms on the virtual clock before going out, so the recorded
// durations are exact.
#include "app/services/grpc/dispatch/rest_fallback.h"

#include <grpcpp/channel.h>
#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>

#include "app/api/session_expired_exception.h"
#include "app/services/grpc/contract/chat_service_client.h"
#include "app/services/grpc/contract/client_defaults.h"
#include "app/services/grpc/contract/grpc_channel_factory.h"
#include "app/services/grpc/contract/in_band_error.h"
#include "app/services/grpc/contract/grpc_status_error.h"
#include "platform/async/combinators.h"
#include "platform/async/errors.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/vexo.h"
#include "tests/app/services/grpc/contract/loopback_server.h"
#include "tests/app/services/grpc/contract/test_certificate_authority.h"
#include "tests/platform/http/loopback_server.h"
#include "vorn/v1/chat_service.grpc.pb.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

constexpr auto kRestDelay = 30ms;
constexpr auto kGrpcDelay = 70ms;

// The page token scripts the answer: "ok:<room id>", "status:<code>",
// "inband:<error text>".
class ScriptedChatServer final : public vorn::v1::ChatService::Service {
public:
    std::atomic<int> calls{0};

    grpc::Status ListChatRooms(grpc::ServerContext*, const vorn::v1::ListChatRoomsRequest* req,
                               vorn::v1::ListChatRoomsResponse* resp) override {
        ++calls;
        const std::string& script = req->page_token();
        auto rest = [&](std::string_view prefix) { return script.substr(prefix.size()); };
        if (script.rfind("status:", 0) == 0)
            return grpc::Status(static_cast<grpc::StatusCode>(std::stoi(rest("status:"))), "scripted");
        if (script.rfind("inband:", 0) == 0) {
            resp->set_error(rest("inband:"));
            return grpc::Status::OK;
        }
        resp->add_rooms()->mutable_room()->set_id(rest("ok:"));
        return grpc::Status::OK;
    }
};

class RecordingObserver final : public GrpcCallObserver {
public:
    void record(const GrpcCallEvent& event) override { events.push_back(event); }
    std::vector<GrpcCallEvent> events;
};

class RestFallbackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ca_ = new testing::TestCertificateAuthority(); }
    static void TearDownTestSuite() {
        delete ca_;
        ca_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(ca_->ok()) << ca_->error();
        grpcServer_ = std::make_unique<testing::LoopbackServer>(std::vector<grpc::Service*>{&chat_},
                                                                testing::LoopbackServer::tls(*ca_));
        ASSERT_TRUE(grpcServer_->running());
        GrpcChannelSettings settings;
        settings.origin = grpcServer_->tlsOrigin();
        settings.extraRootCertificatesPem = ca_->rootPem();
        auto made = createGrpcChannel(settings);
        ASSERT_TRUE(made) << made.refusal;
        client_ = std::make_unique<ChatServiceClient>(made.channel, featureClientDefaults());

        http_.server().Get("/rooms/ok", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"id":"rest-room"})", "application/json");
        });
        http_.server().Get("/rooms/fail", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content(R"({"message":"down"})", "application/json");
        });
        http_.start();
        platform::BaseOptions options;
        options.baseUrl = http_.url();
        vexo_ = platform::Vexo::create(options);
    }

    void TearDown() override {
        drain();
        client_.reset();
        http_.stop();
    }

    RestFallback dispatcher(bool withObserver = true) {
        return RestFallback([this](GrpcArea) { return flag_; }, withObserver ? observer_ : nullptr,
                            [this]() { return endpoint_; });
    }

    // ListChatRooms with the script; the first room's id is the answer.
    BackendCall<std::string> grpcCall(std::string script) {
        return [this, script]() {
            return platform::delay(kGrpcDelay).then([this, script]() {
                shadowMarkers_.push_back(inGrpcShadowCall());
                vorn::v1::ListChatRoomsRequest req;
                req.set_page_token(script);
                return client_->listChatRooms(req).then([](const vorn::v1::ListChatRoomsResponse& resp) {
                    throwForGrpcResponseError(resp.error());
                    return resp.rooms(0).room().id();
                });
            });
        };
    }

    // As the auth layer does when a refresh is refused: the session ends.
    BackendCall<std::string> expiringGrpcCall() {
        auto call = grpcCall("status:16");
        return [call]() {
            return call().catchError([](std::exception_ptr) -> std::string {
                throw SessionExpiredException("/vorn.v1.ChatService/ListChatRooms");
            });
        };
    }

    BackendCall<std::string> restCall(bool fails) {
        return [this, fails]() {
            return platform::delay(kRestDelay).then([this, fails]() {
                return vexo_->get(fails ? "/rooms/fail" : "/rooms/ok").then([](const platform::Response& r) {
                    return r.data.json()->at("id").get<std::string>();
                });
            });
        };
    }

    // Runs the loop, moving the clock in 10 ms steps, until no timer is left.
    void drain() {
        for (int i = 0; i < 200; ++i) {
            loop_.runUntilIdle();
            if (loop_.pendingTimers() == 0) return;
            loop_.advance(10ms);
        }
    }

    std::size_t restCalls() const { return http_.requests().size(); }

    static testing::TestCertificateAuthority* ca_;
    platform::TestEventLoop loop_;
    ScriptedChatServer chat_;
    std::unique_ptr<testing::LoopbackServer> grpcServer_;
    std::unique_ptr<ChatServiceClient> client_;
    testing_http::LoopbackServer http_;
    std::shared_ptr<platform::Vexo> vexo_;
    std::shared_ptr<RecordingObserver> observer_ = std::make_shared<RecordingObserver>();
    GrpcMode flag_ = GrpcMode::off;
    bool endpoint_ = true;
    std::vector<bool> shadowMarkers_;
};

testing::TestCertificateAuthority* RestFallbackTest::ca_ = nullptr;

// ---------------------------------------------------------------------------
// Every outcome of the dispatcher, one row each.

enum class Call { read, write, idempotentWrite };
enum class Answer { restValue, grpcValue, grpcStatus, restError, stateError, sessionExpired };

struct EventWant {
    GrpcCallOutcome outcome;
    std::optional<int> code;
    std::optional<std::int64_t> ms;
    std::optional<std::int64_t> shadowMs;
};

struct DispatchCase {
    const char* name;
    Call call;
    GrpcMode flag;
    bool endpoint;
    std::string grpc;  // the server's script, or "expired"
    bool restFails;
    bool recoverable;  // the read's test takes every error that is not a status
    Answer answer;
    int answerCode;  // for grpcStatus
    int grpcCalls;
    std::size_t restCalls;
    std::optional<EventWant> event;
};

void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }

class DispatchOutcomeTest : public RestFallbackTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(DispatchOutcomeTest, AnswersAndRecords) {
    const DispatchCase& c = GetParam();
    flag_ = c.flag;
    endpoint_ = c.endpoint;
    auto fallback = dispatcher();
    auto grpc = c.grpc == "expired" ? expiringGrpcCall() : grpcCall(c.grpc);
    auto rest = restCall(c.restFails);
    int recoverableAsked = 0;
    platform::Future<std::string> answer;
    switch (c.call) {
        case Call::read: {
            ReadOptions<std::string> options;
            if (c.recoverable)
                options.recoverableError = [&recoverableAsked](std::exception_ptr) {
                    ++recoverableAsked;
                    return true;
                };
            answer = fallback.read(GrpcArea::chat, grpc, "listChatRooms", rest, options);
            break;
        }
        case Call::write:
        case Call::idempotentWrite:
            answer = fallback.write(GrpcArea::chat, grpc, c.call == Call::idempotentWrite, "listChatRooms", rest);
            break;
    }
    drain();
    ASSERT_TRUE(answer.isReady());

    switch (c.answer) {
        case Answer::restValue:
            EXPECT_EQ(answer.get(), "rest-room");
            break;
        case Answer::grpcValue:
            EXPECT_EQ(answer.get(), "grpc-room");
            break;
        case Answer::grpcStatus:
            try {
                answer.get();
                ADD_FAILURE() << "no error";
            } catch (const GrpcStatusError& e) {
                EXPECT_EQ(e.codeNumber(), c.answerCode);
            }
            break;
        case Answer::restError:
            EXPECT_THROW(answer.get(), platform::VexoException);
            break;
        case Answer::stateError:
            EXPECT_THROW(answer.get(), GrpcResponseStateError);
            break;
        case Answer::sessionExpired:
            EXPECT_THROW(answer.get(), SessionExpiredException);
            break;
    }
    EXPECT_EQ(chat_.calls.load(), c.grpcCalls);
    EXPECT_EQ(restCalls(), c.restCalls);
    if (c.answer == Answer::grpcStatus) {
        EXPECT_EQ(recoverableAsked, 0) << "only asked about non-status errors";
    }

    if (!c.event) {
        EXPECT_TRUE(observer_->events.empty());
        return;
    }
    ASSERT_EQ(observer_->events.size(), 1u);
    const GrpcCallEvent& e = observer_->events[0];
    EXPECT_EQ(e.area, GrpcArea::chat);
    EXPECT_EQ(e.operation, "listChatRooms");
    EXPECT_EQ(e.outcome, c.event->outcome) << e.toString();
    EXPECT_EQ(e.code, c.event->code) << e.toString();
    EXPECT_EQ(e.durationMs, c.event->ms) << e.toString();
    EXPECT_EQ(e.shadowDurationMs, c.event->shadowMs) << e.toString();
}

constexpr std::int64_t R = 30;  // REST ms
constexpr std::int64_t G = 70;  // gRPC ms
using O = GrpcCallOutcome;
using M = GrpcMode;

INSTANTIATE_TEST_SUITE_P(
    Table, DispatchOutcomeTest,
    ::testing::Values(
        // Off: no endpoint, flag off, or a write that is not on.
        DispatchCase{"off_read", Call::read, M::off, true, "ok:grpc-room", false, false, Answer::restValue, 0, 0, 1,
                     EventWant{O::rest, {}, R, {}}},
        DispatchCase{"off_read_rest_fails", Call::read, M::off, true, "ok:grpc-room", true, false, Answer::restError,
                     0, 0, 1, EventWant{O::rest, {}, R, {}}},
        DispatchCase{"off_write", Call::write, M::off, true, "ok:grpc-room", false, false, Answer::restValue, 0, 0, 1,
                     EventWant{O::rest, {}, R, {}}},
        DispatchCase{"no_endpoint_read_flag_on", Call::read, M::on, false, "ok:grpc-room", false, false,
                     Answer::restValue, 0, 0, 1, EventWant{O::rest, {}, R, {}}},
        DispatchCase{"no_endpoint_read_flag_shadow", Call::read, M::shadow, false, "ok:grpc-room", false, false,
                     Answer::restValue, 0, 0, 1, EventWant{O::rest, {}, R, {}}},
        DispatchCase{"no_endpoint_write_flag_on", Call::idempotentWrite, M::on, false, "ok:grpc-room", false, false,
                     Answer::restValue, 0, 0, 1, EventWant{O::rest, {}, R, {}}},
        DispatchCase{"shadow_write_goes_to_rest", Call::idempotentWrite, M::shadow, true, "ok:grpc-room", false,
                     false, Answer::restValue, 0, 0, 1, EventWant{O::rest, {}, R, {}}},
        // Shadow reads: REST answers, gRPC is only compared.
        DispatchCase{"shadow_read_match", Call::read, M::shadow, true, "ok:rest-room", false, false,
                     Answer::restValue, 0, 1, 1, EventWant{O::shadowMatch, {}, R, G}},
        DispatchCase{"shadow_read_mismatch", Call::read, M::shadow, true, "ok:grpc-room", false, false,
                     Answer::restValue, 0, 1, 1, EventWant{O::shadowMismatch, {}, R, G}},
        DispatchCase{"shadow_read_grpc_status", Call::read, M::shadow, true, "status:13", false, false,
                     Answer::restValue, 0, 1, 1, EventWant{O::shadowError, 13, R, G}},
        DispatchCase{"shadow_read_grpc_unauthenticated", Call::read, M::shadow, true, "status:16", false, false,
                     Answer::restValue, 0, 1, 1, EventWant{O::shadowError, 16, R, G}},
        DispatchCase{"shadow_read_grpc_inband_unknown", Call::read, M::shadow, true, "inband:quota", false, false,
                     Answer::restValue, 0, 1, 1, EventWant{O::shadowError, {}, R, G}},
        DispatchCase{"shadow_read_rest_fails", Call::read, M::shadow, true, "ok:rest-room", true, false,
                     Answer::restError, 0, 0, 1, std::nullopt},
        // On: gRPC first.
        DispatchCase{"on_read_ok", Call::read, M::on, true, "ok:grpc-room", false, false, Answer::grpcValue, 0, 1, 0,
                     EventWant{O::grpc, {}, G, {}}},
        DispatchCase{"on_write_ok", Call::write, M::on, true, "ok:grpc-room", false, false, Answer::grpcValue, 0, 1,
                     0, EventWant{O::grpc, {}, G, {}}},
        DispatchCase{"on_read_unimplemented", Call::read, M::on, true, "status:12", false, false, Answer::restValue,
                     0, 1, 1, EventWant{O::fallback, 12, R, {}}},
        DispatchCase{"on_read_unauthenticated", Call::read, M::on, true, "status:16", false, false,
                     Answer::restValue, 0, 1, 1, EventWant{O::fallback, 16, R, {}}},
        DispatchCase{"on_create_unimplemented", Call::write, M::on, true, "status:12", false, false,
                     Answer::restValue, 0, 1, 1, EventWant{O::fallback, 12, R, {}}},
        DispatchCase{"on_create_unauthenticated", Call::write, M::on, true, "status:16", false, false,
                     Answer::restValue, 0, 1, 1, EventWant{O::fallback, 16, R, {}}},
        DispatchCase{"on_read_unavailable", Call::read, M::on, true, "status:14", false, false, Answer::restValue, 0,
                     1, 1, EventWant{O::fallback, 14, R, {}}},
        DispatchCase{"on_update_unavailable", Call::idempotentWrite, M::on, true, "status:14", false, false,
                     Answer::restValue, 0, 1, 1, EventWant{O::fallback, 14, R, {}}},
        DispatchCase{"on_create_unavailable", Call::write, M::on, true, "status:14", false, false,
                     Answer::grpcStatus, 14, 1, 0, EventWant{O::grpcError, 14, G, {}}},
        DispatchCase{"on_read_fallback_rest_fails", Call::read, M::on, true, "status:12", true, false,
                     Answer::restError, 0, 1, 1, EventWant{O::fallback, 12, R, {}}},
        DispatchCase{"on_update_fallback_rest_fails", Call::idempotentWrite, M::on, true, "status:14", true, false,
                     Answer::restError, 0, 1, 1, EventWant{O::fallback, 14, R, {}}},
        DispatchCase{"on_read_invalid_argument", Call::read, M::on, true, "status:3", false, true,
                     Answer::grpcStatus, 3, 1, 0, EventWant{O::grpcError, 3, G, {}}},
        DispatchCase{"on_read_deadline_exceeded", Call::read, M::on, true, "status:4", false, true,
                     Answer::grpcStatus, 4, 1, 0, EventWant{O::grpcError, 4, G, {}}},
        DispatchCase{"on_read_not_found", Call::read, M::on, true, "status:5", false, true, Answer::grpcStatus, 5, 1,
                     0, EventWant{O::grpcError, 5, G, {}}},
        DispatchCase{"on_read_permission_denied", Call::read, M::on, true, "status:7", false, true,
                     Answer::grpcStatus, 7, 1, 0, EventWant{O::grpcError, 7, G, {}}},
        DispatchCase{"on_read_failed_precondition", Call::read, M::on, true, "status:9", false, true,
                     Answer::grpcStatus, 9, 1, 0, EventWant{O::grpcError, 9, G, {}}},
        DispatchCase{"on_read_internal", Call::read, M::on, true, "status:13", false, true, Answer::grpcStatus, 13,
                     1, 0, EventWant{O::grpcError, 13, G, {}}},
        DispatchCase{"on_update_internal", Call::idempotentWrite, M::on, true, "status:13", false, false,
                     Answer::grpcStatus, 13, 1, 0, EventWant{O::grpcError, 13, G, {}}},
        // In-band errors flow like status errors; unknown ones are not a status.
        DispatchCase{"on_read_inband_not_found", Call::read, M::on, true, "inband:Not Found: chat c1", false, true,
                     Answer::grpcStatus, 5, 1, 0, EventWant{O::grpcError, 5, G, {}}},
        DispatchCase{"on_read_inband_already_exists", Call::read, M::on, true, "inband:already exists", false, false,
                     Answer::grpcStatus, 6, 1, 0, EventWant{O::grpcError, 6, G, {}}},
        DispatchCase{"on_read_inband_unknown_recoverable", Call::read, M::on, true, "inband:quota", false, true,
                     Answer::restValue, 0, 1, 1, EventWant{O::fallback, {}, R, {}}},
        DispatchCase{"on_read_inband_unknown_recoverable_rest_fails", Call::read, M::on, true, "inband:quota", true,
                     true, Answer::restError, 0, 1, 1, EventWant{O::fallback, {}, R, {}}},
        DispatchCase{"on_read_inband_unknown", Call::read, M::on, true, "inband:quota", false, false,
                     Answer::stateError, 0, 1, 0, EventWant{O::grpcError, {}, G, {}}},
        DispatchCase{"on_write_inband_unknown", Call::idempotentWrite, M::on, true, "inband:quota", false, false,
                     Answer::stateError, 0, 1, 0, EventWant{O::grpcError, {}, G, {}}},
        // A session that ended is not a gRPC error.
        DispatchCase{"on_read_session_expired", Call::read, M::on, true, "expired", false, false,
                     Answer::sessionExpired, 0, 1, 0, EventWant{O::grpcError, {}, G, {}}},
        DispatchCase{"on_read_session_expired_recoverable", Call::read, M::on, true, "expired", false, true,
                     Answer::restValue, 0, 1, 1, EventWant{O::fallback, {}, R, {}}}),
    [](const ::testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

TEST_F(RestFallbackTest, ShadowAnswersBeforeTheGrpcCallFinishes) {
    flag_ = GrpcMode::shadow;
    auto fallback = dispatcher();
    auto answer = fallback.read(GrpcArea::chat, grpcCall("ok:grpc-room"), "listChatRooms", restCall(false));
    for (int i = 0; i < 10 && !answer.isReady(); ++i) {
        loop_.runUntilIdle();
        if (!answer.isReady()) loop_.advance(10ms);
    }
    ASSERT_TRUE(answer.isReady());
    EXPECT_EQ(answer.get(), "rest-room");
    EXPECT_TRUE(observer_->events.empty()) << "the comparison is still running";
    drain();
    ASSERT_EQ(observer_->events.size(), 1u);
    EXPECT_EQ(observer_->events[0].outcome, GrpcCallOutcome::shadowMismatch);
}

TEST_F(RestFallbackTest, OnlyTheShadowCallCarriesTheMarker) {
    auto fallback = dispatcher();
    flag_ = GrpcMode::shadow;
    fallback.read(GrpcArea::chat, grpcCall("ok:rest-room"), "listChatRooms", restCall(false)).ignore();
    drain();
    flag_ = GrpcMode::on;
    fallback.read(GrpcArea::chat, grpcCall("ok:grpc-room"), "listChatRooms", restCall(false)).ignore();
    drain();
    EXPECT_EQ(shadowMarkers_, (std::vector<bool>{true, false}));
    EXPECT_FALSE(inGrpcShadowCall());
}

TEST_F(RestFallbackTest, EqualsComparesRestFirstAndOnlyTrueMatches) {
    flag_ = GrpcMode::shadow;
    auto fallback = dispatcher();
    std::vector<std::pair<std::string, std::string>> asked;
    ReadOptions<std::string> options;
    options.equals = [&asked](const std::string& rest, const std::string& grpc) {
        asked.emplace_back(rest, grpc);
        return rest.substr(0, 4) != grpc.substr(0, 4);  // a comparison of its own
    };
    auto answer = fallback.read(GrpcArea::chat, grpcCall("ok:grpc-room"), "listChatRooms", restCall(false), options);
    drain();
    EXPECT_EQ(answer.get(), "rest-room");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_pair(std::string("rest-room"), std::string("grpc-room")));
    ASSERT_EQ(observer_->events.size(), 1u);
    EXPECT_EQ(observer_->events[0].outcome, GrpcCallOutcome::shadowMatch);
}

TEST_F(RestFallbackTest, AThrowingComparisonIsAShadowError) {
    flag_ = GrpcMode::shadow;
    auto fallback = dispatcher();
    ReadOptions<std::string> options;
    options.equals = [](const std::string&, const std::string&) -> bool { throw std::runtime_error("bad compare"); };
    auto answer = fallback.read(GrpcArea::chat, grpcCall("ok:grpc-room"), "listChatRooms", restCall(false), options);
    drain();
    EXPECT_EQ(answer.get(), "rest-room");
    ASSERT_EQ(observer_->events.size(), 1u);
    EXPECT_EQ(observer_->events[0].outcome, GrpcCallOutcome::shadowError);
    EXPECT_EQ(observer_->events[0].code, std::nullopt);
}

TEST_F(RestFallbackTest, TheModeIsReadAtEachCall) {
    auto fallback = dispatcher();
    std::vector<std::string> answers;
    for (GrpcMode mode : {GrpcMode::off, GrpcMode::on, GrpcMode::off}) {
        flag_ = mode;
        auto f = fallback.read(GrpcArea::chat, grpcCall("ok:grpc-room"), "listChatRooms", restCall(false));
        drain();
        answers.push_back(f.get());
    }
    EXPECT_EQ(answers, (std::vector<std::string>{"rest-room", "grpc-room", "rest-room"}));
    endpoint_ = false;
    flag_ = GrpcMode::on;
    EXPECT_EQ(fallback.readMode(GrpcArea::chat), GrpcMode::off);
    endpoint_ = true;
    EXPECT_EQ(fallback.readMode(GrpcArea::chat), GrpcMode::on);
    EXPECT_EQ(fallback.writeMode(GrpcArea::chat), GrpcMode::on);
    flag_ = GrpcMode::shadow;
    EXPECT_EQ(fallback.readMode(GrpcArea::chat), GrpcMode::shadow);
    EXPECT_EQ(fallback.writeMode(GrpcArea::chat), GrpcMode::off);
}

TEST_F(RestFallbackTest, WritesWithoutAValueFallBackToo) {
    flag_ = GrpcMode::on;
    auto fallback = dispatcher();
    int restDone = 0;
    auto grpc = grpcCall("status:14");
    auto rest = restCall(false);
    auto answer = fallback.write(
        GrpcArea::notifications, [grpc]() { return grpc().then([](const std::string&) {}); }, true,
        "deleteNotification", [rest, &restDone]() { return rest().then([&restDone](const std::string&) { ++restDone; }); });
    drain();
    ASSERT_TRUE(answer.isReady());
    EXPECT_NO_THROW(answer.get());
    EXPECT_EQ(restDone, 1);
    ASSERT_EQ(observer_->events.size(), 1u);
    EXPECT_EQ(observer_->events[0].toString(), "grpc notifications.deleteNotification fallback code=14 ms=30");
}

TEST_F(RestFallbackTest, AThrowingCallFailsItsFutureAndIsRecorded) {
    flag_ = GrpcMode::on;
    auto fallback = dispatcher();
    BackendCall<std::string> throwing = []() -> platform::Future<std::string> {
        throw GrpcStatusError(GrpcStatusCode::unimplemented, "no client");
    };
    auto answer = fallback.read(GrpcArea::chat, throwing, "listChatRooms", restCall(false));
    drain();
    EXPECT_EQ(answer.get(), "rest-room");
    ASSERT_EQ(observer_->events.size(), 1u);
    EXPECT_EQ(observer_->events[0].toString(), "grpc chat.listChatRooms fallback code=12 ms=30");
}

TEST_F(RestFallbackTest, WorksWithoutAnObserverAndSurvivesAFailingOne) {
    flag_ = GrpcMode::on;
    auto silent = dispatcher(false);
    auto a = silent.read(GrpcArea::chat, grpcCall("ok:grpc-room"), "listChatRooms", restCall(false));
    drain();
    EXPECT_EQ(a.get(), "grpc-room");

    class Failing final : public GrpcCallObserver {
    public:
        void record(const GrpcCallEvent&) override { throw std::runtime_error("observer broke"); }
    };
    RestFallback failing([](GrpcArea) { return GrpcMode::on; }, std::make_shared<Failing>(), []() { return true; });
    auto b = failing.read(GrpcArea::chat, grpcCall("ok:grpc-room"), "listChatRooms", restCall(false));
    drain();
    EXPECT_EQ(b.get(), "grpc-room");
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

// A call belongs to the session it started in: once the generation moved on
// while gRPC ran, neither its answer nor a REST leg reaches the next session.
TEST(RestFallbackSession, AnAnswerAfterTheSessionChangedIsDroppedAndNoRestLegGoesOut) {
    struct Row {
        const char* name;
        bool grpcFails;
        bool sessionChanges;
        bool restSent;
        bool expired;
    };
    const Row rows[] = {
        {"success after the change", false, true, false, true},
        {"failure after the change", true, true, false, true},
        {"failure in the same session", true, false, true, false},
    };
    for (const Row& row : rows) {
        platform::TestEventLoop loop;
        std::uint64_t generation = 4;
        auto observer = std::make_shared<RecordingObserver>();
        RestFallback fallback([](GrpcArea) { return GrpcMode::on; }, observer, [] { return true; },
                              [&] { return generation; });
        platform::Promise<int> grpcAnswer;
        int restLegs = 0;
        auto pending = fallback.write(
            GrpcArea::users, [&] { return grpcAnswer.future(); }, /*idempotent=*/true, "AcceptConnection",
            [&] {
                ++restLegs;
                return platform::Future<int>::ready(2);
            });
        if (row.sessionChanges) ++generation;
        if (row.grpcFails)
            grpcAnswer.setError(std::make_exception_ptr(GrpcStatusError(GrpcStatusCode::unavailable, "reset")));
        else
            grpcAnswer.setValue(1);
        loop.runUntilIdle();
        ASSERT_TRUE(pending.isReady()) << row.name;
        EXPECT_EQ(restLegs > 0, row.restSent) << row.name;
        EXPECT_EQ(pending.hasError() && platform::errorAs<SessionExpiredException>(pending.error()) != nullptr,
                  row.expired)
            << row.name;
    }
}

}  // namespace
}  // namespace quorvane
