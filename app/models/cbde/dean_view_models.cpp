#include "app/models/cbde/dean_view_models.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "app/utils/json_fields.h"
#include "app/utils/json_values.h"
#include "platform/base/ascii.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;
using platform::DateTime;
using json_fields::JsonTypeError;

const Json* deanFind(const Json& j, const char* key) { return json_fields::find(j, key); }

const Json& deanEmptyObject() {
    static const Json empty = Json::object();
    return empty;
}

std::string deanTextForm(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

// Any value as its text form; the fallback when missing or null.
std::string deanText(const Json& j, const char* key, const char* fallback = "") {
    const Json* v = deanFind(j, key);
    if (!v || v->is_null()) return fallback;
    return deanTextForm(*v);
}

// Text or nothing; any other type fails the whole answer.
std::optional<std::string> deanOptionalText(const Json& j, const char* key) {
    const Json* v = deanFind(j, key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string()) throw JsonTypeError(key, "text");
    return v->get<std::string>();
}

bool deanFlag(const Json& j, const char* key) {
    const Json* v = deanFind(j, key);
    return v && v->is_boolean() && v->get<bool>();
}

std::optional<int> deanNarrowed(const Json* v) {
    if (!v || !v->is_number()) return std::nullopt;
    if (v->is_number_float()) {
        const auto whole = json_fields::_int(v);
        if (whole) return static_cast<int>(std::clamp<std::int64_t>(*whole, INT_MIN, INT_MAX));
        const double d = v->get<double>();
        if (d != d) return std::nullopt;
        return d > 0 ? INT_MAX : INT_MIN;
    }
    const auto whole = json_fields::_int(v);
    if (!whole) return v->is_number_unsigned() ? std::optional<int>(INT_MAX) : std::nullopt;
    return static_cast<int>(std::clamp<std::int64_t>(*whole, INT_MIN, INT_MAX));
}

int deanInt(const Json& j, const char* key) { return deanNarrowed(deanFind(j, key)).value_or(0); }
std::optional<int> deanIntOrNull(const Json& j, const char* key) { return deanNarrowed(deanFind(j, key)); }

std::optional<DateTime> deanDate(const Json& j, const char* key) { return json_fields::_date(deanFind(j, key)); }

std::vector<std::string> deanStrings(const Json& j, const char* key) {
    std::vector<std::string> out;
    const Json* v = deanFind(j, key);
    if (!v || !v->is_array()) return out;
    out.reserve(v->size());
    for (const Json& e : *v) out.push_back(deanTextForm(e));
    return out;
}

// The object elements of an array member, each read by T::fromJson.
template <class T>
std::vector<T> deanMaps(const Json& j, const char* key) {
    std::vector<T> out;
    const Json* v = deanFind(j, key);
    if (!v || !v->is_array()) return out;
    out.reserve(v->size());
    for (const Json& e : *v)
        if (e.is_object()) out.push_back(T::fromJson(e));
    return out;
}

// A nested object that counts as absent when it is anything else.
const Json& deanLooseObject(const Json& j, const char* key) {
    const Json* v = deanFind(j, key);
    return v && v->is_object() ? *v : deanEmptyObject();
}

// A nested object that may be missing or null but nothing else.
const Json& deanStrictObject(const Json& j, const char* key) {
    const Json* v = deanFind(j, key);
    if (!v || v->is_null()) return deanEmptyObject();
    if (!v->is_object()) throw JsonTypeError(key, "an object");
    return *v;
}

const DateTime& deanEpoch() {
    static const DateTime e = DateTime::fromMicrosecondsSinceEpoch(0, true);
    return e;
}

// The calendar date a text names, as written: "yyyy-MM-dd" alone or the
// date part of a full ISO-8601 time.
std::optional<platform::CivilDate> deanWrittenDate(const Json* v) {
    if (!v || !v->is_string()) return std::nullopt;
    const std::string& s = v->get_ref<const std::string&>();
    if (s.size() < 10 || !DateTime::parse(s)) return std::nullopt;
    return platform::CivilDate::parse(std::string_view(s).substr(0, 10));
}

}  // namespace

const char* deanPivotWire(DeanPivot pivot) { return pivot == DeanPivot::epa ? "epa" : "category"; }

DeanPivot deanPivotFromWire(std::string_view wire) { return wire == "epa" ? DeanPivot::epa : DeanPivot::category; }

DeanCellStatus deanCellStatusFromWire(std::string_view wire) {
    if (wire == "met") return DeanCellStatus::met;
    if (wire == "on_track") return DeanCellStatus::onTrack;
    if (wire == "behind") return DeanCellStatus::behind;
    if (wire == "in_progress") return DeanCellStatus::inProgress;
    return DeanCellStatus::none;
}

namespace {

DeanPivot deanPivotAt(const Json& j, const char* key) {
    const Json* v = deanFind(j, key);
    return v && v->is_string() ? deanPivotFromWire(v->get_ref<const std::string&>()) : DeanPivot::category;
}

}  // namespace

DeanTarget DeanTarget::fromJson(const Json& json) {
    DeanTarget t;
    const Json* id = deanFind(json, "id");
    t.id = id && !id->is_null() ? deanTextForm(*id) : deanText(json, "category_id");
    const Json* name = deanFind(json, "display_name");
    t.name = name && !name->is_null() ? deanTextForm(*name) : deanText(json, "name");
    t.code = deanOptionalText(json, "code");
    t.description = deanOptionalText(json, "description");
    t.group = deanOptionalText(json, "group");
    return t;
}

std::string DeanTarget::fullLabel() const {
    std::string out = name;
    if (code) out += " (" + *code + ")";
    if (group) out = *group + " > " + out;
    return out;
}

std::optional<std::string> DeanTarget::groupShort() const {
    if (!group) return std::nullopt;
    const std::string_view g = *group;
    return platform::asciiTrim(g.substr(0, g.find(':')));
}

std::string DeanTarget::chipLabel() const {
    const std::string_view n = name;
    if (group) return "Nested " + platform::asciiTrim(n.substr(0, n.find('.')));
    if (!code) return name;
    return std::string(n.substr(0, n.find(' ')));
}

DeanCourse DeanCourse::fromJson(const Json& json) {
    DeanCourse c;
    c.id = deanText(json, "id");
    c.name = deanText(json, "name", "Course");
    c.startsAt = deanDate(json, "starts_at");
    c.endsAt = deanDate(json, "ends_at");
    c.archived = deanFlag(json, "archived");
    return c;
}

DeanFeatures DeanFeatures::fromJson(const Json& json) {
    DeanFeatures f;
    f.competencyFramework = deanFlag(json, "competency_framework");
    f.assessmentKind = deanFlag(json, "assessment_kind");
    return f;
}

CohortSummary CohortSummary::fromJson(const Json& json) {
    CohortSummary s;
    s.students = deanInt(json, "students");
    s.atRisk = deanInt(json, "at_risk");
    s.behindPace = deanInt(json, "behind_pace");
    s.inactive = deanInt(json, "inactive");
    s.minimumsConfigured = deanInt(json, "minimums_configured");
    s.signedOff = deanInt(json, "signed_off");
    return s;
}

DeanCell DeanCell::fromJson(const Json& json) {
    DeanCell c;
    c.targetId = deanText(json, "target_id");
    c.signedOffCount = deanInt(json, "signed_off_count");
    c.examSignedOffCount = deanIntOrNull(json, "exam_signed_off_count");
    c.submittedCount = deanInt(json, "submitted_count");
    c.needsWorkCount = deanInt(json, "needs_work_count");
    c.minimumRequired = deanIntOrNull(json, "minimum_required");
    c.examMinimumRequired = deanIntOrNull(json, "exam_minimum_required");
    c.expectedNow = deanIntOrNull(json, "expected_now");
    c.remaining = deanIntOrNull(json, "remaining");
    const Json* status = deanFind(json, "status");
    if (status && status->is_string()) c.status = deanCellStatusFromWire(status->get_ref<const std::string&>());
    return c;
}

std::string DeanCell::label() const {
    std::string out = std::to_string(signedOffCount);
    if (minimumRequired) out += "/" + std::to_string(*minimumRequired);
    return out;
}

DeanStudentRow DeanStudentRow::fromJson(const Json& json) {
    DeanStudentRow r;
    r.studentId = deanText(json, "student_id");
    r.displayName = deanText(json, "display_name", "Student");
    r.graduationYear = deanIntOrNull(json, "graduation_year");
    r.lastActivityAt = deanDate(json, "last_activity_at");
    r.atRiskReasons = deanStrings(json, "at_risk_reasons");
    r.behindTargetIds = deanStrings(json, "behind_target_ids");
    r.totalSignedOff = deanInt(json, "total_signed_off");
    r.minimumsConfigured = deanInt(json, "minimums_configured");
    r.minimumsMet = deanInt(json, "minimums_met");
    if (const Json* cells = deanFind(json, "cells"); cells && cells->is_array()) {
        for (const Json& e : *cells) {
            if (!e.is_object()) continue;
            DeanCell cell = DeanCell::fromJson(e);
            std::string id = cell.targetId;
            r.cells.insert_or_assign(std::move(id), std::move(cell));
        }
    }
    const Json& pace = deanLooseObject(json, "pace_window");
    r.paceSource = deanOptionalText(pace, "source");
    r.paceStart = deanDate(pace, "start");
    r.paceEnd = deanDate(pace, "end");
    return r;
}

DeanMilestone DeanMilestone::fromJson(const Json& json) {
    DeanMilestone m;
    m.id = deanOptionalText(json, "id");
    m.name = deanText(json, "name");
    m.startsOn = deanWrittenDate(deanFind(json, "starts_on")).value_or(platform::CivilDate());
    m.endsOn = deanWrittenDate(deanFind(json, "ends_on")).value_or(platform::CivilDate());
    return m;
}

bool DeanMilestone::contains(const DateTime& time) const {
    const platform::CivilDate day = platform::CivilDate::fromDateTime(time);
    return !(day < startsOn) && !(endsOn < day);
}

CohortProgress CohortProgress::fromJson(const Json& json) {
    CohortProgress p;
    const Json& school = deanStrictObject(json, "school");
    p.schoolId = deanText(school, "id");
    p.schoolName = deanText(school, "name");
    p.features = DeanFeatures::fromJson(deanLooseObject(json, "features"));
    p.canEditFramework = deanFlag(json, "can_edit_framework");
    p.pivot = deanPivotAt(json, "pivot");
    p.targets = deanMaps<DeanTarget>(json, "targets");
    p.epaDomains = deanMaps<DeanTarget>(json, "epa_domains");
    p.milestonePeriods = deanMaps<DeanMilestone>(json, "milestone_periods");
    p.courses = deanMaps<DeanCourse>(json, "courses");
    if (const Json* years = deanFind(json, "graduation_years"); years && !years->is_null()) {
        if (!years->is_array()) throw JsonTypeError("graduation_years", "a list");
        for (const Json& y : *years) p.graduationYears.push_back(deanNarrowed(&y).value_or(0));
    }
    const Json& scope = deanStrictObject(json, "scope");
    p.scopeCourseId = deanOptionalText(scope, "course_id");
    p.scopeGraduationYear = deanIntOrNull(scope, "graduation_year");
    p.paceSource = deanOptionalText(scope, "pace_source");
    p.facultyScoped = deanFlag(scope, "faculty_scoped");
    p.inactiveDays = deanInt(json, "inactive_days");
    p.summary = CohortSummary::fromJson(deanLooseObject(json, "summary"));
    p.students = deanMaps<DeanStudentRow>(json, "students");
    return p;
}

DeanMinimum DeanMinimum::fromJson(const Json& json) {
    DeanMinimum m;
    m.dimension = deanPivotAt(json, "dimension");
    m.targetId = deanText(json, "target_id");
    m.courseSpaceId = deanOptionalText(json, "course_space_id");
    m.requiredCount = deanInt(json, "required_count");
    m.requiredExamCount = deanIntOrNull(json, "required_exam_count");
    return m;
}

DeanEpaDomain DeanEpaDomain::fromJson(const Json& json) {
    DeanEpaDomain d;
    d.id = deanOptionalText(json, "id");
    d.key = deanOptionalText(json, "key");
    d.name = deanText(json, "name");
    d.description = deanOptionalText(json, "description");
    d.archived = deanFlag(json, "archived");
    d.parentId = deanOptionalText(json, "parent_id");
    if (const Json* number = deanFind(json, "number"); number && !number->is_null()) d.number = deanTextForm(*number);
    d.codaCodes = deanStrings(json, "coda_codes");
    return d;
}

std::string DeanEpaDomain::label() const {
    if (number && !number->empty()) return *number + ". " + name;
    return name;
}

DeanAssignment DeanAssignment::fromJson(const Json& json) {
    DeanAssignment a;
    a.id = deanText(json, "id");
    a.courseSpaceId = deanText(json, "course_space_id");
    a.name = deanText(json, "name");
    const Json* kind = deanFind(json, "assessment_kind");
    a.isExam = kind && kind->is_string() && kind->get_ref<const std::string&>() == "competency_exam";
    return a;
}

CompetencyFramework CompetencyFramework::fromJson(const Json& json) {
    CompetencyFramework f;
    f.schoolName = deanText(deanStrictObject(json, "school"), "name");
    f.features = DeanFeatures::fromJson(deanLooseObject(json, "features"));
    f.canEdit = deanFlag(json, "can_edit");
    f.categories = deanMaps<DeanTarget>(json, "categories");
    f.epaDomains = deanMaps<DeanEpaDomain>(json, "epa_domains");
    f.milestonePeriods = deanMaps<DeanMilestone>(json, "milestone_periods");
    f.courses = deanMaps<DeanCourse>(json, "courses");
    f.minimums = deanMaps<DeanMinimum>(json, "minimums");
    f.assignments = deanMaps<DeanAssignment>(json, "assignments");
    return f;
}

RecordDecision RecordDecision::fromJson(const Json& json) {
    RecordDecision d;
    d.decision = deanText(json, "decision");
    d.decidedAt = deanDate(json, "decided_at").value_or(deanEpoch());
    d.graderName = deanText(json, "grader_name");
    d.comments = deanOptionalText(json, "comments");
    return d;
}

RecordEntry RecordEntry::fromJson(const Json& json) {
    RecordEntry e;
    e.submissionId = deanText(json, "submission_id");
    e.caseId = deanText(json, "case_id");
    e.categoryIds = deanStrings(json, "category_ids");
    e.epaDomainIds = deanStrings(json, "epa_domain_ids");
    e.courseName = deanOptionalText(json, "course_name");
    e.assignmentName = deanOptionalText(json, "assignment_name");
    e.assessmentKind = deanText(json, "assessment_kind", "practice");
    e.status = deanText(json, "status");
    e.submittedAt = deanDate(json, "submitted_at").value_or(deanEpoch());
    e.signedOffAt = deanDate(json, "signed_off_at");
    e.signedOffByName = deanOptionalText(json, "signed_off_by_name");
    e.decisions = deanMaps<RecordDecision>(json, "decisions");
    return e;
}

DateTime RecordEntry::effectiveDate() const {
    if (signedOffAt) return *signedOffAt;
    if (!decisions.empty()) return decisions.back().decidedAt;
    return submittedAt;
}

StudentCompetencyRecord StudentCompetencyRecord::fromJson(const Json& json) {
    StudentCompetencyRecord r;
    r.schoolName = deanText(deanStrictObject(json, "school"), "name");
    r.features = DeanFeatures::fromJson(deanLooseObject(json, "features"));
    r.categories = deanMaps<DeanTarget>(json, "categories");
    r.epaDomains = deanMaps<DeanTarget>(json, "epa_domains");
    r.milestonePeriods = deanMaps<DeanMilestone>(json, "milestone_periods");
    std::vector<DeanStudentRow> rows = deanMaps<DeanStudentRow>(json, "students");
    if (!rows.empty()) r.categoryRow = std::move(rows.front());
    std::vector<DeanStudentRow> epaRows = deanMaps<DeanStudentRow>(json, "epa_students");
    if (!epaRows.empty()) r.epaRow = std::move(epaRows.front());
    r.ledger = deanMaps<RecordEntry>(json, "ledger");
    return r;
}

SubmissionEpaTags SubmissionEpaTags::fromJson(const Json& json) {
    SubmissionEpaTags t;
    t.epaDomainIds = deanStrings(json, "epa_domain_ids");
    t.available = deanMaps<DeanTarget>(json, "available");
    return t;
}

std::string deanReasonLabel(std::string_view reason) {
    if (reason == "behind_pace") return "Behind pace";
    if (reason == "inactive") return "No recent activity";
    return std::string(reason);
}

}  // namespace quorvane
