#include "app/views/cbde/providers/cbde_providers.h"

#include <chrono>
#include <exception>

#include "app/api/vexo_instance.h"
#include "app/core/startup_trace/startup_gate.h"
#include "app/providers/cbde/grading_queue_summary.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/grpc/contract/cbde_service_client.h"
#include "app/services/grpc/dispatch/grpc_dispatch_providers.h"
#include "app/services/grpc/dispatch/grpc_method.h"
#include "app/views/spaces/utils/space_tree_providers.h"
#include "platform/state/cache_for.h"
#include "platform/state/providers.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;
using platform::Ref;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

std::shared_ptr<CbdeApi> educationApi(const Ref& ref) { return ref.watch(cbdeApiProvider); }

Future<GradingQueueResult> summaryFetch(std::shared_ptr<CbdeApi> api) {
    std::optional<GradingQueueResult> result;
    try {
        auto pending = api->getGradingQueue(50, std::nullopt, true);
        result.emplace(co_await std::move(pending));
    } catch (...) {
        // No badge rather than an error: the next refresh asks again.
    }
    co_return result.value_or(GradingQueueResult{});
}

Future<GradingQueueResult> buildGradingQueueSummary(Ref ref) {
    const std::optional<std::string> member = ref.watch(currentUserIdProvider);
    if (!member || member->empty()) return platform::makeReadyFuture(GradingQueueResult{});
    // Watched before the gate so that opening it changes nothing else.
    std::shared_ptr<CbdeApi> api = educationApi(ref);
    if (!ref.watch(startupWorkReleasedProvider)) return platform::makeReadyFuture(GradingQueueResult{});
    platform::cacheFor(ref, 120s);
    auto timer = std::make_shared<platform::TimerHandle>(
        ref.container().loop().postDelayed(120s, [ref] { ref.invalidateSelf(); }));
    ref.onDispose([timer] { timer->cancel(); });
    return summaryFetch(std::move(api));
}

bool buildIsCbdeStudent(Ref ref) {
    const std::optional<std::string> member = ref.watch(currentUserIdProvider);
    if (!member || member->empty()) return false;
    if (ref.watch(currentUserIsFacultyProvider)) return false;
    const auto spaces = ref.watch(userSpacesProvider(*member));
    const auto* list = spaces.valueOrNull();
    if (list == nullptr) return false;
    for (const SpaceModel& s : *list) {
        if (s.currentUserRole != SpaceRole::member) continue;
        if (s.subspaceKind == SubspaceKind::course || s.templateId == "dental_school") return true;
    }
    return false;
}

Future<std::vector<SpaceModel>> enrolledCourses(Ref ref, std::string member) {
    auto pending = ref.watchFuture(userSpacesProvider(member));
    auto spaces = co_await std::move(pending);
    std::vector<SpaceModel> out;
    for (const SpaceModel& s : spaces)
        if (s.subspaceKind == SubspaceKind::course && s.currentUserRole == SpaceRole::member) out.push_back(s);
    co_return out;
}

Future<std::vector<CaseAssessmentRecord>> assessmentRecords(Ref ref, std::string caseId) {
    auto pending = ref.watchFuture(caseAssessmentsProvider(CaseAssessmentsKey{caseId, false}));
    auto objects = co_await std::move(pending);
    std::vector<CaseAssessmentRecord> out;
    for (const Json& o : objects) out.push_back(CaseAssessmentRecord::fromJson(o));
    co_return out;
}

Future<std::optional<CaseReviewTemplate>> templateFor(std::shared_ptr<CbdeApi> api, CaseReviewTemplateKey key) {
    if (key.organizationId && !key.organizationId->empty()) {
        TemplateQuery q;
        q.limit = 1;
        q.kind = key.kind;
        q.organizationId = key.organizationId;
        q.procedureCategoryId = key.procedureCategoryId;
        auto pending = api->listTemplates(q);
        auto found = co_await std::move(pending);
        if (!found.empty()) co_return found.front();
    }
    TemplateQuery q;
    q.limit = 1;
    q.kind = key.kind;
    q.procedureCategoryId = key.procedureCategoryId;
    auto pending = api->listTemplates(q);
    auto found = co_await std::move(pending);
    if (found.empty()) co_return std::nullopt;
    co_return found.front();
}

Future<EpaFramework> frameworkOrDefaults(std::shared_ptr<CbdeApi> api, std::string organizationId) {
    std::optional<EpaFramework> framework;
    try {
        auto pending = api->epaFramework(organizationId.empty() ? std::nullopt : std::optional(organizationId));
        framework.emplace(co_await std::move(pending));
    } catch (...) {
        // The built-in domains stand in for a framework that cannot be read.
    }
    co_return framework.value_or(EpaFramework::defaults());
}

std::string statusText(const std::optional<CaseSubmissionStatus>& status) {
    return status ? caseSubmissionStatusWire(*status) : "null";
}

}  // namespace

std::string toProviderArgText(const CaseAssessmentsKey& key) {
    return "\"" + key.caseId + "\", includeSuperseded: " + (key.includeSuperseded ? "true" : "false");
}

std::string toProviderArgText(const CourseSubmissionsKey& key) {
    return "\"" + key.spaceId + "\", limit: " + std::to_string(key.limit) + ", offset: " + std::to_string(key.offset) +
           ", status: " + statusText(key.status);
}

std::string toProviderArgText(const AssignmentsKey& key) {
    return "\"" + key.courseSpaceId + "\", includeArchived: " + (key.includeArchived ? "true" : "false");
}

std::string toProviderArgText(const CaseReviewTemplateKey& key) {
    return "kind: " + cbdeTemplateKindWire(key.kind) + ", organizationId: " + key.organizationId.value_or("null") +
           ", procedureCategoryId: \"" + key.procedureCategoryId + "\"";
}

const platform::Provider<std::shared_ptr<CbdeApi>> cbdeApiProvider(
    "cbdeApiProvider",
    [](Ref ref) {
        GrpcClientGetter<CbdeServiceClient> client = grpcClientGetter<CbdeServiceClient>(ref);
        ChannelCbdeGrpc grpc([client]() -> std::shared_ptr<CbdeServiceClient> {
            std::optional<CbdeServiceClient> made = client();
            return made ? std::make_shared<CbdeServiceClient>(std::move(*made)) : nullptr;
        });
        return std::make_shared<CbdeApi>(ref.notifier(vexoInstanceProvider(std::nullopt)),
                                         ref.read(restFallbackProvider), std::move(grpc));
    },
    platform::Lifetime::kept);

const platform::FutureProviderFamily<GradingQueueResult, std::optional<CaseSubmissionStatus>> gradingQueueProvider(
    "gradingQueueProvider", [](Ref ref, std::optional<CaseSubmissionStatus> status) {
        platform::cacheFor(ref, 30s);
        return educationApi(ref)->getGradingQueue(100, status, false);
    });

const platform::FutureProviderFamily<CaseSubmissionList, std::string> caseSubmissionsProvider(
    "caseSubmissionsProvider", [](Ref ref, std::string caseId) {
        platform::cacheFor(ref, 120s);
        return educationApi(ref)->listSubmissions(std::move(caseId));
    });

const platform::FutureProviderFamily<std::vector<Json>, CaseAssessmentsKey> caseAssessmentsProvider(
    "caseAssessmentsProvider", [](Ref ref, CaseAssessmentsKey key) {
        platform::cacheFor(ref, 120s);
        return educationApi(ref)->listAssessments(key.caseId);
    });

const platform::FutureProviderFamily<std::vector<CaseAssessmentRecord>, std::string> caseAssessmentRecordsProvider(
    "caseAssessmentRecordsProvider", [](Ref ref, std::string caseId) { return assessmentRecords(ref, std::move(caseId)); });

const platform::FutureProviderFamily<CompetencyProgressModel, std::string> competencyProgressProvider(
    "competencyProgressProvider", [](Ref ref, std::string userId) {
        platform::cacheFor(ref, 30s);
        return educationApi(ref)->getCompetencyProgress(std::move(userId));
    });

const platform::FutureProviderFamily<CaseSubmissionList, CourseSubmissionsKey> courseSubmissionsProvider(
    "courseSubmissionsProvider", [](Ref ref, CourseSubmissionsKey key) {
        platform::cacheFor(ref, 30s);
        return educationApi(ref)->listCourseSubmissions(key.spaceId, key.status);
    });

const platform::FutureProviderFamily<CaseSubmissionList, CourseSubmissionsKey> crossCourseSubmissionsProvider(
    "crossCourseSubmissionsProvider", [](Ref ref, CourseSubmissionsKey key) {
        platform::cacheFor(ref, 30s);
        return educationApi(ref)->listCrossCourseSubmissions(key.spaceId, key.status);
    });

const platform::FutureProviderFamily<std::vector<CbdeFeedbackItem>, std::string> studentFeedbackProvider(
    "studentFeedbackProvider", [](Ref ref, std::string userId) {
        platform::cacheFor(ref, 30s);
        return educationApi(ref)->getStudentFeedback(std::move(userId));
    });

const platform::FutureProvider<std::vector<ProcedureCategoryModel>> procedureCategoriesProvider(
    "procedureCategoriesProvider", [](Ref ref) { return educationApi(ref)->listProcedureCategories(); },
    platform::Lifetime::kept);

const platform::FutureProviderFamily<std::vector<AssignmentModel>, AssignmentsKey> assignmentsProvider(
    "assignmentsProvider", [](Ref ref, AssignmentsKey key) {
        platform::cacheFor(ref, 300s);
        return educationApi(ref)->listAssignments(key.courseSpaceId, key.includeArchived);
    });

const platform::FutureProviderFamily<std::optional<CaseReviewTemplate>, CaseReviewTemplateKey> caseReviewTemplatesProvider(
    "caseReviewTemplatesProvider", [](Ref ref, CaseReviewTemplateKey key) {
        platform::cacheFor(ref, 300s);
        return templateFor(educationApi(ref), std::move(key));
    });

const platform::FutureProviderFamily<EpaFramework, std::string> epaFrameworkProvider(
    "epaFrameworkProvider",
    [](Ref ref, std::string organizationId) { return frameworkOrDefaults(educationApi(ref), std::move(organizationId)); });

const platform::FutureProvider<std::vector<SpaceModel>> enrolledCoursesProvider(
    "enrolledCoursesProvider", [](Ref ref) -> Future<std::vector<SpaceModel>> {
        const std::optional<std::string> member = ref.watch(currentUserIdProvider);
        if (!member || member->empty() || ref.watch(currentUserIsFacultyProvider))
            return platform::makeReadyFuture(std::vector<SpaceModel>{});
        return enrolledCourses(ref, *member);
    });

const platform::Provider<bool> currentUserIsFacultyProvider("currentUserIsFacultyProvider", [](Ref ref) {
    const std::optional<UserModel> member = ref.watch(currentUserProvider);
    return member && member->isFacultyMemberComputed();
});

platform::ProviderOverride gradingQueueSummaryOverride() {
    return gradingQueueSummaryProvider.overrideWith(buildGradingQueueSummary);
}

platform::ProviderOverride isCbdeStudentOverride() { return isCbdeStudentProvider.overrideWith(buildIsCbdeStudent); }

void invalidateGradingSurfaces(platform::ProviderContainer& container, const std::string& caseId,
                               const std::string& studentId) {
    container.invalidate(caseSubmissionsProvider(caseId).def());
    container.invalidate(caseAssessmentsProvider(CaseAssessmentsKey{caseId, false}).def());
    container.invalidate(competencyProgressProvider(studentId).def());
    courseSubmissionsProvider.invalidateAll(container);
    crossCourseSubmissionsProvider.invalidateAll(container);
    gradingQueueProvider.invalidateAll(container);
    container.invalidate(gradingQueueSummaryProvider.def());
}

}  // namespace quorvane
