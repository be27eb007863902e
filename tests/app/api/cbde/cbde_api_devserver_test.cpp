// The education client against the local backend: the three reads over
// REST, over gRPC and in shadow, every answer shape the readers take, the
// failure type from HTTP and from gRPC codes, ids kept inside their path
// segment, and the course assignments' writes.
#include <gtest/gtest.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <nlohmann/json.hpp>

#include "app/api/cbde_api.h"
#include "app/services/grpc/contract/cbde_service_client.h"
#include "app/services/grpc/contract/grpc_status_error.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "platform/http/interceptor.h"
#include "devserver/server/demo_seed.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/services/error_reporting/service_fixture.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
namespace v1 = ::vorn::v1;

struct CbdeRecorder : GrpcCallObserver {
    std::vector<GrpcCallEvent> events;
    void record(const GrpcCallEvent& e) override { events.push_back(e); }
};

class CbdeApiDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::DevServerOptions options = testing_repositories::devserverOptions();
        options.grpcPort = 0;
        options.requestLog = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
        };
        backend.start(fx.loop, std::move(options));
        grpc::SslCredentialsOptions ssl;
        ssl.pem_root_certs = backend.server->grpcRootCertificatePem();
        // What each request asked, query included, as the client sent it.
        backend.api->client()->interceptors().insert(
            backend.api->client()->interceptors().begin(),
            std::make_shared<platform::InterceptorsWrapper>([this](platform::RequestOptions o) {
                std::string line = o.method + " " + o.path;
                for (const auto& [key, values] : o.queryParameters)
                    for (const auto& v : values) line += " " + key + "=" + v;
                sent.push_back(line);
                return platform::makeReadyFuture(platform::RequestStep::next(std::move(o)));
            }));
        channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(backend.server->grpcPort()),
                                      grpc::SslCredentials(ssl));
    }

    template <class T>
    T value(platform::Future<T> f) {
        EXPECT_TRUE(testing_repositories::settleOn(fx.loop, f));
        return f.get();
    }
    template <class T>
    std::optional<CbdeApiException> failure(platform::Future<T> f) {
        EXPECT_TRUE(testing_repositories::settleOn(fx.loop, f));
        EXPECT_TRUE(f.hasError());
        try {
            f.get();
        } catch (const CbdeApiException& e) {
            return e;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not the education failure: " << e.what();
        }
        return std::nullopt;
    }

    ChannelCbdeGrpc realGrpc() {
        CbdeServiceClient client(channel, CallOptions{std::chrono::seconds(10),
                                                      {{"authorization", "Bearer " + backend.session.bearer.value_or("")}}});
        return ChannelCbdeGrpc([client]() { return std::make_shared<CbdeServiceClient>(client); });
    }
    std::shared_ptr<CbdeApi> api(std::optional<GrpcMode> mode, std::optional<ChannelCbdeGrpc> grpc = {}) {
        std::shared_ptr<RestFallback> fallback;
        if (mode)
            fallback = std::make_shared<RestFallback>([m = *mode](GrpcArea) { return m; }, recorder, [] { return true; });
        return std::make_shared<CbdeApi>(backend.api, fallback, grpc ? *grpc : realGrpc());
    }
    int asked(const std::string& contains) {
        int n = 0;
        for (const auto& line : sent) n += line.find(contains) != std::string::npos ? 1 : 0;
        return n;
    }
    int requests(const std::string& contains) {
        std::lock_guard lock(logMutex);
        int n = 0;
        for (const auto& line : log) n += line.find(contains) != std::string::npos ? 1 : 0;
        return n;
    }

    error_reporting_test::ServiceFixture fx;
    testing_repositories::SignedInDevserver backend;
    std::shared_ptr<grpc::Channel> channel;
    std::shared_ptr<CbdeRecorder> recorder = std::make_shared<CbdeRecorder>();
    std::mutex logMutex;
    std::vector<std::string> log;
    std::vector<std::string> sent;
    const std::string fixedPros = devserver::demoId("space", "umich-fixed-pros-3");
    const std::string school = devserver::demoId("space", "umich-dentistry");
    const std::string samCase = devserver::demoId("case", "student-crown-sam");
};

TEST_F(CbdeApiDevserverTest, TheQueueReadsTheSameOverRestAndGrpc) {
    const GradingQueueResult rest = value(api(std::nullopt)->getGradingQueue(100));
    EXPECT_TRUE(rest.canGrade);
    // Three wait for this grader; a claim held by a colleague is listed
    // and not counted.
    EXPECT_EQ(rest.pendingCount, 3);
    ASSERT_EQ(rest.items.size(), 4u);
    auto sams = [&](const GradingQueueResult& q) -> const CaseSubmissionModel* {
        for (const auto& i : q.items)
            if (i.caseId == samCase) return &i;
        return nullptr;
    };
    ASSERT_NE(sams(rest), nullptr);
    const CaseSubmissionModel& item = *sams(rest);
    EXPECT_EQ(item.caseId, samCase);
    EXPECT_EQ(item.status, CaseSubmissionStatus::selfSubmitted);
    EXPECT_EQ(item.contextName, "Fixed Prosthodontics III");
    EXPECT_EQ(item.assignmentName, "Crown Lab 1");
    EXPECT_EQ(item.assignmentDefaultCategoryId, "crown_prep");
    EXPECT_TRUE(item.assignmentDueAt);
    EXPECT_TRUE(item.gradingOrganizationIdKnown);
    EXPECT_EQ(item.procedureCategoryIds, (std::vector<std::string>{"crown_prep"}));

    const GradingQueueResult grpc = value(api(GrpcMode::on)->getGradingQueue(100));
    EXPECT_TRUE(sameGradingQueue(rest, grpc));
    ASSERT_NE(sams(grpc), nullptr);
    EXPECT_EQ(sams(grpc)->contextName, item.contextName);
    EXPECT_EQ(sams(grpc)->gradingOrganizationId, item.gradingOrganizationId);
    EXPECT_EQ(sams(grpc)->createdAt.microsecondsSinceEpoch(), item.createdAt.microsecondsSinceEpoch());
    ASSERT_EQ(recorder->events.size(), 1u);
    EXPECT_EQ(recorder->events[0].outcome, GrpcCallOutcome::grpc);
    EXPECT_EQ(recorder->events[0].operation, "getGradingQueue");

    const GradingQueueResult summary = value(api(std::nullopt)->getGradingQueue(50, std::nullopt, true));
    EXPECT_EQ(summary.pendingCount, 3);
    EXPECT_TRUE(summary.items.empty());
    EXPECT_EQ(asked("summary_only=true"), 1);
    EXPECT_EQ(asked("summary_only=false"), 0);
    EXPECT_EQ(asked("status="), 0);
    const auto reviewing =
        value(api(GrpcMode::on)->getGradingQueue(100, CaseSubmissionStatus::facultyReviewing));
    EXPECT_EQ(reviewing.items.size(), 2u);
}

TEST_F(CbdeApiDevserverTest, CaseAndSpaceListingsOverBothRoads) {
    for (auto mode : {std::optional<GrpcMode>(), std::optional<GrpcMode>(GrpcMode::on)}) {
        auto client = api(mode);
        const auto caseList = value(client->listSubmissions(samCase));
        ASSERT_EQ(caseList.size(), 1u);
        // The case listing over gRPC says nothing of the organization.
        EXPECT_EQ(caseList[0].gradingOrganizationIdKnown, !mode.has_value());
        // Four of the education seed and Aisha Bello's two signed-off crowns.
        const auto course = value(client->listCourseSubmissions(fixedPros));
        EXPECT_EQ(course.size(), 6u);
        EXPECT_TRUE(course[0].gradingOrganizationIdKnown);
        const auto signedOff = value(client->listCourseSubmissions(fixedPros, CaseSubmissionStatus::signedOff));
        ASSERT_EQ(signedOff.size(), 3u);
        EXPECT_TRUE(signedOff[0].signedOffAt);
        // The school's submissions made outside any course.
        const auto cross = value(client->listCrossCourseSubmissions(school));
        EXPECT_EQ(cross.size(), 2u);
    }
    EXPECT_EQ(asked("cross_course=true"), 1);
}

TEST_F(CbdeApiDevserverTest, ShadowAnswersRestAndComparesInTheBackground) {
    const auto list = value(api(GrpcMode::shadow)->listCourseSubmissions(fixedPros));
    EXPECT_EQ(list.size(), 6u);
    for (int i = 0; i < 500 && recorder->events.empty(); ++i) {
        fx.loop.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(recorder->events.size(), 1u);
    EXPECT_EQ(recorder->events[0].outcome, GrpcCallOutcome::shadowMatch);
    // The same submissions in another order do not match.
    CaseSubmissionList reversed(list.rbegin(), list.rend());
    EXPECT_FALSE(sameSubmissionList(list, reversed));
    EXPECT_TRUE(sameSubmissionList(list, list));
}

TEST_F(CbdeApiDevserverTest, GrpcFailuresBecomeTheEducationFailureByCode) {
    struct Case {
        GrpcStatusCode code;
        int status;
        const char* error;
    };
    const Case cases[] = {
        {GrpcStatusCode::invalidArgument, 400, "Invalid request"},
        {GrpcStatusCode::notFound, 404, "Not found"},
        {GrpcStatusCode::permissionDenied, 403, "You do not have access to this."},
        {GrpcStatusCode::failedPrecondition, 400, "Invalid request"},
        {GrpcStatusCode::deadlineExceeded, 500, "Request failed"},
        {GrpcStatusCode::alreadyExists, 500, "Request failed"},
    };
    for (const Case& c : cases) {
        ChannelCbdeGrpc failing([code = c.code]() -> std::shared_ptr<CbdeServiceClient> {
            throw GrpcStatusError(code, "injected");
        });
        auto e = failure(api(GrpcMode::on, failing)->getGradingQueue());
        ASSERT_TRUE(e) << static_cast<int>(c.code);
        EXPECT_EQ(e->status, c.status);
        EXPECT_EQ(e->error, c.error);
        EXPECT_FALSE(e->code);
        EXPECT_FALSE(e->details);
    }
    // Unimplemented, unavailable and unauthenticated reads go over REST instead.
    for (auto code : {GrpcStatusCode::unimplemented, GrpcStatusCode::unavailable, GrpcStatusCode::unauthenticated}) {
        ChannelCbdeGrpc failing([code]() -> std::shared_ptr<CbdeServiceClient> { throw GrpcStatusError(code, "injected"); });
        EXPECT_EQ(value(api(GrpcMode::on, failing)->listCourseSubmissions(fixedPros)).size(), 6u);
    }
    // No channel at all: REST as well.
    ChannelCbdeGrpc none([]() -> std::shared_ptr<CbdeServiceClient> { return nullptr; });
    EXPECT_EQ(value(api(GrpcMode::on, none)->listSubmissions(samCase)).size(), 1u);
    // The in-band refusal of another school's listing is permission denied.
    auto refused = failure(api(GrpcMode::on)->listCrossCourseSubmissions(devserver::demoId("space", "endo-forum")));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    EXPECT_EQ(refused->error, "You do not have access to this.");
    EXPECT_EQ(std::string(refused->what()), "CbdeApiException(403): You do not have access to this.");
}

TEST_F(CbdeApiDevserverTest, HttpFailuresKeepTheAnswersSentenceCodeAndDetails) {
    auto client = api(std::nullopt);
    // Dana's own case to a course she teaches: she is not enrolled.
    auto notEnrolled = failure(client->createSubmission(devserver::demoId("case", "crown-upper-molar"), fixedPros));
    ASSERT_TRUE(notEnrolled);
    EXPECT_EQ(notEnrolled->status, 403);
    EXPECT_EQ(notEnrolled->code, "not_enrolled");
    EXPECT_EQ(std::string(notEnrolled->what()),
              "CbdeApiException(403 [not_enrolled]): Only students enrolled in this course can submit to it.");
    // Aisha's submission is claimed by Helen Brooks.
    auto claimed = failure(client->patchSubmission(devserver::demoId("case", "student-crown-aisha"),
                                                   devserver::demoId("submission", "student-crown-aisha"),
                                                   CaseSubmissionStatus::facultyReviewing));
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->status, 409);
    EXPECT_EQ(claimed->code, "already_claimed");
    ASSERT_TRUE(claimed->details);
    EXPECT_EQ((*claimed->details)["claimed_by"], devserver::demoMemberId("helen-brooks"));
    auto missing = failure(client->listSubmissions("no-such-case"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    // An id is one segment: a "/", "?" or ".." stays inside it.
    for (const std::string& hostile : std::vector<std::string>{"../spaces/" + fixedPros, "x?status=draft", "a/b"}) {
        auto e = failure(client->listSubmissions(hostile));
        ASSERT_TRUE(e) << hostile;
        EXPECT_EQ(e->status, 404) << hostile;
    }
    EXPECT_EQ(requests("GET /spaces/"), 0);
    // An empty id never leaves the device.
    const int before = requests("/cases/");
    auto empty = failure(client->listSubmissions(""));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 400);
    EXPECT_TRUE(failure(client->patchAssignment(fixedPros, "", {})));
    EXPECT_EQ(requests("/cases/"), before);
}

// The access gate refuses with its bare word; the education failure says
// the sentence for a refusal instead.
TEST_F(CbdeApiDevserverTest, AGateRefusalOfACourseWriteReadsAsNoAccess) {
    ApiConfig config;
    config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(backend.server->port());
    config.oauthClientId = "11111111-2222-3333-4444-555555555555";
    auto sso = VexoInstance::create(backend.session.hooks(), config.ssoBaseUrl(), config);
    auto signIn = sso->client()->post("/public/auth/v2", platform::RequestData::json(nlohmann::ordered_json{
                                                             {"email", "sam.okafor@quorvane.test"},
                                                             {"password", "test-demo-password"}}));
    ASSERT_TRUE(testing_repositories::settleOn(fx.loop, signIn));
    ASSERT_FALSE(signIn.hasError());
    backend.session.bearer = signIn.get().data.json()->value("access_token", "");
    // Sam studies the course: writing its assignments is its faculty's.
    auto refused = failure(api(std::nullopt)->createAssignment(fixedPros, "Sam's own lab"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    EXPECT_EQ(refused->error, "You do not have access to this.");
    EXPECT_EQ(refused->code, std::optional<std::string>("forbidden"));
}

TEST_F(CbdeApiDevserverTest, AssignmentsAreCreatedPatchedArchivedAndCleared) {
    auto client = api(std::nullopt);
    EXPECT_EQ(value(client->listAssignments(fixedPros, false)).size(), 2u);
    EXPECT_EQ(value(client->listAssignments(fixedPros, true)).size(), 3u);
    const auto due = platform::DateTime::utc(2026, 6, 1, 17, 0);
    const AssignmentModel made =
        value(client->createAssignment(fixedPros, "Endo Lab 1", std::string(""), due, std::string("crown_prep")));
    EXPECT_EQ(made.name, "Endo Lab 1");
    EXPECT_FALSE(made.description);
    ASSERT_TRUE(made.dueAt);
    EXPECT_TRUE(made.dueAt->isAtSameMomentAs(due));
    EXPECT_EQ(made.createdBy, devserver::demoMemberId("dana-reyes"));
    AssignmentPatch patch;
    patch.clearDueAt = true;
    patch.clearDefaultCategoryId = true;
    patch.description = "Bench-top endo";
    EXPECT_EQ(patch.body().dump(), R"({"description":"Bench-top endo","due_at":null,"default_category_id":null})");
    const AssignmentModel changed = value(client->patchAssignment(fixedPros, made.id, patch));
    EXPECT_FALSE(changed.dueAt);
    EXPECT_FALSE(changed.defaultCategoryId);
    EXPECT_EQ(changed.description, "Bench-top endo");
    EXPECT_EQ(changed.name, "Endo Lab 1");
    AssignmentPatch archive;
    archive.archivedAt = platform::DateTime::utc(2026, 2, 1);
    EXPECT_TRUE(value(client->patchAssignment(fixedPros, made.id, archive)).archivedAt);
    EXPECT_EQ(value(client->listAssignments(fixedPros, false)).size(), 2u);
    AssignmentPatch unarchive;
    unarchive.clearArchivedAt = true;
    EXPECT_FALSE(value(client->patchAssignment(fixedPros, made.id, unarchive)).archivedAt);
    EXPECT_EQ(value(client->listAssignments(fixedPros, false)).size(), 3u);
    EXPECT_EQ(AssignmentPatch{}.body().dump(), "{}");
}

TEST_F(CbdeApiDevserverTest, CategoriesTemplatesAndTheRestOfTheReads) {
    auto client = api(std::nullopt);
    const auto categories = value(client->listProcedureCategories());
    ASSERT_EQ(categories.size(), 4u);
    EXPECT_EQ(categories[0].id, "crown_prep");
    TemplateQuery q;
    q.limit = 1;
    q.kind = CbdeTemplateKind::faculty;
    q.organizationId = devserver::demoId("organization", "umich-dentistry");
    q.procedureCategoryId = "crown_prep";
    const auto templates = value(client->listTemplates(q));
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_EQ(templates[0].kind, CbdeTemplateKind::faculty);
    EXPECT_EQ(templates[0].schemaJson.fields.front().key, "competency_signoff");
    EXPECT_TRUE(value(client->resolveTemplate(CbdeTemplateKind::self, "crown_prep", fixedPros)));
    EXPECT_FALSE(value(client->resolveTemplate(CbdeTemplateKind::self, "srp", fixedPros)));
    EXPECT_TRUE(value(client->rubricAccess(fixedPros)).canEdit);
    EXPECT_EQ(value(client->epaFramework(q.organizationId)).labelFor("care_plan"), "2. Plan care");
    const auto assessments = value(client->listAssessments(samCase));
    ASSERT_EQ(assessments.size(), 1u);
    EXPECT_TRUE(CaseAssessmentRecord::fromJson(assessments[0]).isSelf());
    EXPECT_EQ(asked("include_superseded=false"), 1);
    auto notYours = failure(client->getCompetencyProgress(devserver::demoMemberId("marcus-chen")));
    ASSERT_TRUE(notYours);
    EXPECT_EQ(notYours->status, 403);
    const auto progress = value(client->getCompetencyProgress(devserver::demoMemberId("ben-carter")));
    // His course crown and his signed-off case logged outside a course.
    EXPECT_EQ(progress.totalSignedOff, 2);
    EXPECT_EQ(value(client->getStudentFeedback(devserver::demoMemberId("dana-reyes"))).size(), 0u);
}

}  // namespace
}  // namespace quorvane
