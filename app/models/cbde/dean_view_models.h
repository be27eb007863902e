#pragma once
// What the school dashboards read of a dental school: the cohort grid by
// procedure category or EPA domain, the competency framework, one student's
// record with its ledger, and a submission's EPA domains. The backend
// computes every count, status and at-risk verdict; these records only
// decode them with lenient defaults, fail the whole answer on the few keys
// whose type matters (json_fields::JsonTypeError), and add a few labels.
#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/time/civil_date.h"
#include "platform/time/date_time.h"

namespace quorvane {

// The two dimensions the dashboards count by.
enum class DeanPivot { category, epa };
const char* deanPivotWire(DeanPivot pivot);
// epa only for exactly "epa"; everything else, missing included, category.
DeanPivot deanPivotFromWire(std::string_view wire);

enum class DeanCellStatus { met, onTrack, behind, inProgress, none };
DeanCellStatus deanCellStatusFromWire(std::string_view wire);

// One column of a grid: a procedure category or an EPA domain.
struct DeanTarget {
    std::string id;
    std::string name;
    std::optional<std::string> code;
    std::optional<std::string> description;
    std::optional<std::string> group;

    static DeanTarget fromJson(const nlohmann::ordered_json& json);
    // "Group > Name (Code)", each part only when there is one.
    std::string fullLabel() const;
    // The group up to its first ":", trimmed; none without a group.
    std::optional<std::string> groupShort() const;
    // The short text of a chip.
    std::string chipLabel() const;
};

struct DeanCourse {
    std::string id;
    std::string name = "Course";
    std::optional<platform::DateTime> startsAt;
    std::optional<platform::DateTime> endsAt;
    bool archived = false;

    static DeanCourse fromJson(const nlohmann::ordered_json& json);
};

struct DeanFeatures {
    bool competencyFramework = false;
    bool assessmentKind = false;

    // Any value: a non-object reads as all false.
    static DeanFeatures fromJson(const nlohmann::ordered_json& json);
};

struct CohortSummary {
    int students = 0;
    int atRisk = 0;
    int behindPace = 0;
    int inactive = 0;
    int minimumsConfigured = 0;
    int signedOff = 0;

    // Any value: a non-object reads as all zero.
    static CohortSummary fromJson(const nlohmann::ordered_json& json);
};

struct DeanCell {
    std::string targetId;
    int signedOffCount = 0;
    std::optional<int> examSignedOffCount;
    int submittedCount = 0;
    int needsWorkCount = 0;
    std::optional<int> minimumRequired;
    std::optional<int> examMinimumRequired;
    std::optional<int> expectedNow;
    std::optional<int> remaining;
    DeanCellStatus status = DeanCellStatus::none;

    static DeanCell fromJson(const nlohmann::ordered_json& json);
    // "7", or "7/12" against a minimum of 12.
    std::string label() const;
};

struct DeanStudentRow {
    std::string studentId;
    std::string displayName = "Student";
    std::optional<int> graduationYear;
    std::optional<platform::DateTime> lastActivityAt;
    std::vector<std::string> atRiskReasons;
    std::vector<std::string> behindTargetIds;
    int totalSignedOff = 0;
    int minimumsConfigured = 0;
    int minimumsMet = 0;
    std::map<std::string, DeanCell> cells;
    std::optional<std::string> paceSource;
    std::optional<platform::DateTime> paceStart;
    std::optional<platform::DateTime> paceEnd;

    static DeanStudentRow fromJson(const nlohmann::ordered_json& json);
    // Exactly when the backend names a reason.
    bool atRisk() const { return !atRiskReasons.empty(); }
};

struct DeanMilestone {
    std::optional<std::string> id;
    std::string name;
    // Calendar dates as written; 1970-01-01 when missing or unreadable.
    platform::CivilDate startsOn;
    platform::CivilDate endsOn;

    static DeanMilestone fromJson(const nlohmann::ordered_json& json);
    // Whether the local calendar date of `time` lies within both ends.
    bool contains(const platform::DateTime& time) const;
};

struct CohortProgress {
    std::string schoolId;
    std::string schoolName;
    DeanFeatures features;
    bool canEditFramework = false;
    DeanPivot pivot = DeanPivot::category;
    std::vector<DeanTarget> targets;
    std::vector<DeanTarget> epaDomains;
    std::vector<DeanMilestone> milestonePeriods;
    std::vector<DeanCourse> courses;
    std::vector<int> graduationYears;
    std::optional<std::string> scopeCourseId;
    std::optional<int> scopeGraduationYear;
    std::optional<std::string> paceSource;
    bool facultyScoped = false;
    int inactiveDays = 0;
    CohortSummary summary;
    std::vector<DeanStudentRow> students;

    static CohortProgress fromJson(const nlohmann::ordered_json& json);
};

struct DeanMinimum {
    DeanPivot dimension = DeanPivot::category;
    std::string targetId;
    // None: school-wide.
    std::optional<std::string> courseSpaceId;
    int requiredCount = 0;
    std::optional<int> requiredExamCount;

    static DeanMinimum fromJson(const nlohmann::ordered_json& json);
};

struct DeanEpaDomain {
    // None for a domain never saved.
    std::optional<std::string> id;
    std::optional<std::string> key;
    std::string name;
    std::optional<std::string> description;
    bool archived = false;
    std::optional<std::string> parentId;
    std::optional<std::string> number;
    std::vector<std::string> codaCodes;

    static DeanEpaDomain fromJson(const nlohmann::ordered_json& json);
    // "3. Name" with a number, else the name.
    std::string label() const;
};

struct DeanAssignment {
    std::string id;
    std::string courseSpaceId;
    std::string name;
    bool isExam = false;

    static DeanAssignment fromJson(const nlohmann::ordered_json& json);
};

struct CompetencyFramework {
    std::string schoolName;
    DeanFeatures features;
    bool canEdit = false;
    std::vector<DeanTarget> categories;
    std::vector<DeanEpaDomain> epaDomains;
    std::vector<DeanMilestone> milestonePeriods;
    std::vector<DeanCourse> courses;
    std::vector<DeanMinimum> minimums;
    std::vector<DeanAssignment> assignments;

    static CompetencyFramework fromJson(const nlohmann::ordered_json& json);
};

struct RecordDecision {
    std::string decision;
    platform::DateTime decidedAt;
    std::string graderName;
    std::optional<std::string> comments;

    static RecordDecision fromJson(const nlohmann::ordered_json& json);
};

struct RecordEntry {
    std::string submissionId;
    std::string caseId;
    std::vector<std::string> categoryIds;
    std::vector<std::string> epaDomainIds;
    std::optional<std::string> courseName;
    std::optional<std::string> assignmentName;
    std::string assessmentKind = "practice";
    std::string status;
    platform::DateTime submittedAt;
    std::optional<platform::DateTime> signedOffAt;
    std::optional<std::string> signedOffByName;
    std::vector<RecordDecision> decisions;

    static RecordEntry fromJson(const nlohmann::ordered_json& json);
    bool isExam() const { return assessmentKind == "competency_exam"; }
    // The sign-off, else the last decision, else the submission.
    platform::DateTime effectiveDate() const;
};

struct StudentCompetencyRecord {
    std::string schoolName;
    DeanFeatures features;
    std::vector<DeanTarget> categories;
    std::vector<DeanTarget> epaDomains;
    std::vector<DeanMilestone> milestonePeriods;
    std::optional<DeanStudentRow> categoryRow;
    std::optional<DeanStudentRow> epaRow;
    std::vector<RecordEntry> ledger;

    static StudentCompetencyRecord fromJson(const nlohmann::ordered_json& json);
};

struct SubmissionEpaTags {
    std::vector<std::string> epaDomainIds;
    std::vector<DeanTarget> available;

    static SubmissionEpaTags fromJson(const nlohmann::ordered_json& json);
};

// The display text of an at-risk reason; an unknown one as sent.
std::string deanReasonLabel(std::string_view reason);

}  // namespace quorvane
