#pragma once
// The one client of the education endpoints: submissions of cases to
// courses, assessments, approval, the grading queue, course assignments,
// procedure categories, progress, the feedback feed and the rubric
// templates. Three reads may travel over gRPC (vorn.v1.CbdeService) by the
// cbde area's mode; everything else is REST. Whatever the road, a failure
// reaches the caller as CbdeApiException. It keeps no state between calls.
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/models/cbde/cbde_records.h"
#include "app/models/cbde/rubric_template.h"
#include "platform/async/future.h"
#include "platform/time/date_time.h"

namespace vorn::v1 {
class GetGradingQueueRequest;
class GetGradingQueueResponse;
class ListCaseSubmissionsRequest;
class ListCaseSubmissionsResponse;
class ListSpaceSubmissionsRequest;
class ListSpaceSubmissionsResponse;
}  // namespace vorn::v1

namespace quorvane {

class CbdeServiceClient;
class RestFallback;
class VexoInstance;

// What a refused education call says when the server gives no sentence.
inline constexpr const char* kCbdeAccessRefused = "You do not have access to this.";

class CbdeApiException : public std::runtime_error {
public:
    CbdeApiException(int status, std::string error, std::optional<std::string> code = std::nullopt,
                     std::optional<nlohmann::ordered_json> details = std::nullopt);

    // The answer's status, the status a gRPC code stands for, or 0 when no
    // answer arrived.
    int status;
    std::string error;
    std::optional<std::string> code;
    std::optional<nlohmann::ordered_json> details;

    // "CbdeApiException(status [code]): error".
    static std::string textOf(int status, const std::string& error, const std::optional<std::string>& code);
};

// The REST failure `failure` as the education failure; anything that is not
// an HTTP-client failure is rethrown unchanged.
[[noreturn]] void rethrowAsCbdeApiException(std::exception_ptr failure);
// A gRPC status that escaped the dispatcher, by its code; anything else is
// rethrown unchanged.
[[noreturn]] void rethrowGrpcAsCbdeApiException(std::exception_ptr failure);

// The gRPC side: asks the factory for a CbdeService client at every call;
// without one the call fails with UNIMPLEMENTED "no gRPC channel", which the
// dispatcher answers over REST.
class ChannelCbdeGrpc {
public:
    using ClientFactory = std::function<std::shared_ptr<CbdeServiceClient>()>;
    ChannelCbdeGrpc() = default;
    explicit ChannelCbdeGrpc(ClientFactory factory) : factory_(std::move(factory)) {}

    platform::Future<vorn::v1::GetGradingQueueResponse> getGradingQueue(
        const vorn::v1::GetGradingQueueRequest& request) const;
    platform::Future<vorn::v1::ListCaseSubmissionsResponse> listCaseSubmissions(
        const vorn::v1::ListCaseSubmissionsRequest& request) const;
    platform::Future<vorn::v1::ListSpaceSubmissionsResponse> listSpaceSubmissions(
        const vorn::v1::ListSpaceSubmissionsRequest& request) const;

private:
    ClientFactory factory_;
};

// What a PATCH of an assignment changes: a value that is given is sent, a
// clear flag sends its key as null, everything else is left out.
struct AssignmentPatch {
    std::optional<std::string> name;
    std::optional<std::string> description;
    bool clearDescription = false;
    std::optional<platform::DateTime> dueAt;
    bool clearDueAt = false;
    std::optional<std::string> defaultCategoryId;
    bool clearDefaultCategoryId = false;
    std::optional<platform::DateTime> archivedAt;
    bool clearArchivedAt = false;

    nlohmann::ordered_json body() const;
};

struct TemplateQuery {
    int limit = 100;
    bool includeArchived = false;
    std::optional<CbdeTemplateKind> kind;
    std::optional<std::string> organizationId;
    std::optional<std::string> procedureCategoryId;
};

using CaseSubmissionList = std::vector<CaseSubmissionModel>;

// Two queue answers, or two lists, compared the way the background
// comparison does: flags, count, then ids and statuses index by index.
bool sameGradingQueue(const GradingQueueResult& a, const GradingQueueResult& b);
bool sameSubmissionList(const CaseSubmissionList& a, const CaseSubmissionList& b);

class CbdeApi {
public:
    // `fallback` may be null: every read goes straight to REST.
    CbdeApi(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> fallback, ChannelCbdeGrpc grpc);

    platform::Future<GradingQueueResult> getGradingQueue(int limit = 50,
                                                         std::optional<CaseSubmissionStatus> status = std::nullopt,
                                                         bool summaryOnly = false) const;
    platform::Future<CaseSubmissionList> listSubmissions(std::string caseId) const;
    platform::Future<CaseSubmissionList> listCourseSubmissions(std::string spaceId,
                                                               std::optional<CaseSubmissionStatus> status = {}) const;
    platform::Future<CaseSubmissionList> listCrossCourseSubmissions(std::string spaceId,
                                                                    std::optional<CaseSubmissionStatus> status = {}) const;
    platform::Future<CaseSubmissionModel> createSubmission(std::string caseId, std::string courseSpaceId,
                                                           std::optional<std::string> assignmentId = {}) const;
    platform::Future<CaseSubmissionModel> patchSubmission(std::string caseId, std::string submissionId,
                                                          CaseSubmissionStatus status) const;
    platform::Future<nlohmann::ordered_json> createAssessment(std::string caseId, std::string submissionId,
                                                              std::string templateId,
                                                              nlohmann::ordered_json answers) const;
    platform::Future<nlohmann::ordered_json> approveAsSubmitted(std::string caseId, std::string submissionId,
                                                                std::string templateId,
                                                                std::optional<std::string> comments = {}) const;
    platform::Future<void> addProcedureTag(std::string caseId, std::string procedureCategoryId) const;
    platform::Future<std::vector<nlohmann::ordered_json>> listAssessments(std::string caseId) const;
    platform::Future<std::vector<CbdeFeedbackItem>> getStudentFeedback(std::string userId) const;
    platform::Future<CompetencyProgressModel> getCompetencyProgress(std::string userId) const;

    platform::Future<std::vector<ProcedureCategoryModel>> listProcedureCategories() const;
    platform::Future<std::vector<AssignmentModel>> listAssignments(std::string spaceId, bool includeArchived) const;
    platform::Future<AssignmentModel> createAssignment(std::string spaceId, std::string name,
                                                       std::optional<std::string> description = {},
                                                       std::optional<platform::DateTime> dueAt = {},
                                                       std::optional<std::string> defaultCategoryId = {}) const;
    platform::Future<AssignmentModel> patchAssignment(std::string spaceId, std::string assignmentId,
                                                      AssignmentPatch patch) const;

    platform::Future<std::vector<CaseReviewTemplate>> listTemplates(TemplateQuery query) const;
    platform::Future<std::optional<CaseReviewTemplate>> resolveTemplate(CbdeTemplateKind kind,
                                                                        std::string procedureCategoryId,
                                                                        std::string spaceId) const;
    platform::Future<RubricAccess> rubricAccess(std::string spaceId) const;
    platform::Future<EpaFramework> epaFramework(std::optional<std::string> organizationId = {}) const;
    platform::Future<CaseReviewTemplate> publishTemplateVersion(std::string templateId, CbdeFormSchema schema,
                                                                std::optional<std::string> epaDomain,
                                                                std::optional<std::string> name = {},
                                                                std::optional<std::string> procedureCategoryId = {}) const;
    platform::Future<CaseReviewTemplate> cloneTemplate(std::string templateId, std::string name,
                                                       std::string organizationId,
                                                       std::string procedureCategoryId) const;
    platform::Future<CaseReviewTemplate> archiveTemplate(std::string templateId) const;

private:
    platform::Future<CaseSubmissionList> listSpace(std::string spaceId, bool crossCourse,
                                                   std::optional<CaseSubmissionStatus> status) const;

    std::shared_ptr<VexoInstance> api_;
    std::shared_ptr<RestFallback> fallback_;
    ChannelCbdeGrpc grpc_;
};

}  // namespace quorvane
