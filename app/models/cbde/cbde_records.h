#pragma once
// The records of competency-based education: a case submitted to a course
// with its status life cycle, a course assignment, a procedure category, a
// student's competency progress, one assessment of a case with its feedback
// lines and decision, a feedback entry and the grading queue's answer.
// Immutable values, read leniently from the backend's snake_case answers: a
// missing key never fails a reader.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/cbde/rubric_template.h"
#include "platform/time/date_time.h"

namespace quorvane {

enum class CaseSubmissionStatus { draft, selfSubmitted, facultyReviewing, signedOff, needsWork };

// The exact wire text ("self_submitted", ...).
std::string caseSubmissionStatusWire(CaseSubmissionStatus status);
// The status whose wire text is exactly `text`; none for anything else.
std::optional<CaseSubmissionStatus> caseSubmissionStatusFromWire(const std::optional<std::string>& text);

struct CaseSubmissionModel {
    std::string id;
    std::string caseId;
    std::optional<std::string> courseSpaceId;
    std::optional<std::string> assignmentId;
    std::string studentId;
    CaseSubmissionStatus status = CaseSubmissionStatus::draft;
    platform::DateTime createdAt;
    platform::DateTime updatedAt;
    std::optional<platform::DateTime> signedOffAt;
    std::optional<std::string> signedOffBy;
    std::optional<std::string> claimedBy;
    std::optional<platform::DateTime> claimedAt;
    std::vector<std::string> procedureCategoryIds;
    std::optional<std::string> gradingOrganizationId;
    // The answer said which organization grades it (even as null or blank).
    bool gradingOrganizationIdKnown = false;
    std::optional<std::string> contextName;
    std::optional<std::string> assignmentName;
    std::optional<platform::DateTime> assignmentDueAt;
    std::optional<std::string> assignmentDefaultCategoryId;

    // Throws std::invalid_argument for a "procedure_category_ids" that is
    // neither a list nor null.
    static CaseSubmissionModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const CaseSubmissionModel&) const = default;
};

struct AssignmentModel {
    std::string id;
    std::string courseSpaceId;
    std::string name;
    std::optional<std::string> description;
    std::optional<platform::DateTime> dueAt;
    std::optional<std::string> defaultCategoryId;
    platform::DateTime createdAt;
    std::optional<platform::DateTime> archivedAt;
    std::string createdBy;

    static AssignmentModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const AssignmentModel&) const = default;
};

struct ProcedureCategoryModel {
    std::string id;
    std::string displayName;
    std::optional<std::string> codaDomain;
    int sortOrder = 0;

    static ProcedureCategoryModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const ProcedureCategoryModel&) const = default;
};

// A readable label for a category id that has no record.
std::string humanizeCategoryId(const std::string& id);

struct CompetencyCategoryProgress {
    std::string categoryId;
    std::string displayName;
    int signedOffCount = 0;
    int submittedCount = 0;
    int needsWorkCount = 0;
    std::optional<int> minimumRequired;
    std::optional<int> deltaToMinimum;

    static CompetencyCategoryProgress fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const CompetencyCategoryProgress&) const = default;
};

struct CompetencyProgressModel {
    std::string studentId;
    platform::DateTime computedAt;
    std::vector<CompetencyCategoryProgress> categories;
    int totalSignedOff = 0;

    static CompetencyProgressModel fromJson(const nlohmann::ordered_json& json);
    bool operator==(const CompetencyProgressModel&) const = default;
};

enum class CbdeDecision { signedOff, needsWork };

// "Signed off" or "Needs work".
std::string cbdeDecisionLabel(CbdeDecision decision);
// needsWork for exactly "needs_work"; signedOff for anything else.
CbdeDecision cbdeDecisionFromWire(const nlohmann::ordered_json* value);

struct CbdeFeedbackLine {
    std::string label;
    std::string value;
    bool operator==(const CbdeFeedbackLine&) const = default;
};

struct CaseAssessmentRecord {
    std::string id;
    std::string submissionId;
    std::string kind;
    std::string responderId;
    platform::DateTime createdAt;
    nlohmann::ordered_json responseJson = nlohmann::ordered_json::object();
    std::optional<std::string> templateId;
    std::optional<std::string> templateName;
    std::optional<CbdeFormSchema> templateSchema;
    std::optional<std::string> templateProcedureCategoryId;

    static CaseAssessmentRecord fromJson(const nlohmann::ordered_json& json);
    bool isSelf() const { return kind == "self"; }
    bool isFaculty() const { return kind == "faculty"; }
    CbdeDecision decision() const;
    // The answers that are not free text, and those that are.
    std::vector<CbdeFeedbackLine> ratings() const;
    std::vector<CbdeFeedbackLine> comments() const;
    bool operator==(const CaseAssessmentRecord&) const = default;

private:
    std::vector<CbdeFeedbackLine> lines(bool text) const;
};

struct CbdeFeedbackItem {
    std::string assessmentId;
    std::string submissionId;
    std::string caseId;
    std::optional<std::string> caseTitle;
    CbdeDecision decision = CbdeDecision::signedOff;
    std::string responderId;
    platform::DateTime createdAt;
    std::optional<std::string> procedure;
    std::optional<std::string> courseSpaceId;

    static CbdeFeedbackItem fromJson(const nlohmann::ordered_json& json);
    bool operator==(const CbdeFeedbackItem&) const = default;
};

struct GradingQueueResult {
    // The signed-in member may grade at all.
    bool canGrade = false;
    std::int64_t pendingCount = 0;
    std::vector<CaseSubmissionModel> items;

    // An empty queue, wherever the queue cannot be read.
    static const GradingQueueResult empty;
    bool operator==(const GradingQueueResult&) const = default;
};

// A time written back: ISO-8601 text of the UTC instant.
std::string cbdeWireTime(const platform::DateTime& t);
// ISO-8601 text to a time (no zone: local time); none when unreadable.
std::optional<platform::DateTime> cbdeReadTime(const nlohmann::ordered_json* value);

}  // namespace quorvane
