// The calibration client against a loopback REST server and a scripted
// CbdeService on a loopback gRPC port: which road runs per mode and kind,
// the replay of 13 and 4, the error texts of both roads, the envelopes,
// access softened, and an export's name made safe.
#include <gtest/gtest.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "app/api/cbde_api.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/repositories/calibration/calibration_api.h"
#include "app/repositories/calibration/calibration_grpc.h"
#include "app/services/grpc/contract/cbde_service_client.h"
#include "app/services/grpc/contract/grpc_channel_factory.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/services/grpc/contract/loopback_server.h"
#include "tests/platform/http/loopback_server.h"
#include "vorn/v1/cbde_service.grpc.pb.h"

namespace quorvane {
namespace {

namespace v1 = ::vorn::v1;

// Answers each call with `status` (OK by default) and counts the calls.
class ScriptedCbde final : public v1::CbdeService::Service {
public:
    grpc::Status GetCalibrationAccess(grpc::ServerContext*, const v1::GetCalibrationAccessRequest*,
                                      v1::GetCalibrationAccessResponse* response) override {
        ++calls;
        if (!error.empty()) response->set_error(error);
        response->set_available(true);
        response->set_is_admin(true);
        return status;
    }
    grpc::Status CloseCalibrationRound(grpc::ServerContext*, const v1::CloseCalibrationRoundRequest*,
                                       v1::CloseCalibrationRoundResponse* response) override {
        ++calls;
        if (!error.empty()) response->set_error(error);
        return status;
    }
    grpc::Status SaveCalibrationGrade(grpc::ServerContext*, const v1::SaveCalibrationGradeRequest* request,
                                      v1::SaveCalibrationGradeResponse*) override {
        ++calls;
        lastResponseJson = request->response_json();
        return status;
    }
    grpc::Status ExportCalibrationRound(grpc::ServerContext*, const v1::ExportCalibrationRoundRequest*,
                                        v1::ExportCalibrationRoundResponse* response) override {
        ++calls;
        response->set_file(exportBytes);
        response->set_file_name(exportName);
        return status;
    }

    grpc::Status GetCalibrationRound(grpc::ServerContext*, const v1::GetCalibrationRoundRequest* request,
                                     v1::GetCalibrationRoundResponse* response) override {
        ++calls;
        response->mutable_round()->set_id(request->round_id());
        response->set_role("participant");
        response->add_cases()->set_slot_id("grpc-slot");
        return status;
    }

    grpc::Status CreateCalibrationRound(grpc::ServerContext*, const v1::CreateCalibrationRoundRequest* request,
                                        v1::CreateCalibrationRoundResponse* response) override {
        ++calls;
        std::lock_guard lock(mutex);
        lastCreate = *request;
        response->mutable_round()->set_id("g1");
        return status;
    }

    std::atomic<int> calls{0};
    std::mutex mutex;
    v1::CreateCalibrationRoundRequest lastCreate;
    grpc::Status status = grpc::Status::OK;
    std::string error;
    std::string exportName;
    std::string exportBytes = "%PDF-1";
    std::string lastResponseJson;
};

class CalibrationApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        rest.server().Get("/spaces/s1/calibration/access", [this](const httplib::Request&, httplib::Response& res) {
            res.status = accessStatus;
            res.set_content(R"({"data":{"available":true,"is_admin":false,"is_staff":true}})", "application/json");
        });
        rest.server().Post(R"(/calibration_rounds/([^/]+)/close)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"data":{}})", "application/json");
        });
        rest.server().Put(R"(/calibration_rounds/([^/]+)/grades/([^/]+))",
                          [](const httplib::Request&, httplib::Response& res) {
                              res.set_content(R"({"data":{}})", "application/json");
                          });
        rest.server().Get("/calibration_rounds", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"([{"id":"r1"}])", "application/json");
        });
        rest.server().Get("/calibration_rounds/r1", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"([{"id":"r1"}])", "application/json");
        });
        rest.server().Get("/calibration_rounds/r1/export", [this](const httplib::Request&, httplib::Response& res) {
            if (!restExportName.empty()) res.set_header("x-export-filename", restExportName);
            res.set_content("a,b\n1,2\n", "text/csv");
        });
        rest.server().Get("/calibration_rounds/r3", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"data":{"role":"participant","cases":[{"slot_id":"rest-slot","label":"Case A"}]}})",
                            "application/json");
        });
        rest.server().Get("/calibration_rounds/r2", [](const httplib::Request&, httplib::Response& res) {
            res.status = 409;
            res.set_content(R"({"error":42,"code":"round_closed"})", "application/json");
        });
        rest.server().Post("/spaces/s1/calibration/rounds", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(restMutex);
            createBodies.push_back(nlohmann::ordered_json::parse(req.body));
            res.status = 201;
            res.set_content(R"({"data":{"id":"n1"}})", "application/json");
        });
        rest.start();
        grpcServer = std::make_unique<testing::LoopbackServer>(std::vector<grpc::Service*>{&service});
        ASSERT_TRUE(grpcServer->running());
        PollEtagInterceptor::instance()->clear();
        ApiConfig config;
        config.apiBaseUrl = rest.url();
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
    }

    CalibrationApi client(GrpcMode mode) {
        // The channel the app makes, with its receive limit.
        auto channel = createGrpcChannel({grpcServer->plainOrigin(), true, ""}).channel;
        auto cbde = std::make_shared<CbdeServiceClient>(channel, CallOptions{std::chrono::seconds(10), {}});
        auto fallback = std::make_shared<RestFallback>([mode](GrpcArea) { return mode; }, nullptr, [] { return true; });
        return CalibrationApi(api, fallback, std::make_shared<ChannelCalibrationGrpc>([cbde] { return cbde; }));
    }

    // The REST client's retries of a failed GET wait on the loop's clock.
    template <class T>
    bool settle(const platform::Future<T>& f) {
        for (int i = 0; i < 4000 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            if (!f.isReady()) loop.advance(std::chrono::milliseconds(200));
            if (!f.isReady()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        loop.runUntilIdle();
        return f.isReady();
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

    platform::TestEventLoop loop;
    testing_http::LoopbackServer rest;
    ScriptedCbde service;
    std::unique_ptr<testing::LoopbackServer> grpcServer;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    int accessStatus = 200;
    std::string restExportName;
    std::mutex restMutex;
    std::vector<nlohmann::ordered_json> createBodies;
};

NewCalibrationRound roundFor(std::optional<platform::DateTime> due) {
    NewCalibrationRound r;
    r.schoolId = "s1";
    r.name = "Crowns";
    r.templateId = "t1";
    r.submissionIds = {"a", "b", "c"};
    r.participantIds = {"u1", "u2"};
    r.dueAt = due;
    r.revealPolicy = "after_close";
    r.showCaseText = true;
    return r;
}

TEST(CalibrationErrorText, EachCodeAndReasonReadsAsTheTableSays) {
    struct Row {
        const char* text;
        int status;
        const char* error;
        std::optional<std::string> code;
    };
    const Row rows[] = {
        {"failed_precondition:round_closed", 409, "This round is closed.", "round_closed"},
        {"failed_precondition", 409, "Request not allowed right now.", std::nullopt},
        {"failed_precondition:a:b", 409, "Request not allowed right now.", "a:b"},
        {"failed_precondition:calibration_unavailable", 503, "Calibration is not available yet.",
         "calibration_unavailable"},
        {"failed_precondition:after_close", 403, "This opens when the round closes.", "after_close"},
        {"failed_precondition:submit_first", 403, "Submit your own grades to see the group results.", "submit_first"},
        {"failed_precondition:already_submitted", 409, "You already submitted this round.", "already_submitted"},
        {"failed_precondition:round_open", 409, "Close the round before recording anchors.", "round_open"},
        {"failed_precondition:incomplete", 400, "Grade every case before submitting.", "incomplete"},
        {"failed_precondition:unknown_case", 400, "Some cases are not submitted cases of this school's courses.",
         "unknown_case"},
        {"NOT_FOUND", 500, "Request failed", std::nullopt},
        {"not_found:gone", 404, "Not found", std::nullopt},
        {"permission_denied", 403, "You do not have access to this.", std::nullopt},
        {"invalid_argument", 400, "Invalid request", std::nullopt},
        {" not_found", 500, "Request failed", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const CbdeApiException e = calibrationErrorFromCode(row.text);
        EXPECT_EQ(e.status, row.status);
        EXPECT_EQ(e.error, row.error);
        EXPECT_EQ(e.code, row.code);
    }
}

TEST(CalibrationErrorText, AStatusWithoutAReasonIsUnreachableOnlyFor14) {
    EXPECT_EQ(calibrationGrpcException(14, "", false).status, 0);
    EXPECT_EQ(calibrationGrpcException(14, "", false).error, "Couldn't reach Quorvane. Check your connection.");
    EXPECT_EQ(calibrationGrpcException(13, "", false).status, 500);
    EXPECT_EQ(calibrationGrpcException(5, "", false).error, "Request failed");
    EXPECT_EQ(calibrationGrpcException(14, "failed_precondition:round_closed", true).status, 409);
}

TEST(CalibrationReplay, OnlyInternalAndDeadlineBecomeUnavailable) {
    for (auto [code, replayed] : std::vector<std::pair<GrpcStatusCode, bool>>{
             {GrpcStatusCode::internal, true},
             {GrpcStatusCode::deadlineExceeded, true},
             {GrpcStatusCode::unavailable, false},
             {GrpcStatusCode::unimplemented, false},
             {GrpcStatusCode::unauthenticated, false},
             {GrpcStatusCode::notFound, false}}) {
        auto out = calibrationReplayable(std::make_exception_ptr(GrpcStatusError(code, "m", "trailer")));
        try {
            std::rethrow_exception(out);
        } catch (const GrpcStatusError& e) {
            EXPECT_EQ(e.code(), replayed ? GrpcStatusCode::unavailable : code);
            if (replayed) {
                EXPECT_EQ(e.message(), "gRPC " + std::to_string(static_cast<int>(code)) + ": replay on REST");
                EXPECT_TRUE(e.details().empty());
            }
        }
    }
}

TEST(CalibrationExportName, AServerChosenNameCannotLeaveTheFolderOrHideItself) {
    const std::pair<std::string, std::string> rows[] = {
        {"../../x", "x.csv"},
        {"..\\..\\evil.csv", "evil.csv"},
        {"/etc/passwd", "passwd.csv"},
        {".hidden", "hidden.csv"},
        {"report\n\x01.csv", "report.csv"},
        {"", "calibration-evidence.csv"},
        {"...", "calibration-evidence.csv"},
        {"dir/", "calibration-evidence.csv"},
        {"round-1.csv", "round-1.csv"},
        {"round-1.pdf", "round-1.pdf.csv"},
    };
    for (const auto& [given, expected] : rows) {
        SCOPED_TRACE(given);
        EXPECT_EQ(safeExportFileName(given, "csv"), expected);
    }
    const std::string longName = safeExportFileName(std::string(300, 'a') + ".csv", "csv");
    EXPECT_EQ(longName.size(), 120u);
    EXPECT_EQ(longName.substr(116), ".csv");
    // A name cut inside a two-byte letter keeps whole letters only.
    const std::string cut = safeExportFileName(std::string(115, 'a') + "\xC3\xA9\xC3\xA9", "csv");
    EXPECT_EQ(cut, std::string(115, 'a') + ".csv");
}

TEST(CalibrationTimeText, MillisecondsAlwaysMicrosecondsWhenSet) {
    EXPECT_EQ(calibrationTimeText(platform::DateTime::utc(2025, 5, 1, 9, 30)), "2025-05-01T09:30:00.000Z");
    EXPECT_EQ(calibrationTimeText(platform::DateTime::utc(2025, 5, 1, 9, 30, 0, 1500)), "2025-05-01T09:30:00.001500Z");
}

TEST_F(CalibrationApiTest, AccessModeOnAsksGrpcOnly) {
    auto f = client(GrpcMode::on).access("s1");
    ASSERT_TRUE(settle(f));
    ASSERT_FALSE(f.hasError());
    EXPECT_TRUE(f.get().isAdmin);
    EXPECT_EQ(service.calls, 1);
    EXPECT_EQ(rest.count("/spaces/s1/calibration/access"), 0u);
}

TEST_F(CalibrationApiTest, AccessModeOffAsksRestOnly) {
    auto f = client(GrpcMode::off).access("s1");
    ASSERT_TRUE(settle(f));
    ASSERT_FALSE(f.hasError());
    EXPECT_TRUE(f.get().isStaff);
    EXPECT_EQ(service.calls, 0);
}

TEST_F(CalibrationApiTest, AccessReplaysInternalAndTimeOutOverRest) {
    for (auto code : {grpc::StatusCode::INTERNAL, grpc::StatusCode::DEADLINE_EXCEEDED, grpc::StatusCode::UNAVAILABLE,
                      grpc::StatusCode::UNIMPLEMENTED, grpc::StatusCode::UNAUTHENTICATED}) {
        SCOPED_TRACE(code);
        service.status = grpc::Status(code, "scripted");
        const std::size_t before = rest.count("/spaces/s1/calibration/access");
        auto f = client(GrpcMode::on).access("s1");
        ASSERT_TRUE(settle(f));
        ASSERT_FALSE(f.hasError());
        EXPECT_TRUE(f.get().isStaff);
        EXPECT_EQ(rest.count("/spaces/s1/calibration/access"), before + 1);
    }
}

TEST_F(CalibrationApiTest, AccessSoftensNotFoundAndUnavailableOnly) {
    accessStatus = 404;
    auto notFound = client(GrpcMode::off).access("s1");
    ASSERT_TRUE(settle(notFound));
    ASSERT_FALSE(notFound.hasError());
    EXPECT_FALSE(notFound.get().available);
    accessStatus = 503;
    auto unavailable = client(GrpcMode::off).access("s1");
    ASSERT_TRUE(settle(unavailable));
    ASSERT_FALSE(unavailable.hasError());
    accessStatus = 500;
    auto failed = client(GrpcMode::off).access("s1");
    ASSERT_TRUE(settle(failed));
    EXPECT_EQ(failureOf(failed).status, 500);
    // The same over gRPC: the reason for "not yet" is softened too.
    service.error = "failed_precondition:calibration_unavailable";
    auto viaGrpc = client(GrpcMode::on).access("s1");
    ASSERT_TRUE(settle(viaGrpc));
    ASSERT_FALSE(viaGrpc.hasError());
    EXPECT_FALSE(viaGrpc.get().available);
}

TEST_F(CalibrationApiTest, ARoundReadIsConvertedFromGrpcAndReplayedOnInternal) {
    auto viaGrpc = client(GrpcMode::on).round("r3");
    ASSERT_TRUE(settle(viaGrpc));
    ASSERT_FALSE(viaGrpc.hasError());
    ASSERT_EQ(viaGrpc.get().cases.size(), 1u);
    EXPECT_EQ(viaGrpc.get().cases[0].slotId, "grpc-slot");
    EXPECT_EQ(rest.count("/calibration_rounds/r3"), 0u);
    service.status = grpc::Status(grpc::StatusCode::INTERNAL, "scripted");
    auto replayed = client(GrpcMode::on).round("r3");
    ASSERT_TRUE(settle(replayed));
    ASSERT_FALSE(replayed.hasError());
    EXPECT_EQ(replayed.get().cases[0].slotId, "rest-slot");
    EXPECT_EQ(rest.count("/calibration_rounds/r3"), 1u);
}

TEST_F(CalibrationApiTest, AShadowReadAnswersFromRestAndAsksGrpcBeside) {
    auto f = client(GrpcMode::shadow).round("r3");
    ASSERT_TRUE(settle(f));
    ASSERT_FALSE(f.hasError());
    EXPECT_EQ(f.get().cases[0].slotId, "rest-slot");
    for (int i = 0; i < 2000 && service.calls == 0; ++i) {
        loop.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(service.calls, 1);
}

TEST_F(CalibrationApiTest, AWriteIsNotReplayedOnInternalOrUnavailable) {
    service.status = grpc::Status(grpc::StatusCode::INTERNAL, "scripted");
    auto internal = client(GrpcMode::on).close("r1");
    ASSERT_TRUE(settle(internal));
    CbdeApiException e = failureOf(internal);
    EXPECT_EQ(e.status, 500);
    EXPECT_EQ(e.error, "Request failed");
    service.status = grpc::Status(grpc::StatusCode::UNAVAILABLE, "scripted");
    auto unavailable = client(GrpcMode::on).close("r1");
    ASSERT_TRUE(settle(unavailable));
    EXPECT_EQ(failureOf(unavailable).status, 0);
    EXPECT_EQ(rest.count("/calibration_rounds/r1/close"), 0u);
    service.status = grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "scripted");
    auto missing = client(GrpcMode::on).close("r1");
    ASSERT_TRUE(settle(missing));
    EXPECT_FALSE(missing.hasError());
    EXPECT_EQ(rest.count("/calibration_rounds/r1/close"), 1u);
}

TEST_F(CalibrationApiTest, AReplyErrorFailsTheWriteWithItsReason) {
    service.error = "failed_precondition:round_closed";
    auto f = client(GrpcMode::on).close("r1");
    ASSERT_TRUE(settle(f));
    CbdeApiException e = failureOf(f);
    EXPECT_EQ(e.status, 409);
    EXPECT_EQ(e.code, std::optional<std::string>("round_closed"));
}

TEST_F(CalibrationApiTest, AnIdempotentWriteReplaysInternalAndNeverShadows) {
    service.status = grpc::Status(grpc::StatusCode::INTERNAL, "scripted");
    auto replayed = client(GrpcMode::on).saveGrade("r1", "slot1", {{"k", 3}});
    ASSERT_TRUE(settle(replayed));
    EXPECT_FALSE(replayed.hasError());
    EXPECT_EQ(rest.count("/calibration_rounds/r1/grades/slot1"), 1u);
    service.status = grpc::Status::OK;
    const int before = service.calls;
    auto shadowed = client(GrpcMode::shadow).saveGrade("r1", "slot1", {{"k", 3}});
    ASSERT_TRUE(settle(shadowed));
    EXPECT_FALSE(shadowed.hasError());
    EXPECT_EQ(rest.count("/calibration_rounds/r1/grades/slot1"), 2u);
    EXPECT_EQ(service.calls, before);
    const std::string body = rest.requests().back().body;
    EXPECT_EQ(nlohmann::json::parse(body), nlohmann::json::parse(R"({"response_json":{"k":3}})"));
}

TEST_F(CalibrationApiTest, ListAndObjectEnvelopesDifferOnABareArray) {
    auto rounds = client(GrpcMode::off).myRounds();
    ASSERT_TRUE(settle(rounds));
    ASSERT_FALSE(rounds.hasError());
    EXPECT_TRUE(rounds.get().empty());
    auto round = client(GrpcMode::off).round("r1");
    ASSERT_TRUE(settle(round));
    EXPECT_EQ(failureOf(round).error, "Unexpected response");
}

TEST_F(CalibrationApiTest, ARestErrorWhoseTextIsNotTextKeepsItsCode) {
    auto f = client(GrpcMode::off).round("r2");
    ASSERT_TRUE(settle(f));
    CbdeApiException e = failureOf(f);
    EXPECT_EQ(e.status, 409);
    EXPECT_NE(e.error, "42");
    EXPECT_EQ(e.code, std::optional<std::string>("round_closed"));
}

TEST_F(CalibrationApiTest, ARestExportIsNamedSafely) {
    auto plain = client(GrpcMode::off).exportRound("r1", "csv");
    ASSERT_TRUE(settle(plain));
    ASSERT_FALSE(plain.hasError());
    EXPECT_EQ(plain.get().fileName, "calibration-evidence.csv");
    EXPECT_EQ(std::string(plain.get().bytes.begin(), plain.get().bytes.end()), "a,b\n1,2\n");
    restExportName = "../../x";
    auto hostile = client(GrpcMode::off).exportRound("r1", "csv");
    ASSERT_TRUE(settle(hostile));
    ASSERT_FALSE(hostile.hasError());
    EXPECT_EQ(hostile.get().fileName, "x.csv");
}

TEST_F(CalibrationApiTest, AGrpcExportIsNamedSafely) {
    service.exportName = "../secret/.bashrc";
    auto f = client(GrpcMode::on).exportRound("r1", "pdf");
    ASSERT_TRUE(settle(f));
    ASSERT_FALSE(f.hasError()) << failureOf(f).error;
    EXPECT_EQ(f.get().fileName, "bashrc.pdf");
}

TEST_F(CalibrationApiTest, ASixMebibyteExportArrivesOverGrpc) {
    std::string file(6 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 7 % 253);
    service.exportBytes = file;
    auto f = client(GrpcMode::on).exportRound("r1", "pdf");
    ASSERT_TRUE(settle(f));
    ASSERT_FALSE(f.hasError()) << failureOf(f).error;
    ASSERT_EQ(f.get().bytes.size(), 6u * 1024 * 1024);
    EXPECT_TRUE(std::equal(file.begin(), file.end(), f.get().bytes.begin(),
                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    EXPECT_EQ(f.get().fileName, "calibration-evidence.pdf");
    EXPECT_EQ(rest.count("/calibration_rounds/r1/export"), 0u);
}

TEST_F(CalibrationApiTest, ARoundWithoutADueTimeSendsNoneOnEitherRoad) {
    const auto due = platform::DateTime::utc(2025, 5, 1, 9, 30);
    auto plain = client(GrpcMode::off).createRound(roundFor(std::nullopt));
    auto dated = client(GrpcMode::off).createRound(roundFor(due));
    ASSERT_TRUE(settle(plain));
    ASSERT_TRUE(settle(dated));
    EXPECT_EQ(plain.get(), "n1");
    {
        std::lock_guard lock(restMutex);
        ASSERT_EQ(createBodies.size(), 2u);
        // Both go out at once on their own connections: the server may read
        // either first.
        const bool datedFirst = createBodies[0].contains("due_at");
        const auto& undated = createBodies[datedFirst ? 1 : 0];
        const auto& withDue = createBodies[datedFirst ? 0 : 1];
        EXPECT_FALSE(undated.contains("due_at")) << undated.dump();
        EXPECT_EQ(withDue["due_at"], "2025-05-01T09:30:00.000Z");
        EXPECT_EQ(withDue["submission_ids"], (nlohmann::ordered_json{"a", "b", "c"}));
        EXPECT_EQ(withDue["reveal_policy"], "after_close");
        EXPECT_EQ(withDue["show_case_text"], true);
    }
    auto overGrpc = client(GrpcMode::on).createRound(roundFor(std::nullopt));
    ASSERT_TRUE(settle(overGrpc));
    EXPECT_EQ(overGrpc.get(), "g1");
    {
        std::lock_guard lock(service.mutex);
        EXPECT_FALSE(service.lastCreate.has_due_at());
        EXPECT_EQ(service.lastCreate.participant_ids_size(), 2);
    }
    auto datedGrpc = client(GrpcMode::on).createRound(roundFor(due));
    ASSERT_TRUE(settle(datedGrpc));
    std::lock_guard lock(service.mutex);
    ASSERT_TRUE(service.lastCreate.has_due_at());
    EXPECT_EQ(service.lastCreate.due_at().seconds(), due.millisecondsSinceEpoch() / 1000);
    EXPECT_EQ(service.lastCreate.reveal_policy(), "after_close");
    EXPECT_TRUE(service.lastCreate.show_case_text());
}

using Json = nlohmann::ordered_json;

// Two answers compared as a shadow read compares them: `same` when only what
// the rule leaves out differs.
struct ComparatorCase {
    const char* name;
    std::function<bool(const Json&, const Json&)> compare;
    Json rest;
    Json grpc;
    bool same;
};

template <class Record>
std::vector<Record> listOf(const Json& list) {
    std::vector<Record> out;
    for (const Json& j : list) out.push_back(Record::fromJson(j));
    return out;
}

TEST(CalibrationShadowComparators, EachComparesWhatItsRuleNamesAndNothingElse) {
    auto access = [](const Json& a, const Json& b) {
        return sameCalibrationAccess(CalibrationAccess::fromJson(a), CalibrationAccess::fromJson(b));
    };
    auto rounds = [](const Json& a, const Json& b) {
        return sameCalibrationRounds(listOf<CalibrationRoundSummary>(a), listOf<CalibrationRoundSummary>(b));
    };
    auto school = [](const Json& a, const Json& b) {
        auto read = [](const Json& j) {
            return CalibrationSchoolRounds{listOf<CalibrationRoundSummary>(j["rounds"]), listOf<CalibrationTrendPoint>(j["trend"])};
        };
        return sameCalibrationSchoolRounds(read(a), read(b));
    };
    auto candidates = [](const Json& a, const Json& b) {
        return sameCalibrationCandidates(CalibrationCandidates::fromJson(a), CalibrationCandidates::fromJson(b));
    };
    auto round = [](const Json& a, const Json& b) {
        return sameCalibrationRound(CalibrationRoundDetail::fromJson(a), CalibrationRoundDetail::fromJson(b));
    };
    auto report = [](const Json& a, const Json& b) {
        return sameCalibrationReport(CalibrationReport::fromJson(a), CalibrationReport::fromJson(b));
    };
    auto anchors = [](const Json& a, const Json& b) {
        return sameCalibrationAnchors(listOf<CalibrationAnchor>(a), listOf<CalibrationAnchor>(b));
    };
    auto exemplars = [](const Json& a, const Json& b) {
        return sameCalibrationExemplars(listOf<CalibrationExemplarRound>(a), listOf<CalibrationExemplarRound>(b));
    };
    const Json detail = {{"role", "admin"},
                         {"can_grade", true},
                         {"cases", {{{"slot_id", "s1"}, {"label", "Case A"}}, {{"slot_id", "s2"}}}},
                         {"my_grades", {{{"slot_id", "s1"}, {"response_json", {{"q", 1}}}}}}};
    auto with = [](Json j, const char* key, Json value) {
        j[key] = std::move(value);
        return j;
    };
    const Json reportJson = {{"view", "admin"},
                             {"overall", {{"graders", 3}, {"mean_alpha", 0.7}}},
                             {"items", {{{"key", "q1"}}, {{"key", "q2"}}}},
                             {"trend", {{{"name", "r"}}}}};
    const std::vector<ComparatorCase> cases = {
        {"access equal", access, {{"available", true}, {"is_admin", true}}, {{"available", true}, {"is_admin", true}}, true},
        {"access staff differs", access, {{"available", true}}, {{"available", true}, {"is_staff", true}}, false},
        {"rounds: names may differ", rounds, {{{"id", "a"}, {"name", "x"}}, {{"id", "b"}}},
         {{{"id", "a"}, {"name", "y"}}, {{"id", "b"}}}, true},
        {"rounds: order matters", rounds, {{{"id", "a"}}, {{"id", "b"}}}, {{{"id", "b"}}, {{"id", "a"}}}, false},
        {"school: trend length", school, {{"rounds", {{{"id", "a"}}}}, {"trend", {{{"name", "t"}}}}},
         {{"rounds", {{{"id", "a"}}}}, {"trend", Json::array()}}, false},
        {"school: trend content may differ", school, {{"rounds", {{{"id", "a"}}}}, {"trend", {{{"name", "t"}}}}},
         {{"rounds", {{{"id", "a"}}}}, {"trend", {{{"name", "u"}}}}}, true},
        {"candidates: faculty ids", candidates, {{"faculty", {{{"id", "f1"}}}}}, {{"faculty", {{{"id", "f2"}}}}}, false},
        {"candidates: titles may differ", candidates, {{"cases", {{{"submission_id", "c1"}, {"title", "x"}}}}},
         {{"cases", {{{"submission_id", "c1"}, {"title", "y"}}}}}, true},
        {"candidates: rubric ids", candidates, {{"rubrics", {{{"id", "r1"}}}}}, {{"rubrics", {{{"id", "r1"}}, {{"id", "r2"}}}}},
         false},
        {"round equal but labels", round, detail,
         with(detail, "cases", {{{"slot_id", "s1"}, {"label", "Case Z"}}, {{"slot_id", "s2"}}}), true},
        {"round role", round, detail, with(detail, "role", "participant"), false},
        {"round can grade", round, detail, with(detail, "can_grade", false), false},
        {"round slot order", round, detail, with(detail, "cases", {{{"slot_id", "s2"}}, {{"slot_id", "s1"}}}), false},
        {"round grade count", round, detail, with(detail, "my_grades", Json::array()), false},
        {"round grade content may differ", round, detail,
         with(detail, "my_grades", {{{"slot_id", "s1"}, {"response_json", {{"q", 2}}}}}), true},
        {"report equal but means", report, reportJson,
         with(reportJson, "overall", {{"graders", 3}, {"mean_alpha", 0.1}}), true},
        {"report view", report, reportJson, with(reportJson, "view", "grader"), false},
        {"report grader count", report, reportJson, with(reportJson, "overall", {{"graders", 4}}), false},
        {"report items", report, reportJson, with(reportJson, "items", {{{"key", "q1"}}}), false},
        {"report trend", report, reportJson, with(reportJson, "trend", Json::array()), false},
        {"anchors equal but rationale", anchors, {{{"slot_id", "s"}, {"item_key", "k"}, {"value", 3}, {"rationale", "a"}}},
         {{{"slot_id", "s"}, {"item_key", "k"}, {"value", 3}, {"rationale", "b"}}}, true},
        {"anchors value", anchors, {{{"slot_id", "s"}, {"item_key", "k"}, {"value", 3}}},
         {{{"slot_id", "s"}, {"item_key", "k"}, {"value", 4}}}, false},
        {"anchors item", anchors, {{{"slot_id", "s"}, {"item_key", "k"}}}, {{{"slot_id", "s"}, {"item_key", "j"}}}, false},
        {"exemplars equal but names", exemplars, {{{"round_id", "r"}, {"round_name", "a"}, {"cases", {{{"label", "A"}}}}}},
         {{{"round_id", "r"}, {"round_name", "b"}, {"cases", {{{"label", "B"}}}}}}, true},
        {"exemplars case count", exemplars, {{{"round_id", "r"}, {"cases", {{{"label", "A"}}}}}},
         {{{"round_id", "r"}, {"cases", Json::array()}}}, false},
        {"exemplars round ids", exemplars, {{{"round_id", "r"}}}, {{{"round_id", "q"}}}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.compare(c.rest, c.grpc), c.same) << c.name;
}

}  // namespace
}  // namespace quorvane
