#pragma once
// What the client reads of calibration: a school's offer to the member, the
// rounds as rows and in detail, what can go into a new round, a round's
// agreement report, anchors, exemplars and a case's photos. Each record is
// read from one snake_case object (the REST answer's data, or what the gRPC
// conversions build) and falls back to its defaults on a missing or
// ill-typed key instead of failing. Also the three display texts of
// answers and statistics.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/time/date_time.h"

namespace quorvane {

struct CalibrationAccess {
    bool available = false;
    bool isAdmin = false;
    bool isStaff = false;

    static CalibrationAccess fromJson(const nlohmann::ordered_json& json);
    // Calibration is not offered in that school.
    static CalibrationAccess unavailable() { return {}; }
};

struct CalibrationRoundSummary {
    std::string id;
    std::string name = "Calibration round";
    std::string status = "open";
    std::string revealPolicy = "after_submit";
    std::string templateName = "Rubric";
    int templateVersion = 0;
    std::optional<std::string> schoolSpaceId;
    std::optional<std::string> schoolName;
    std::optional<platform::DateTime> dueAt;
    std::optional<platform::DateTime> closedAt;
    int participants = 0;
    int submitted = 0;
    int cases = 0;
    int myGraded = 0;
    std::optional<platform::DateTime> mySubmittedAt;
    std::optional<int> flaggedItems;

    static CalibrationRoundSummary fromJson(const nlohmann::ordered_json& json);
    bool isClosed() const { return status == "closed"; }
    bool needsMyAction() const { return !isClosed() && !mySubmittedAt; }
    // The state layer tells a changed list from an unchanged one by it.
    bool operator==(const CalibrationRoundSummary&) const = default;
};

struct CalibrationCase {
    std::string slotId;
    std::string label = "Case";
    std::vector<std::string> procedureCategoryIds;
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> courseName;
    std::optional<platform::DateTime> submittedAt;

    static CalibrationCase fromJson(const nlohmann::ordered_json& json);
};

struct CalibrationMyGrade {
    std::string slotId;
    nlohmann::ordered_json responseJson = nlohmann::ordered_json::object();
    bool locked = false;

    static CalibrationMyGrade fromJson(const nlohmann::ordered_json& json);
};

struct CalibrationParticipant {
    std::string name = "Unknown";
    int graded = 0;
    std::optional<platform::DateTime> submittedAt;

    static CalibrationParticipant fromJson(const nlohmann::ordered_json& json);
};

struct CalibrationRoundDetail {
    CalibrationRoundSummary round;
    std::string role = "none";
    bool isParticipant = false;
    bool canGrade = false;
    bool reportAllowed = false;
    std::optional<std::string> reportReason;
    nlohmann::ordered_json schemaJson = nlohmann::ordered_json{{"fields", nlohmann::ordered_json::array()}};
    std::vector<CalibrationCase> cases;
    std::vector<CalibrationMyGrade> myGrades;
    int participantCount = 0;
    int submittedCount = 0;
    std::optional<platform::DateTime> mySubmittedAt;
    std::vector<CalibrationParticipant> participants;
    bool showCaseText = false;

    static CalibrationRoundDetail fromJson(const nlohmann::ordered_json& json);
    bool isAdmin() const { return role == "admin"; }
    const CalibrationMyGrade* gradeFor(const std::string& slotId) const;
    int gradedCount() const;
    bool allGraded() const { return !cases.empty() && gradedCount() == static_cast<int>(cases.size()); }
};

struct CalibrationCandidateCase {
    std::string submissionId;
    std::string title = "Untitled case";
    std::optional<std::string> courseName;
    std::optional<platform::DateTime> submittedAt;
    std::vector<std::string> procedureCategoryIds;

    static CalibrationCandidateCase fromJson(const nlohmann::ordered_json& json);
};

struct CalibrationRubricOption {
    std::string id;
    std::string name;
    int version = 0;
    bool isDefault = false;

    static CalibrationRubricOption fromJson(const nlohmann::ordered_json& json);
};

struct CalibrationFacultyMember {
    std::string id;
    std::string name;
};

struct CalibrationCandidates {
    std::vector<CalibrationCandidateCase> cases;
    std::vector<CalibrationFacultyMember> faculty;
    std::vector<CalibrationRubricOption> rubrics;

    static CalibrationCandidates fromJson(const nlohmann::ordered_json& json);
};

struct CalibrationGraderStats {
    std::optional<std::string> name;
    std::optional<double> meanDeviation;
    std::optional<std::string> lean;
    std::optional<double> categoricalAgreement;

    static CalibrationGraderStats fromJson(const nlohmann::ordered_json& json);
};

struct CalibrationValueCount {
    nlohmann::ordered_json value;
    int count = 0;

    static CalibrationValueCount fromJson(const nlohmann::ordered_json& json);
};

struct CalibrationItemCase {
    std::string slotId;
    std::string label;
    std::vector<CalibrationValueCount> distribution;
    nlohmann::ordered_json center;
    nlohmann::ordered_json anchor;

    static CalibrationItemCase fromJson(const nlohmann::ordered_json& json);
};

struct CalibrationItemStats {
    std::string key;
    std::string label;
    std::string type;
    std::string statisticLabel = "Agreement";
    bool flagged = false;
    bool lowData = false;
    std::optional<double> statistic;
    std::optional<double> pctExact;
    std::optional<double> pctWithinOne;
    std::vector<CalibrationItemCase> cases;

    static CalibrationItemStats fromJson(const nlohmann::ordered_json& json);
};

struct CalibrationTrendPoint {
    std::string name;
    std::optional<platform::DateTime> closedAt;
    std::optional<double> meanPctExact;
    std::optional<double> meanAlpha;
    std::optional<double> meanKappa;
    int flaggedCount = 0;

    static CalibrationTrendPoint fromJson(const nlohmann::ordered_json& json);
};

struct CalibrationReport {
    bool isAdminView = false;
    std::vector<CalibrationItemStats> items;
    std::vector<CalibrationTrendPoint> trend;
    int graderCount = 0;
    std::optional<double> meanPctExact;
    std::optional<double> meanAlpha;
    std::optional<double> meanKappa;
    std::optional<CalibrationGraderStats> myPosition;
    std::vector<CalibrationGraderStats> graders;
    double alphaThreshold = 0.667;
    double kappaThreshold = 0.6;

    static CalibrationReport fromJson(const nlohmann::ordered_json& json);
    // The items whose agreement the backend flagged, in order.
    std::vector<CalibrationItemStats> flagged() const;
};

struct CalibrationAnchor {
    std::string slotId;
    std::string itemKey;
    nlohmann::ordered_json value;
    std::string rationale;
    std::optional<std::string> itemLabel;

    static CalibrationAnchor fromJson(const nlohmann::ordered_json& json);
};

struct CalibrationExemplarCase {
    std::string label;
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::vector<CalibrationAnchor> anchors;
};

struct CalibrationExemplarRound {
    std::string roundId;
    std::string roundName;
    std::optional<platform::DateTime> closedAt;
    std::optional<std::string> templateName;
    std::vector<CalibrationExemplarCase> cases;

    static CalibrationExemplarRound fromJson(const nlohmann::ordered_json& json);
};

struct CalibrationPhoto {
    std::string url;
    std::optional<std::string> medium;
    std::optional<std::string> caption;
    std::optional<std::string> toothNumber;
    std::optional<std::string> procedureStage;

    static CalibrationPhoto fromJson(const nlohmann::ordered_json& json);
};

struct CalibrationPhotoSet {
    std::vector<CalibrationPhoto> photos;
    bool withheld = false;
    int withheldCount = 0;
    std::optional<std::string> reason;

    static CalibrationPhotoSet fromJson(const nlohmann::ordered_json& json);
};

// An answer or anchor value as shown: "-" for none, "Yes"/"No", a list
// joined with " / ", whole reals without decimals, the sign-off answers by
// their names, anything else as its text.
std::string calibrationValueLabel(const nlohmann::ordered_json& value);
// An agreement coefficient with two decimals ("n/a" when absent), rounded
// from the number's exact value with halves away from zero.
std::string calibrationStat(std::optional<double> value);
// A fraction as a whole percentage ("n/a" when absent), halves away from zero.
std::string calibrationPct(std::optional<double> fraction);

}  // namespace quorvane
