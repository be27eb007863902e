#pragma once
// Competency-based education in the school's courses: submissions of
// students' cases to courses, their self- and faculty assessments, claims
// and grades, course assignments, procedure categories, progress, feedback
// and the rubric templates. The acting member comes from the token only:
// students submit and assess only their own cases in courses they are
// enrolled in; faculty claim, grade and approve only in their courses; a
// claim older than 24 hours is let go. Over REST, and the three reads of
// vorn.v1.CbdeService over gRPC, both through the functions below.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

struct SpaceStore;
struct PostStore;

struct StoredCbdeSubmission {
    std::string id;
    std::string caseId;
    std::string courseSpaceId;
    std::optional<std::string> assignmentId;
    std::string studentId;
    std::string status = "draft";
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::optional<std::int64_t> signedOffAt;
    std::optional<std::string> signedOffBy;
    std::optional<std::string> claimedBy;
    std::optional<std::int64_t> claimedAt;
};

struct StoredCbdeAssessment {
    std::string id;
    std::string submissionId;
    std::string caseId;
    std::string kind;  // "self" or "faculty"
    std::string responderId;
    std::int64_t createdAt = 0;
    nlohmann::ordered_json response = nlohmann::ordered_json::object();
    std::string templateId;
    bool superseded = false;
};

struct StoredCbdeAssignment {
    std::string id;
    std::string courseSpaceId;
    std::string name;
    std::optional<std::string> description;
    std::optional<std::int64_t> dueAt;
    std::optional<std::string> defaultCategoryId;
    std::int64_t createdAt = 0;
    std::optional<std::int64_t> archivedAt;
    std::string createdBy;
};

struct StoredCbdeTemplate {
    // The template as the REST API writes it, every key present.
    nlohmann::ordered_json json;
    std::string id() const { return json.value("id", ""); }
};

struct CbdeStore {
    RecordedList<nlohmann::ordered_json> categories;
    RecordedList<StoredCbdeTemplate> templates;
    RecordedList<StoredCbdeAssignment> assignments;
    RecordedList<StoredCbdeSubmission> submissions;
    RecordedList<StoredCbdeAssessment> assessments;
    // Case id to its procedure category ids.
    RecordedMap<std::string, std::vector<std::string>> caseTags;
    // Organization id to its EPA framework.
    RecordedMap<std::string, nlohmann::ordered_json> frameworks;
    RecordedValue<std::int64_t> serial;

    void recordChangesIn(UndoLog& undo) {
        categories.recordChangesIn(undo);
        templates.recordChangesIn(undo);
        assignments.recordChangesIn(undo);
        submissions.recordChangesIn(undo);
        assessments.recordChangesIn(undo);
        caseTags.recordChangesIn(undo);
        frameworks.recordChangesIn(undo);
        serial.recordChangesIn(undo);
    }
};

// How long a faculty member's claim holds.
inline constexpr std::int64_t kCbdeClaimSeconds = 24 * 3600;

// What the listings below read, at one moment.
struct CbdeView {
    const CbdeStore& cbde;
    const SpaceStore& spaces;
    const PostStore& posts;
    std::int64_t now = 0;
};

// A submission as the REST API writes it; `queue` adds the course and
// assignment details the grading queue shows.
nlohmann::ordered_json cbdeSubmissionJson(const CbdeView& view, const StoredCbdeSubmission& s, bool queue);
// The claim as it stands now: none once it is older than 24 hours.
std::optional<std::string> liveClaim(const StoredCbdeSubmission& s, std::int64_t now);
// The status as it stands now: a lapsed claim is back in the queue.
std::string liveStatus(const StoredCbdeSubmission& s, std::int64_t now);

struct CbdeQueue {
    bool canGrade = false;
    std::int64_t pendingCount = 0;
    std::vector<const StoredCbdeSubmission*> items;
};
CbdeQueue gradingQueueOf(const CbdeView& view, const std::string& member, const std::optional<std::string>& status,
                         std::size_t limit);
// None when there is no such case; the submissions the member may see.
std::optional<std::vector<const StoredCbdeSubmission*>> caseSubmissionsFor(const CbdeView& view,
                                                                            const std::string& member,
                                                                            const std::string& caseId);
// None when the member may not list the space's submissions (a course's
// faculty; a school's administrators across its courses).
std::optional<std::vector<const StoredCbdeSubmission*>> spaceSubmissionsFor(const CbdeView& view,
                                                                             const std::string& member,
                                                                             const std::string& spaceId,
                                                                             bool crossCourse,
                                                                             const std::optional<std::string>& status,
                                                                             std::size_t limit);
// The grading organization of a submission's course.
std::optional<std::string> gradingOrganizationOf(const CbdeView& view, const StoredCbdeSubmission& s);

namespace cbde_methods {
inline constexpr const char* kCbdeService = "vorn.v1.CbdeService";
inline constexpr const char* kGetGradingQueue = "/vorn.v1.CbdeService/GetGradingQueue";
inline constexpr const char* kListCaseSubmissions = "/vorn.v1.CbdeService/ListCaseSubmissions";
inline constexpr const char* kListSpaceSubmissions = "/vorn.v1.CbdeService/ListSpaceSubmissions";
}  // namespace cbde_methods

class CbdeCoursesApi : public Area {
public:
    explicit CbdeCoursesApi(AreaContext& context);
    std::string name() const override { return "cbde"; }
    void seed(const SeedOptions& options) override;
    void addRoleResolvers(AccessGate& gate) override;
    void addRoutes(Router& router) override;
    void addGrpc(GrpcServices& services) override;

private:
    CbdeView view() const;
    std::string nextId(const char* kind);

    ApiReply queue(const ApiRequest& request) const;
    ApiReply listCaseSubmissions(const ApiRequest& request) const;
    ApiReply createSubmission(const ApiRequest& request);
    ApiReply patchSubmission(const ApiRequest& request);
    ApiReply approve(const ApiRequest& request);
    ApiReply listAssessments(const ApiRequest& request) const;
    ApiReply createAssessment(const ApiRequest& request);
    ApiReply addTag(const ApiRequest& request);
    ApiReply listSpaceSubmissions(const ApiRequest& request) const;
    ApiReply listAssignments(const ApiRequest& request) const;
    ApiReply createAssignment(const ApiRequest& request);
    ApiReply patchAssignment(const ApiRequest& request);
    ApiReply progress(const ApiRequest& request) const;
    ApiReply feedback(const ApiRequest& request) const;
    ApiReply listTemplates(const ApiRequest& request) const;
    ApiReply resolveTemplate(const ApiRequest& request) const;
    ApiReply templateAccess(const ApiRequest& request) const;
    ApiReply framework(const ApiRequest& request) const;
    ApiReply publishVersion(const ApiRequest& request);
    ApiReply cloneTemplate(const ApiRequest& request);
    ApiReply archiveTemplate(const ApiRequest& request);

    CbdeStore& store_;
    SpaceStore& spaces_;
    PostStore& posts_;
    Clock clock_;
};

}  // namespace quorvane::devserver
