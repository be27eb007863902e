#pragma once
// The education state the screens watch: every read goes through one of
// these, fetched with the education client, cached for a fixed time after
// the last listener, and refreshed together once a grade lands. Also the
// two roles that shape navigation and screens: faculty and student.
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/cbde/cbde_records.h"
#include "app/models/cbde/rubric_template.h"
#include "app/models/space/space_model.h"
#include "app/api/cbde_api.h"
#include "platform/state/provider_types.h"

namespace quorvane {

struct CaseAssessmentsKey {
    std::string caseId;
    bool includeSuperseded = false;
    auto operator<=>(const CaseAssessmentsKey&) const = default;
};
std::string toProviderArgText(const CaseAssessmentsKey& key);

struct CourseSubmissionsKey {
    std::string spaceId;
    int limit = 50;
    int offset = 0;
    std::optional<CaseSubmissionStatus> status;
    auto operator<=>(const CourseSubmissionsKey&) const = default;
};
std::string toProviderArgText(const CourseSubmissionsKey& key);

struct AssignmentsKey {
    std::string courseSpaceId;
    bool includeArchived = false;
    auto operator<=>(const AssignmentsKey&) const = default;
};
std::string toProviderArgText(const AssignmentsKey& key);

struct CaseReviewTemplateKey {
    CbdeTemplateKind kind = CbdeTemplateKind::self;
    std::optional<std::string> organizationId;
    std::string procedureCategoryId;
    auto operator<=>(const CaseReviewTemplateKey&) const = default;
};
std::string toProviderArgText(const CaseReviewTemplateKey& key);

// Built once per container from the shared client, the dispatcher and the
// gRPC channel holder.
extern const platform::Provider<std::shared_ptr<CbdeApi>> cbdeApiProvider;

extern const platform::FutureProviderFamily<GradingQueueResult, std::optional<CaseSubmissionStatus>> gradingQueueProvider;
extern const platform::FutureProviderFamily<CaseSubmissionList, std::string> caseSubmissionsProvider;
extern const platform::FutureProviderFamily<std::vector<nlohmann::ordered_json>, CaseAssessmentsKey>
    caseAssessmentsProvider;
extern const platform::FutureProviderFamily<std::vector<CaseAssessmentRecord>, std::string>
    caseAssessmentRecordsProvider;
extern const platform::FutureProviderFamily<CompetencyProgressModel, std::string> competencyProgressProvider;
extern const platform::FutureProviderFamily<CaseSubmissionList, CourseSubmissionsKey> courseSubmissionsProvider;
extern const platform::FutureProviderFamily<CaseSubmissionList, CourseSubmissionsKey> crossCourseSubmissionsProvider;
extern const platform::FutureProviderFamily<std::vector<CbdeFeedbackItem>, std::string> studentFeedbackProvider;
extern const platform::FutureProvider<std::vector<ProcedureCategoryModel>> procedureCategoriesProvider;
extern const platform::FutureProviderFamily<std::vector<AssignmentModel>, AssignmentsKey> assignmentsProvider;
extern const platform::FutureProviderFamily<std::optional<CaseReviewTemplate>, CaseReviewTemplateKey>
    caseReviewTemplatesProvider;
// An organization's EPA framework (the empty text: none); the built-in
// domains whenever it cannot be read.
extern const platform::FutureProviderFamily<EpaFramework, std::string> epaFrameworkProvider;
extern const platform::FutureProvider<std::vector<SpaceModel>> enrolledCoursesProvider;
extern const platform::Provider<bool> currentUserIsFacultyProvider;

// The real builders of the two navigation seams (app/providers/cbde).
platform::ProviderOverride gradingQueueSummaryOverride();
platform::ProviderOverride isCbdeStudentOverride();

// The one refresh after a grade or a status change lands.
void invalidateGradingSurfaces(platform::ProviderContainer& container, const std::string& caseId,
                               const std::string& studentId);

}  // namespace quorvane
