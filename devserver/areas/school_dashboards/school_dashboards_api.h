#pragma once
// A dental school's dashboards: the cohort of signed-off work per student
// and procedure category or EPA domain, computed from the education area's
// stored submissions and assessments; the school's competency framework
// (minimums, EPA domains, Milestone periods, which assignments are exams);
// EPA tags of submissions; one student's record and the CODA exports (JSON,
// CSV, PDF); the school at a glance. The school's administrators read and
// edit everything; its courses' faculty read only their courses' students
// and mark their own assignments; everyone else is refused.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devserver/areas/invites/invite_book.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

struct CbdeStore;
struct SpaceStore;
struct PostStore;
struct StoredSpace;
struct StoredCbdeSubmission;
class MemberStore;

struct StoredEpaDomain {
    std::string schoolId;
    std::string id;
    std::optional<std::string> key;
    std::string name;
    std::optional<std::string> description;
    bool archived = false;
    std::optional<std::string> parentId;
    std::optional<std::string> number;
    std::vector<std::string> codaCodes;
    std::int64_t sortOrder = 0;
};

struct StoredMilestone {
    std::string schoolId;
    std::string id;
    std::string name;
    std::string startsOn;  // "YYYY-MM-DD"
    std::string endsOn;
};

struct StoredMinimum {
    std::string schoolId;
    std::string dimension;  // "category" or "epa"
    std::string targetId;
    std::optional<std::string> courseSpaceId;  // none: school-wide
    std::int64_t requiredCount = 0;
    std::optional<std::int64_t> requiredExamCount;
};

struct SchoolFeatures {
    bool competencyFramework = false;
    bool assessmentKind = false;
};

struct SchoolDashboardStore {
    // School space id to what is turned on; a school not here has nothing on.
    RecordedMap<std::string, SchoolFeatures> features;
    RecordedList<StoredEpaDomain> epaDomains;
    RecordedList<StoredMilestone> milestones;
    RecordedList<StoredMinimum> minimums;
    // Assignment id to "competency_exam"; any other assignment is practice.
    RecordedMap<std::string, std::string> assessmentKinds;
    // Submission id to its EPA domain ids, in the order they were tagged.
    RecordedMap<std::string, std::vector<std::string>> epaTags;
    RecordedValue<std::int64_t> serial;
    // Generated students (roster entries without accounts) to their class.
    RecordedMap<std::string, std::int64_t> generatedClasses;

    void recordChangesIn(UndoLog& undo) {
        features.recordChangesIn(undo);
        epaDomains.recordChangesIn(undo);
        milestones.recordChangesIn(undo);
        minimums.recordChangesIn(undo);
        assessmentKinds.recordChangesIn(undo);
        epaTags.recordChangesIn(undo);
        serial.recordChangesIn(undo);
        generatedClasses.recordChangesIn(undo);
    }
};

// How long without activity makes a student inactive.
inline constexpr int kInactiveDays = 14;

// A CSV cell a spreadsheet would not run: text starting with "=", "+", "-",
// "@", a tab or a carriage return gets a leading "'".
std::string guardedCsvCell(const std::string& text);
// Rows written as CSV (every cell guarded and quoted where needed).
std::string csvText(const std::vector<std::vector<std::string>>& rows);
// A PDF of the given blocks: a title, then paragraphs; a paragraph starting
// with "# " is a heading.
std::string pdfDocument(const std::string& title, const std::vector<std::string>& paragraphs);

class SchoolDashboardsApi : public Area {
public:
    explicit SchoolDashboardsApi(AreaContext& context);
    // "generated-cohort": N generated students in Michigan's school.
    static std::vector<AreaSetting> settings();
    static constexpr int kMaxGeneratedCohort = 5000;
    std::string name() const override { return "school_dashboards"; }
    void seed(const SeedOptions& options) override;
    void addRoleResolvers(AccessGate& gate) override;
    void addRoutes(Router& router) override;

    // Who reads a school's dashboards: the school's administrators see every
    // student; course faculty only the students of the courses they teach.
    struct Viewer {
        bool administrator = false;
        std::vector<std::string> courses;  // the school's courses the viewer teaches
    };
    struct Scope {
        const StoredSpace* school = nullptr;
        std::string pivot = "category";
        std::optional<std::string> courseId;
        std::optional<std::int64_t> graduationYear;
        Viewer viewer;
    };

private:
    const StoredSpace* schoolOf(const std::string& id) const;
    std::vector<const StoredSpace*> coursesOf(const StoredSpace& school) const;
    Viewer viewerOf(const StoredSpace& school, const std::string& member) const;
    SchoolFeatures featuresOf(const std::string& schoolId) const;
    // The students the scope covers, before the class filter, by name.
    std::vector<std::string> studentsIn(const Scope& scope) const;
    std::optional<std::int64_t> graduationYearOf(const std::string& member) const;
    std::string memberName(const std::string& member) const;
    // The school's submissions of the student, in the course when given.
    std::vector<const StoredCbdeSubmission*> submissionsOf(const Scope& scope, const std::string& student) const;
    bool isExam(const StoredCbdeSubmission& s) const;
    std::vector<std::string> categoriesOf(const StoredCbdeSubmission& s) const;
    std::vector<std::string> tagsOf(const StoredCbdeSubmission& s) const;
    std::vector<const StoredEpaDomain*> domainsOf(const std::string& schoolId) const;
    std::vector<const StoredEpaDomain*> assignableDomains(const std::string& schoolId) const;
    nlohmann::ordered_json targets(const Scope& scope, const std::string& pivot) const;
    nlohmann::ordered_json epaTargets(const std::string& schoolId) const;
    nlohmann::ordered_json categoryTargets() const;
    nlohmann::ordered_json milestonesJson(const std::string& schoolId) const;
    nlohmann::ordered_json coursesJson(const StoredSpace& school) const;
    nlohmann::ordered_json studentRow(const Scope& scope, const std::string& pivot, const std::string& student,
                                      const nlohmann::ordered_json& targetList) const;
    nlohmann::ordered_json cohort(const Scope& scope) const;
    nlohmann::ordered_json frameworkJson(const StoredSpace& school, const Viewer& viewer) const;
    nlohmann::ordered_json record(const Scope& scope, const std::string& student, bool comments) const;
    nlohmann::ordered_json ledgerEntry(const StoredCbdeSubmission& s, bool comments) const;
    std::optional<std::string> milestoneOf(const std::string& schoolId, std::int64_t at) const;
    // Reads the scope's query (pivot, course, class); a refusal when bad.
    std::optional<ApiReply> readScope(const ApiRequest& request, Scope& scope) const;
    std::optional<ApiReply> refuseStudent(const Scope& scope, const std::string& student) const;
    const StoredCbdeSubmission* submissionAt(const ApiRequest& request) const;
    std::string nextId(const char* kind);
    void seedGeneratedCohort();

    ApiReply getCohort(const ApiRequest& request) const;
    ApiReply getFramework(const ApiRequest& request) const;
    ApiReply putMinimums(const ApiRequest& request);
    ApiReply putEpaDomains(const ApiRequest& request);
    ApiReply putMilestones(const ApiRequest& request);
    ApiReply putAssessmentKind(const ApiRequest& request);
    ApiReply getEpaTags(const ApiRequest& request) const;
    ApiReply putEpaTags(const ApiRequest& request);
    ApiReply getExport(const ApiRequest& request) const;
    ApiReply getOverview(const ApiRequest& request) const;
    ApiReply csvExport(const Scope& scope, const std::string& section, const std::optional<std::string>& student,
                       bool comments, bool byMilestone) const;
    ApiReply pdfExport(const Scope& scope, const std::optional<std::string>& student, bool comments) const;
    std::string exportFileName(const std::optional<std::string>& student, const std::string& section,
                               const std::string& extension) const;

    SchoolDashboardStore& store_;
    CbdeStore& cbde_;
    SpaceStore& spaces_;
    PostStore& posts_;
    const MemberStore& members_;
    InviteBook invites_;
    Clock clock_;
    int generatedCohort_ = 0;
};

}  // namespace quorvane::devserver
