#include "devserver/areas/school_dashboards/school_dashboards_api.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <map>
#include <set>

#include "devserver/areas/cbde/cbde_api.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/spaces/space_store.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/access.h"
#include "devserver/server/demo_seed.h"
#include "platform/base/ascii.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::int64_t kDay = 86400;
constexpr std::size_t kMaxRows = 500;

// Refusals carry a sentence in "error", which the app shows as it is, and a
// machine word in "code".
ApiReply refusal(int status, const std::string& sentence, const std::string& code,
                 const std::optional<std::string>& field = std::nullopt) {
    Json body{{"error", sentence}, {"code", code}};
    if (field) body["field"] = *field;
    return jsonReply(std::move(body), status);
}

Json optionalText(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }
Json optionalNumber(const std::optional<std::int64_t>& n) { return n ? Json(*n) : Json(nullptr); }
Json optionalTime(const std::optional<std::int64_t>& t) { return t ? Json(utcTimestamp(*t)) : Json(nullptr); }

// Days since 1970-01-01 of a calendar date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// A strict "YYYY-MM-DD" calendar date, as days since the epoch.
std::optional<std::int64_t> civilDay(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    const int y = std::stoi(text.substr(0, 4));
    const unsigned m = static_cast<unsigned>(std::stoi(text.substr(5, 2)));
    const unsigned d = static_cast<unsigned>(std::stoi(text.substr(8, 2)));
    if (m < 1 || m > 12 || d < 1) return std::nullopt;
    static const unsigned kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kLengths[m - 1] + (m == 2 && leap ? 1u : 0u)) return std::nullopt;
    return daysFromCivil(y, m, d);
}

std::string civilText(std::int64_t seconds) { return utcTimestamp(seconds).substr(0, 10); }

std::optional<std::int64_t> wireTime(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::tm tm{};
    if (strptime(text->c_str(), "%Y-%m-%dT%H:%M:%S", &tm) == nullptr) return std::nullopt;
    return static_cast<std::int64_t>(timegm(&tm));
}

std::string joined(const std::vector<std::string>& parts, const std::string& with) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : with) + p;
    return out;
}

// The label of a domain as the dashboards show it: "1.1 Keep the field aseptic".
std::string domainLabel(const StoredEpaDomain& d) {
    return d.number && !d.number->empty() ? *d.number + " " + d.name : d.name;
}

// A parent domain's label for the group of its nested ones.
std::string groupLabel(const StoredEpaDomain& parent) {
    return parent.number && !parent.number->empty() ? "EPA " + *parent.number + ": " + parent.name : parent.name;
}

// The decision of a faculty assessment: its sign-off answer.
std::string decisionOf(const StoredCbdeAssessment& a) {
    const Json& v = a.response["competency_signoff"];
    return v.is_string() ? v.get<std::string>() : "";
}

std::optional<int> cohortSize(const std::string& value) {
    int n = -1;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
    if (n < 0 || n > SchoolDashboardsApi::kMaxGeneratedCohort) return std::nullopt;
    return n;
}

}  // namespace

std::vector<AreaSetting> SchoolDashboardsApi::settings() {
    return {
        {"generated-cohort", "QUORVANE_DEVSERVER_GENERATED_COHORT", "0",
         "N     N generated students in Michigan's dental school, roster entries without accounts (0 to 5000)",
         [](const std::string& v) {
             return cohortSize(v) ? std::string() : std::string("the generated cohort is a number from 0 to 5000");
         }},
    };
}

SchoolDashboardsApi::SchoolDashboardsApi(AreaContext& context)
    : store_(context.store.part<SchoolDashboardStore>()),
      cbde_(context.store.part<CbdeStore>()),
      spaces_(context.store.part<SpaceStore>()),
      posts_(context.store.part<PostStore>()),
      members_(context.store.part<MemberStore>()),
      invites_(context.store, context.clock, context.mailbox),
      clock_(context.clock ? context.clock : Clock(systemNow)),
      generatedCohort_(cohortSize(context.settings.value("generated-cohort", "0")).value_or(0)) {}

std::string SchoolDashboardsApi::nextId(const char* kind) {
    const std::int64_t n = store_.serial.get() + 1;
    store_.serial.set(n);
    return demoId(kind, "school-new-" + std::to_string(n));
}

const StoredSpace* SchoolDashboardsApi::schoolOf(const std::string& id) const {
    const StoredSpace* s = spaces_.find(id);
    if (s == nullptr || s->parentSpaceId || s->templateId != "dental_school") return nullptr;
    return s;
}

std::vector<const StoredSpace*> SchoolDashboardsApi::coursesOf(const StoredSpace& school) const {
    std::vector<const StoredSpace*> out;
    for (const StoredSpace& s : spaces_.spaces)
        if (s.parentSpaceId == school.id && s.subspaceKind == "course") out.push_back(&s);
    return out;
}

SchoolDashboardsApi::Viewer SchoolDashboardsApi::viewerOf(const StoredSpace& school, const std::string& member) const {
    Viewer v;
    v.administrator = school.isManagedBy(member);
    for (const StoredSpace* c : coursesOf(school))
        if (c->isManagedBy(member)) v.courses.push_back(c->id);
    return v;
}

SchoolFeatures SchoolDashboardsApi::featuresOf(const std::string& schoolId) const {
    auto it = store_.features.find(schoolId);
    return it == store_.features.end() ? SchoolFeatures{} : it->second;
}

std::optional<std::int64_t> SchoolDashboardsApi::graduationYearOf(const std::string& member) const {
    auto record = members_.record(member);
    if (!record) {
        auto generated = store_.generatedClasses.find(member);
        if (generated != store_.generatedClasses.end()) return generated->second;
        return std::nullopt;
    }
    const Json& y = (*record)["graduationYear"];
    return y.is_number_integer() ? std::optional(y.get<std::int64_t>()) : std::nullopt;
}

std::string SchoolDashboardsApi::memberName(const std::string& member) const {
    if (auto record = members_.record(member)) {
        std::vector<std::string> parts;
        for (const char* key : {"firstName", "lastName"})
            if (const Json& v = (*record)[key]; v.is_string() && !v.get<std::string>().empty()) parts.push_back(v.get<std::string>());
        if (!parts.empty()) return joined(parts, " ");
    }
    for (const StoredSpace& s : spaces_.spaces)
        if (const StoredSpaceMember* m = s.entry(member); m != nullptr && m->person)
            return m->person->firstName + " " + m->person->lastName;
    return "Student";
}

std::vector<std::string> SchoolDashboardsApi::studentsIn(const Scope& scope) const {
    std::set<std::string> ids;
    auto addStudents = [&](const StoredSpace& s) {
        for (const auto& m : s.members)
            if (m.isActive && m.role == "member") ids.insert(m.userId);
    };
    if (scope.courseId) {
        if (const StoredSpace* c = spaces_.find(*scope.courseId)) addStudents(*c);
    } else if (!scope.viewer.administrator) {
        for (const auto& id : scope.viewer.courses)
            if (const StoredSpace* c = spaces_.find(id)) addStudents(*c);
    } else {
        addStudents(*scope.school);
        for (const StoredSpace* c : coursesOf(*scope.school)) addStudents(*c);
    }
    std::vector<std::pair<std::string, std::string>> named;
    for (const auto& id : ids) named.emplace_back(platform::asciiLower(memberName(id)), id);
    std::sort(named.begin(), named.end());
    std::vector<std::string> out;
    for (auto& [name, id] : named) out.push_back(id);
    return out;
}

std::vector<const StoredCbdeSubmission*> SchoolDashboardsApi::submissionsOf(const Scope& scope,
                                                                             const std::string& student) const {
    std::set<std::string> homes;
    if (scope.courseId) {
        homes.insert(*scope.courseId);
    } else if (!scope.viewer.administrator) {
        homes.insert(scope.viewer.courses.begin(), scope.viewer.courses.end());
    } else {
        homes.insert(scope.school->id);
        for (const StoredSpace* c : coursesOf(*scope.school)) homes.insert(c->id);
    }
    std::vector<const StoredCbdeSubmission*> out;
    for (const auto& s : cbde_.submissions)
        if (s.studentId == student && homes.count(s.courseSpaceId)) out.push_back(&s);
    return out;
}

bool SchoolDashboardsApi::isExam(const StoredCbdeSubmission& s) const {
    if (!s.assignmentId) return false;
    auto it = store_.assessmentKinds.find(*s.assignmentId);
    return it != store_.assessmentKinds.end() && it->second == "competency_exam";
}

std::vector<std::string> SchoolDashboardsApi::categoriesOf(const StoredCbdeSubmission& s) const {
    auto it = cbde_.caseTags.find(s.caseId);
    return it == cbde_.caseTags.end() ? std::vector<std::string>{} : it->second;
}

std::vector<std::string> SchoolDashboardsApi::tagsOf(const StoredCbdeSubmission& s) const {
    auto it = store_.epaTags.find(s.id);
    return it == store_.epaTags.end() ? std::vector<std::string>{} : it->second;
}

std::vector<const StoredEpaDomain*> SchoolDashboardsApi::domainsOf(const std::string& schoolId) const {
    std::vector<const StoredEpaDomain*> out;
    for (const auto& d : store_.epaDomains)
        if (d.schoolId == schoolId) out.push_back(&d);
    std::stable_sort(out.begin(), out.end(), [](const auto* a, const auto* b) { return a->sortOrder < b->sortOrder; });
    return out;
}

// The domains a minimum or a tag attaches to: live ones without live nested ones.
std::vector<const StoredEpaDomain*> SchoolDashboardsApi::assignableDomains(const std::string& schoolId) const {
    const auto all = domainsOf(schoolId);
    std::set<std::string> parents;
    for (const auto* d : all)
        if (!d->archived && d->parentId) parents.insert(*d->parentId);
    std::vector<const StoredEpaDomain*> out;
    for (const auto* d : all)
        if (!d->archived && !parents.count(d->id)) out.push_back(d);
    return out;
}

Json SchoolDashboardsApi::categoryTargets() const {
    Json out = Json::array();
    for (const Json& c : cbde_.categories) {
        Json t{{"id", c.value("id", "")}, {"display_name", c.value("display_name", "")}};
        const Json& domain = c["coda_domain"];
        t["code"] = domain.is_string() ? Json("CODA " + domain.get<std::string>()) : Json(nullptr);
        t["description"] = nullptr;
        t["group"] = nullptr;
        out.push_back(std::move(t));
    }
    return out;
}

Json SchoolDashboardsApi::epaTargets(const std::string& schoolId) const {
    Json out = Json::array();
    if (!featuresOf(schoolId).competencyFramework) return out;
    const auto all = domainsOf(schoolId);
    for (const auto* d : assignableDomains(schoolId)) {
        Json t{{"id", d->id}, {"display_name", domainLabel(*d)}};
        t["code"] = d->codaCodes.empty() ? Json(nullptr) : Json("CODA " + joined(d->codaCodes, ", "));
        t["description"] = optionalText(d->description);
        Json group = nullptr;
        if (d->parentId)
            for (const auto* p : all)
                if (p->id == *d->parentId) group = groupLabel(*p);
        t["group"] = std::move(group);
        out.push_back(std::move(t));
    }
    return out;
}

Json SchoolDashboardsApi::targets(const Scope& scope, const std::string& pivot) const {
    return pivot == "epa" ? epaTargets(scope.school->id) : categoryTargets();
}

Json SchoolDashboardsApi::milestonesJson(const std::string& schoolId) const {
    Json out = Json::array();
    if (!featuresOf(schoolId).competencyFramework) return out;
    for (const auto& m : store_.milestones)
        if (m.schoolId == schoolId)
            out.push_back({{"id", m.id}, {"name", m.name}, {"starts_on", m.startsOn}, {"ends_on", m.endsOn}});
    return out;
}

Json SchoolDashboardsApi::coursesJson(const StoredSpace& school) const {
    Json out = Json::array();
    for (const StoredSpace* c : coursesOf(school))
        out.push_back({{"id", c->id},
                       {"name", c->name},
                       {"starts_at", optionalText(c->startsAt)},
                       {"ends_at", optionalText(c->endsAt)},
                       {"archived", c->archivedAt.has_value()}});
    return out;
}

std::optional<std::string> SchoolDashboardsApi::milestoneOf(const std::string& schoolId, std::int64_t at) const {
    const std::int64_t day = at >= 0 ? at / kDay : (at - kDay + 1) / kDay;
    for (const auto& m : store_.milestones) {
        if (m.schoolId != schoolId) continue;
        auto from = civilDay(m.startsOn);
        auto to = civilDay(m.endsOn);
        if (from && to && day >= *from && day <= *to) return m.name;
    }
    return std::nullopt;
}

Json SchoolDashboardsApi::studentRow(const Scope& scope, const std::string& pivot, const std::string& student,
                                     const Json& targetList) const {
    const std::int64_t now = clock_();
    const SchoolFeatures features = featuresOf(scope.school->id);
    const auto submissions = submissionsOf(scope, student);
    const auto year = graduationYearOf(student);

    // The window pace is measured over: the chosen course's dates, else July
    // of the third year to May of the graduation year.
    std::optional<std::int64_t> windowStart, windowEnd;
    std::string source = "graduation";
    if (scope.courseId) {
        source = "course";
        if (const StoredSpace* c = spaces_.find(*scope.courseId)) {
            windowStart = wireTime(c->startsAt);
            windowEnd = wireTime(c->endsAt);
        }
    } else if (year) {
        windowStart = daysFromCivil(*year - 2, 7, 1) * kDay;
        windowEnd = daysFromCivil(*year, 5, 31) * kDay;
    }
    std::optional<double> fraction;
    if (windowStart && windowEnd && *windowEnd > *windowStart)
        fraction = std::clamp(static_cast<double>(now - *windowStart) / static_cast<double>(*windowEnd - *windowStart),
                              0.0, 1.0);

    std::map<std::string, const StoredMinimum*> minimums;
    if (features.competencyFramework)
        for (const auto& m : store_.minimums)
            if (m.schoolId == scope.school->id && m.dimension == pivot && m.courseSpaceId == scope.courseId)
                minimums[m.targetId] = &m;

    std::optional<std::int64_t> lastActivity;
    auto touched = [&](std::int64_t at) { lastActivity = std::max(lastActivity.value_or(at), at); };
    std::set<std::string> signedOff;
    for (const auto* s : submissions) {
        touched(s->createdAt);
        for (const auto& a : cbde_.assessments)
            if (a.submissionId == s->id && a.kind == "self" && a.responderId == student) touched(a.createdAt);
        if (s->status == "signed_off") signedOff.insert(s->id);
    }

    Json cells = Json::array();
    Json behind = Json::array();
    std::int64_t met = 0;
    for (const Json& target : targetList) {
        const std::string id = target.value("id", "");
        std::int64_t signedCount = 0, examCount = 0, submitted = 0, needsWork = 0;
        for (const auto* s : submissions) {
            const auto ids = pivot == "epa" ? tagsOf(*s) : categoriesOf(*s);
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) continue;
            if (s->status != "draft") ++submitted;
            if (s->status == "needs_work") ++needsWork;
            if (s->status == "signed_off") {
                ++signedCount;
                if (isExam(*s)) ++examCount;
            }
        }
        auto m = minimums.find(id);
        const StoredMinimum* minimum = m == minimums.end() ? nullptr : m->second;
        if (minimum == nullptr && submitted == 0) continue;
        Json cell{{"target_id", id}, {"signed_off_count", signedCount}};
        cell["exam_signed_off_count"] = features.assessmentKind ? Json(examCount) : Json(nullptr);
        cell["submitted_count"] = submitted;
        cell["needs_work_count"] = needsWork;
        std::string status = signedCount > 0 || submitted > 0 ? "in_progress" : "";
        if (minimum != nullptr) {
            const std::int64_t required = minimum->requiredCount;
            cell["minimum_required"] = required;
            cell["exam_minimum_required"] = optionalNumber(minimum->requiredExamCount);
            std::optional<std::int64_t> expected;
            if (fraction) expected = static_cast<std::int64_t>(std::floor(static_cast<double>(required) * *fraction));
            cell["expected_now"] = optionalNumber(expected);
            cell["remaining"] = std::max<std::int64_t>(0, required - signedCount);
            const bool examsMet = !minimum->requiredExamCount || !features.assessmentKind ||
                                  examCount >= *minimum->requiredExamCount;
            if (signedCount >= required && examsMet) {
                status = "met";
                ++met;
            } else if (expected && signedCount < *expected) {
                status = "behind";
                behind.push_back(id);
            } else {
                status = "on_track";
            }
        } else {
            cell["minimum_required"] = nullptr;
            cell["exam_minimum_required"] = nullptr;
            cell["expected_now"] = nullptr;
            cell["remaining"] = nullptr;
        }
        cell["status"] = status.empty() ? Json(nullptr) : Json(status);
        cells.push_back(std::move(cell));
    }

    Json reasons = Json::array();
    if (!behind.empty()) reasons.push_back("behind_pace");
    if (lastActivity && now - *lastActivity > kInactiveDays * kDay) reasons.push_back("inactive");
    Json row{{"student_id", student},
             {"display_name", memberName(student)},
             {"graduation_year", optionalNumber(year)},
             {"last_activity_at", optionalTime(lastActivity)},
             {"at_risk_reasons", std::move(reasons)},
             {"behind_target_ids", std::move(behind)},
             {"total_signed_off", static_cast<std::int64_t>(signedOff.size())},
             {"minimums_configured", static_cast<std::int64_t>(minimums.size())},
             {"minimums_met", met},
             {"cells", std::move(cells)}};
    row["pace_window"] = Json{{"source", source}, {"start", optionalTime(windowStart)}, {"end", optionalTime(windowEnd)}};
    return row;
}

Json SchoolDashboardsApi::cohort(const Scope& scope) const {
    const std::string& schoolId = scope.school->id;
    const SchoolFeatures features = featuresOf(schoolId);
    const Json targetList = targets(scope, scope.pivot);
    Json years = Json::array();
    std::set<std::int64_t> seenYears;
    std::vector<std::string> students;
    for (const auto& id : studentsIn(scope)) {
        const auto year = graduationYearOf(id);
        if (year) seenYears.insert(*year);
        if (!scope.graduationYear || year == scope.graduationYear) students.push_back(id);
    }
    for (auto y : seenYears) years.push_back(y);

    Json rows = Json::array();
    std::int64_t atRisk = 0, behindPace = 0, inactive = 0, signedOff = 0, minimumsConfigured = 0;
    for (const auto& id : students) {
        Json row = studentRow(scope, scope.pivot, id, targetList);
        const Json& reasons = row["at_risk_reasons"];
        if (!reasons.empty()) ++atRisk;
        for (const Json& r : reasons) {
            if (r == "behind_pace") ++behindPace;
            if (r == "inactive") ++inactive;
        }
        signedOff += row["total_signed_off"].get<std::int64_t>();
        minimumsConfigured = row["minimums_configured"].get<std::int64_t>();
        rows.push_back(std::move(row));
    }
    if (students.empty() && features.competencyFramework)
        for (const auto& m : store_.minimums)
            if (m.schoolId == schoolId && m.dimension == scope.pivot && m.courseSpaceId == scope.courseId)
                ++minimumsConfigured;

    Json out{{"school", {{"id", schoolId}, {"name", scope.school->name}}},
             {"features", {{"competency_framework", features.competencyFramework},
                           {"assessment_kind", features.assessmentKind}}},
             {"can_edit_framework", scope.viewer.administrator},
             {"pivot", scope.pivot},
             {"targets", targetList},
             {"epa_domains", epaTargets(schoolId)},
             {"milestone_periods", milestonesJson(schoolId)},
             {"courses", coursesJson(*scope.school)},
             {"graduation_years", std::move(years)}};
    out["scope"] = Json{{"course_id", optionalText(scope.courseId)},
                        {"graduation_year", optionalNumber(scope.graduationYear)},
                        {"pace_source", scope.courseId ? "course" : "graduation"},
                        {"faculty_scoped", !scope.viewer.administrator}};
    out["inactive_days"] = kInactiveDays;
    out["summary"] = Json{{"students", static_cast<std::int64_t>(students.size())},
                          {"at_risk", atRisk},
                          {"behind_pace", behindPace},
                          {"inactive", inactive},
                          {"minimums_configured", minimumsConfigured},
                          {"signed_off", signedOff}};
    out["students"] = std::move(rows);
    return out;
}

Json SchoolDashboardsApi::frameworkJson(const StoredSpace& school, const Viewer& viewer) const {
    const SchoolFeatures features = featuresOf(school.id);
    Json domains = Json::array();
    Json minimums = Json::array();
    if (features.competencyFramework) {
        for (const auto* d : domainsOf(school.id)) {
            Json codes = Json::array();
            for (const auto& c : d->codaCodes) codes.push_back(c);
            domains.push_back({{"id", d->id},
                               {"key", optionalText(d->key)},
                               {"name", d->name},
                               {"description", optionalText(d->description)},
                               {"archived", d->archived},
                               {"parent_id", optionalText(d->parentId)},
                               {"number", optionalText(d->number)},
                               {"coda_codes", std::move(codes)},
                               {"sort_order", d->sortOrder}});
        }
        for (const auto& m : store_.minimums)
            if (m.schoolId == school.id)
                minimums.push_back({{"dimension", m.dimension},
                                    {"target_id", m.targetId},
                                    {"course_space_id", optionalText(m.courseSpaceId)},
                                    {"required_count", m.requiredCount},
                                    {"required_exam_count", optionalNumber(m.requiredExamCount)}});
    }
    // Course faculty see the assignments of the courses they teach.
    std::set<std::string> courses;
    for (const StoredSpace* c : coursesOf(school))
        if (viewer.administrator || std::find(viewer.courses.begin(), viewer.courses.end(), c->id) != viewer.courses.end())
            courses.insert(c->id);
    Json assignments = Json::array();
    for (const auto& a : cbde_.assignments)
        if (courses.count(a.courseSpaceId) && !a.archivedAt)
            assignments.push_back({{"id", a.id},
                                   {"course_space_id", a.courseSpaceId},
                                   {"name", a.name},
                                   {"assessment_kind", store_.assessmentKinds.contains(a.id)
                                                           ? store_.assessmentKinds.at(a.id)
                                                           : std::string("practice")}});
    return Json{{"school", {{"id", school.id}, {"name", school.name}}},
                {"features", {{"competency_framework", features.competencyFramework},
                              {"assessment_kind", features.assessmentKind}}},
                {"can_edit", viewer.administrator},
                {"categories", categoryTargets()},
                {"epa_domains", std::move(domains)},
                {"milestone_periods", milestonesJson(school.id)},
                {"courses", coursesJson(school)},
                {"minimums", std::move(minimums)},
                {"assignments", std::move(assignments)}};
}

Json SchoolDashboardsApi::ledgerEntry(const StoredCbdeSubmission& s, bool comments) const {
    Json categories = Json::array();
    for (const auto& c : categoriesOf(s)) categories.push_back(c);
    Json tags = Json::array();
    for (const auto& t : tagsOf(s)) tags.push_back(t);
    const StoredSpace* home = spaces_.find(s.courseSpaceId);
    const bool inCourse = home != nullptr && home->subspaceKind == "course";
    const StoredCbdeAssignment* assignment = nullptr;
    for (const auto& a : cbde_.assignments)
        if (s.assignmentId && a.id == *s.assignmentId) assignment = &a;
    Json decisions = Json::array();
    std::vector<const StoredCbdeAssessment*> graded;
    for (const auto& a : cbde_.assessments)
        if (a.submissionId == s.id && a.kind == "faculty") graded.push_back(&a);
    std::stable_sort(graded.begin(), graded.end(), [](const auto* a, const auto* b) { return a->createdAt < b->createdAt; });
    for (const auto* a : graded) {
        Json d{{"decision", decisionOf(*a)}, {"decided_at", utcTimestamp(a->createdAt)}, {"grader_name", memberName(a->responderId)}};
        const Json& text = a->response["comments"];
        d["comments"] = comments && text.is_string() ? text : Json(nullptr);
        decisions.push_back(std::move(d));
    }
    return Json{{"submission_id", s.id},
                {"case_id", s.caseId},
                {"category_ids", std::move(categories)},
                {"epa_domain_ids", std::move(tags)},
                {"course_name", inCourse ? Json(home->name) : Json(nullptr)},
                {"assignment_name", assignment ? Json(assignment->name) : Json(nullptr)},
                {"assessment_kind", isExam(s) ? "competency_exam" : "practice"},
                {"status", liveStatus(s, clock_())},
                {"submitted_at", utcTimestamp(s.createdAt)},
                {"signed_off_at", optionalTime(s.signedOffAt)},
                {"signed_off_by_name", s.signedOffBy ? Json(memberName(*s.signedOffBy)) : Json(nullptr)},
                {"decisions", std::move(decisions)}};
}

Json SchoolDashboardsApi::record(const Scope& scope, const std::string& student, bool comments) const {
    const std::string& schoolId = scope.school->id;
    const SchoolFeatures features = featuresOf(schoolId);
    const Json categories = categoryTargets();
    const Json domains = epaTargets(schoolId);
    Json ledger = Json::array();
    for (const auto* s : submissionsOf(scope, student))
        if (s->status != "draft") ledger.push_back(ledgerEntry(*s, comments));
    Json epaStudents = Json::array();
    if (!domains.empty()) epaStudents.push_back(studentRow(scope, "epa", student, domains));
    return Json{{"school", {{"id", schoolId}, {"name", scope.school->name}}},
                {"features", {{"competency_framework", features.competencyFramework},
                              {"assessment_kind", features.assessmentKind}}},
                {"categories", categories},
                {"epa_domains", domains},
                {"milestone_periods", milestonesJson(schoolId)},
                {"students", Json::array({studentRow(scope, "category", student, categories)})},
                {"epa_students", std::move(epaStudents)},
                {"ledger", std::move(ledger)}};
}

std::optional<ApiReply> SchoolDashboardsApi::readScope(const ApiRequest& request, Scope& scope) const {
    scope.school = schoolOf(request.param("spaceId"));
    if (scope.school == nullptr) return notFound("No such school.");
    scope.viewer = viewerOf(*scope.school, request.memberId);
    if (auto pivot = request.queryValue("pivot")) {
        if (*pivot != "category" && *pivot != "epa")
            return refusal(400, "The grouping must be category or epa.", "invalid_request", "pivot");
        scope.pivot = *pivot;
    }
    if (auto course = request.queryValue("course_id")) {
        bool known = false;
        for (const StoredSpace* c : coursesOf(*scope.school)) known = known || c->id == *course;
        if (!known) return refusal(404, "There is no such course in this school.", "course_not_found", "course_id");
        if (!scope.viewer.administrator &&
            std::find(scope.viewer.courses.begin(), scope.viewer.courses.end(), *course) == scope.viewer.courses.end())
            return refusal(403, "You can see only the courses you teach.", "forbidden", "course_id");
        scope.courseId = *course;
    }
    if (auto year = request.queryValue("graduation_year")) {
        const bool digits = !year->empty() && year->size() <= 4 &&
                            std::all_of(year->begin(), year->end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits) return refusal(400, "The class must be a year.", "invalid_request", "graduation_year");
        scope.graduationYear = std::stoll(*year);
    }
    return std::nullopt;
}

std::optional<ApiReply> SchoolDashboardsApi::refuseStudent(const Scope& scope, const std::string& student) const {
    Scope all = scope;
    all.courseId.reset();
    const auto ids = studentsIn(all);
    if (std::find(ids.begin(), ids.end(), student) != ids.end()) return std::nullopt;
    // Whether the id names a student of the school at all stays private to
    // faculty who do not teach them.
    return refusal(404, "There is no such student among the students you can see.", "student_not_found", "student_id");
}

void SchoolDashboardsApi::addRoleResolvers(AccessGate& gate) {
    // A dental school (a school space without a parent): its administrators
    // (owners and admins) and the faculty of its courses.
    gate.addRoleResolver("school", [this](std::string_view id, std::string_view member) {
        const StoredSpace* school = schoolOf(std::string(id));
        if (school == nullptr) return std::optional<std::vector<std::string>>();
        const Viewer v = viewerOf(*school, std::string(member));
        std::vector<std::string> roles;
        if (v.administrator) roles.push_back("administrator");
        if (!v.courses.empty()) roles.push_back("course faculty");
        return std::optional(roles);
    });
    // A submission, by its id: the faculty of its course and the
    // administrators of its school grade it.
    gate.addRoleResolver("submission", [this](std::string_view id, std::string_view member) {
        const StoredCbdeSubmission* found = nullptr;
        for (const auto& s : cbde_.submissions)
            if (s.id == id) found = &s;
        if (found == nullptr) return std::optional<std::vector<std::string>>();
        std::vector<std::string> roles;
        const std::string m(member);
        const StoredSpace* home = spaces_.find(found->courseSpaceId);
        if (home != nullptr && home->subspaceKind == "course" && home->isManagedBy(m)) roles.push_back("faculty");
        const StoredSpace* school = home == nullptr ? nullptr : home->parentSpaceId ? spaces_.find(*home->parentSpaceId) : home;
        if (school != nullptr && school->templateId == "dental_school" && school->isManagedBy(m))
            roles.push_back("school administrator");
        return std::optional(roles);
    });
}

void SchoolDashboardsApi::addRoutes(Router& router) {
    const Access readers = Access::roleIn("school", "spaceId", {"administrator", "course faculty"});
    const Access administrators = Access::roleIn("school", "spaceId", {"administrator"});
    const Access graders = Access::roleIn("submission", "submissionId", {"faculty", "school administrator"});
    router.add("GET", "/spaces/:spaceId/cohort_progress", readers, [this](ApiRequest& r) { return getCohort(r); });
    router.add("GET", "/spaces/:spaceId/competency_framework", readers, [this](ApiRequest& r) { return getFramework(r); });
    router.add("PUT", "/spaces/:spaceId/competency_framework/minimums", administrators,
               [this](ApiRequest& r) { return putMinimums(r); });
    router.add("PUT", "/spaces/:spaceId/competency_framework/epa_domains", administrators,
               [this](ApiRequest& r) { return putEpaDomains(r); });
    router.add("PUT", "/spaces/:spaceId/competency_framework/milestone_periods", administrators,
               [this](ApiRequest& r) { return putMilestones(r); });
    router.add("PUT", "/spaces/:spaceId/assignments/:assignmentId/assessment_kind",
               Access::roleIn("course", "spaceId", {"faculty", "school administrator"}),
               [this](ApiRequest& r) { return putAssessmentKind(r); });
    router.add("GET", "/cases/:caseId/submissions/:submissionId/epa_domains", graders,
               [this](ApiRequest& r) { return getEpaTags(r); });
    router.add("PUT", "/cases/:caseId/submissions/:submissionId/epa_domains", graders,
               [this](ApiRequest& r) { return putEpaTags(r); });
    router.add("GET", "/spaces/:spaceId/coda_export", readers, [this](ApiRequest& r) { return getExport(r); });
    router.add("GET", "/spaces/:spaceId/school_overview", administrators.orAdmin(),
               [this](ApiRequest& r) { return getOverview(r); });
}

ApiReply SchoolDashboardsApi::getCohort(const ApiRequest& request) const {
    Scope scope;
    if (auto refused = readScope(request, scope)) return *refused;
    return jsonReply(Json{{"data", cohort(scope)}});
}

ApiReply SchoolDashboardsApi::getFramework(const ApiRequest& request) const {
    const StoredSpace* school = schoolOf(request.param("spaceId"));
    if (school == nullptr) return notFound("No such school.");
    return jsonReply(Json{{"data", frameworkJson(*school, viewerOf(*school, request.memberId))}});
}

ApiReply SchoolDashboardsApi::putMinimums(const ApiRequest& request) {
    const StoredSpace* school = schoolOf(request.param("spaceId"));
    if (school == nullptr) return notFound("No such school.");
    if (!featuresOf(school->id).competencyFramework)
        return refusal(409, "The competency framework is not turned on for this school.", "framework_off");
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    if (!body->contains("course_space_id"))
        return refusal(400, "Say which course the minimums are for, or null for the whole school.", "invalid_request",
                       "course_space_id");
    BodyFields fields(*body);
    const auto course = fields.text("course_space_id", FieldKind::id);
    const std::string dimension = fields.requiredText("dimension", FieldKind::id);
    auto rows = fields.objects("minimums", kMaxRows);
    if (!fields.ok()) return fields.refusal();
    if (dimension != "category" && dimension != "epa")
        return refusal(400, "The dimension must be category or epa.", "invalid_request", "dimension");
    if (!rows) return refusal(400, "Send the list of minimums, empty to clear them.", "invalid_request", "minimums");
    if (course) {
        bool known = false;
        for (const StoredSpace* c : coursesOf(*school)) known = known || c->id == *course;
        if (!known) return refusal(400, "There is no such course in this school.", "course_not_found", "course_space_id");
    }
    std::set<std::string> known;
    if (dimension == "category") {
        for (const Json& c : cbde_.categories) known.insert(c.value("id", ""));
    } else {
        for (const auto* d : domainsOf(school->id)) known.insert(d->id);
    }
    std::vector<StoredMinimum> replacement;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < rows->size(); ++i) {
        BodyFields& row = (*rows)[i];
        const std::string where = "minimums[" + std::to_string(i) + "]";
        const std::string target = row.requiredText("target_id", FieldKind::id);
        const auto required = row.whole("required_count", 0, 9999);
        const auto exam = row.whole("required_exam_count", 0, 9999);
        if (!fields.ok()) return fields.refusal();
        if (!required) return refusal(400, "Every minimum needs a required count.", "invalid_request", where + ".required_count");
        if (!known.count(target))
            return refusal(400, "\"" + target + "\" is not a target of this school.", "unknown_target", where + ".target_id");
        if (!seen.insert(target).second)
            return refusal(400, "A target has one minimum.", "invalid_request", where + ".target_id");
        if (exam && *exam > *required)
            return refusal(400, "Exams cannot exceed the required count.", "invalid_request", where + ".required_exam_count");
        replacement.push_back({school->id, dimension, target, course, *required, exam});
    }
    store_.minimums.eraseIf([&](const StoredMinimum& m) {
        return m.schoolId == school->id && m.dimension == dimension && m.courseSpaceId == course;
    });
    for (auto& m : replacement) store_.minimums.push_back(std::move(m));
    return jsonReply(Json{{"data", frameworkJson(*school, viewerOf(*school, request.memberId))}});
}

ApiReply SchoolDashboardsApi::putEpaDomains(const ApiRequest& request) {
    const StoredSpace* school = schoolOf(request.param("spaceId"));
    if (school == nullptr) return notFound("No such school.");
    if (!featuresOf(school->id).competencyFramework)
        return refusal(409, "The competency framework is not turned on for this school.", "framework_off");
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    auto rows = fields.objects("domains", kMaxRows);
    if (!fields.ok()) return fields.refusal();
    if (!rows) return refusal(400, "Send the list of domains.", "invalid_request", "domains");
    struct Edit {
        std::optional<std::string> id;
        std::string name;
        std::optional<std::string> description;
        std::int64_t sortOrder;
        bool archived;
    };
    std::vector<Edit> edits;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < rows->size(); ++i) {
        BodyFields& row = (*rows)[i];
        const std::string where = "domains[" + std::to_string(i) + "]";
        const auto id = row.text("id", FieldKind::id);
        const std::string name = row.requiredText("name", FieldKind::title);
        const auto description = row.text("description", FieldKind::freeText);
        const auto order = row.whole("sort_order", 0, 1000000);
        const auto archived = row.flag("archived");
        if (!fields.ok()) return fields.refusal();
        if (platform::asciiTrim(name).empty())
            return refusal(400, "Every domain needs a name.", "invalid_request", where + ".name");
        if (id) {
            bool mine = false;
            for (const auto* d : domainsOf(school->id)) mine = mine || d->id == *id;
            if (!mine) return refusal(400, "There is no such EPA domain in this school.", "unknown_epa_domain", where + ".id");
            if (!seen.insert(*id).second) return refusal(400, "A domain is listed once.", "invalid_request", where + ".id");
        }
        edits.push_back({id, platform::asciiTrim(name), description, order.value_or(static_cast<std::int64_t>((i + 1) * 10)), archived.value_or(false)});
    }
    // Merged by id: what the list does not carry (key, parent, number, CODA
    // codes, and domains nested deeper than the list shows) stays as stored.
    for (const Edit& e : edits) {
        if (e.id) {
            for (std::size_t i = 0; i < store_.epaDomains.size(); ++i) {
                if (store_.epaDomains[i].schoolId != school->id || store_.epaDomains[i].id != *e.id) continue;
                StoredEpaDomain& d = store_.epaDomains.edit(i);
                d.name = e.name;
                d.description = e.description;
                d.sortOrder = e.sortOrder;
                d.archived = e.archived;
            }
            continue;
        }
        StoredEpaDomain d;
        d.schoolId = school->id;
        d.id = nextId("epa-domain");
        d.name = e.name;
        d.description = e.description;
        d.sortOrder = e.sortOrder;
        d.archived = e.archived;
        store_.epaDomains.push_back(std::move(d));
    }
    return jsonReply(Json{{"data", frameworkJson(*school, viewerOf(*school, request.memberId))}});
}

ApiReply SchoolDashboardsApi::putMilestones(const ApiRequest& request) {
    const StoredSpace* school = schoolOf(request.param("spaceId"));
    if (school == nullptr) return notFound("No such school.");
    if (!featuresOf(school->id).competencyFramework)
        return refusal(409, "The competency framework is not turned on for this school.", "framework_off");
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    auto rows = fields.objects("periods", kMaxRows);
    if (!fields.ok()) return fields.refusal();
    if (!rows) return refusal(400, "Send the list of periods.", "invalid_request", "periods");
    struct Period {
        StoredMilestone stored;
        std::int64_t from, to;
    };
    std::vector<Period> periods;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < rows->size(); ++i) {
        BodyFields& row = (*rows)[i];
        const std::string where = "periods[" + std::to_string(i) + "]";
        const auto id = row.text("id", FieldKind::id);
        const std::string name = row.requiredText("name", FieldKind::title);
        const std::string starts = row.requiredText("starts_on", FieldKind::id);
        const std::string ends = row.requiredText("ends_on", FieldKind::id);
        if (!fields.ok()) return fields.refusal();
        if (platform::asciiTrim(name).empty())
            return refusal(400, "Every period needs a name.", "invalid_request", where + ".name");
        const auto from = civilDay(starts);
        const auto to = civilDay(ends);
        if (!from) return refusal(400, "Dates are written YYYY-MM-DD.", "invalid_request", where + ".starts_on");
        if (!to) return refusal(400, "Dates are written YYYY-MM-DD.", "invalid_request", where + ".ends_on");
        if (*to < *from) return refusal(400, name + " ends before it starts.", "invalid_request", where + ".ends_on");
        if (id) {
            bool mine = false;
            for (const auto& m : store_.milestones) mine = mine || (m.schoolId == school->id && m.id == *id);
            if (!mine) return refusal(400, "There is no such period in this school.", "unknown_period", where + ".id");
            if (!seen.insert(*id).second) return refusal(400, "A period is listed once.", "invalid_request", where + ".id");
        }
        periods.push_back({{school->id, id.value_or(""), platform::asciiTrim(name), starts, ends}, *from, *to});
    }
    for (std::size_t a = 0; a < periods.size(); ++a)
        for (std::size_t b = a + 1; b < periods.size(); ++b)
            if (periods[a].from <= periods[b].to && periods[b].from <= periods[a].to)
                return refusal(422,
                               "\"" + periods[a].stored.name + "\" and \"" + periods[b].stored.name +
                                   "\" overlap. Milestone periods may not overlap.",
                               "periods_overlap");
    store_.milestones.eraseIf([&](const StoredMilestone& m) { return m.schoolId == school->id; });
    for (auto& p : periods) {
        if (p.stored.id.empty()) p.stored.id = nextId("milestone");
        store_.milestones.push_back(std::move(p.stored));
    }
    return jsonReply(Json{{"data", frameworkJson(*school, viewerOf(*school, request.memberId))}});
}

ApiReply SchoolDashboardsApi::putAssessmentKind(const ApiRequest& request) {
    const std::string course = request.param("spaceId");
    const StoredCbdeAssignment* assignment = nullptr;
    for (const auto& a : cbde_.assignments)
        if (a.id == request.param("assignmentId") && a.courseSpaceId == course) assignment = &a;
    if (assignment == nullptr) return refusal(404, "There is no such assignment in this course.", "assignment_not_found");
    const StoredSpace* space = spaces_.find(course);
    const std::string schoolId = space && space->parentSpaceId ? *space->parentSpaceId : course;
    if (!featuresOf(schoolId).assessmentKind)
        return refusal(409, "Practice and competency-exam tracking is not turned on for this school.", "assessment_kind_off");
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string kind = fields.requiredText("assessment_kind", FieldKind::id);
    if (!fields.ok()) return fields.refusal();
    if (kind != "competency_exam" && kind != "practice")
        return refusal(400, "The kind must be competency_exam or practice.", "invalid_request", "assessment_kind");
    if (kind == "competency_exam") store_.assessmentKinds.set(assignment->id, kind);
    else store_.assessmentKinds.erase(assignment->id);
    return jsonReply(Json{{"data", {{"id", assignment->id}, {"course_space_id", course}, {"assessment_kind", kind}}}});
}

const StoredCbdeSubmission* SchoolDashboardsApi::submissionAt(const ApiRequest& request) const {
    for (const auto& s : cbde_.submissions)
        if (s.id == request.param("submissionId") && s.caseId == request.param("caseId")) return &s;
    return nullptr;
}

namespace {
// The school a submission belongs to: its course's parent, or the school it
// was logged in directly.
std::string schoolIdOf(const SpaceStore& spaces, const StoredCbdeSubmission& s) {
    const StoredSpace* home = spaces.find(s.courseSpaceId);
    return home && home->parentSpaceId ? *home->parentSpaceId : s.courseSpaceId;
}
}  // namespace

ApiReply SchoolDashboardsApi::getEpaTags(const ApiRequest& request) const {
    const StoredCbdeSubmission* s = submissionAt(request);
    if (s == nullptr) return notFound("No such submission.");
    Json ids = Json::array();
    for (const auto& t : tagsOf(*s)) ids.push_back(t);
    return jsonReply(Json{{"data", {{"epa_domain_ids", std::move(ids)}, {"available", epaTargets(schoolIdOf(spaces_, *s))}}}});
}

ApiReply SchoolDashboardsApi::putEpaTags(const ApiRequest& request) {
    const StoredCbdeSubmission* s = submissionAt(request);
    if (s == nullptr) return notFound("No such submission.");
    const std::string schoolId = schoolIdOf(spaces_, *s);
    if (!featuresOf(schoolId).competencyFramework)
        return refusal(409, "The competency framework is not turned on for this school.", "framework_off");
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const auto ids = fields.texts("epa_domain_ids", 100, FieldKind::id);
    if (!fields.ok()) return fields.refusal();
    if (!ids) return refusal(400, "Send the list of EPA domain ids, empty to clear them.", "invalid_request", "epa_domain_ids");
    std::set<std::string> mine;
    for (const auto* d : domainsOf(schoolId)) mine.insert(d->id);
    std::vector<std::string> tags;
    for (const auto& id : *ids) {
        if (!mine.count(id))
            return refusal(400, "\"" + id + "\" is not an EPA domain of this school.", "unknown_epa_domain", "epa_domain_ids");
        if (std::find(tags.begin(), tags.end(), id) == tags.end()) tags.push_back(id);
    }
    const std::string submissionId = s->id;
    if (tags.empty()) store_.epaTags.erase(submissionId);
    else store_.epaTags.set(submissionId, tags);
    Json out = Json::array();
    for (const auto& t : tags) out.push_back(t);
    return jsonReply(Json{{"data", {{"epa_domain_ids", std::move(out)}, {"available", epaTargets(schoolId)}}}});
}

ApiReply SchoolDashboardsApi::getExport(const ApiRequest& request) const {
    Scope scope;
    if (auto refused = readScope(request, scope)) return *refused;
    const auto format = request.queryValue("format");
    if (!format || (*format != "json" && *format != "csv" && *format != "pdf"))
        return refusal(400, "The format must be json, csv or pdf.", "invalid_request", "format");
    const auto student = request.queryValue("student_id");
    if (student) {
        if (auto refused = refuseStudent(scope, *student)) return *refused;
    }
    const auto comments = request.queryValue("include_comments");
    if (comments && *comments != "true" && *comments != "false")
        return refusal(400, "include_comments is true or false.", "invalid_request", "include_comments");
    const auto groupBy = request.queryValue("group_by");
    if (groupBy && *groupBy != "milestone")
        return refusal(400, "The only grouping of the ledger is milestone.", "invalid_request", "group_by");
    const bool withComments = comments == "true";
    if (*format == "json") {
        if (!student) return refusal(400, "The JSON record is one student's: send student_id.", "invalid_request", "student_id");
        return jsonReply(Json{{"data", record(scope, *student, withComments)}});
    }
    if (*format == "pdf") return pdfExport(scope, student, withComments);
    const std::string section = request.queryValue("section").value_or("summary");
    if (section != "summary" && section != "signoffs" && section != "milestones")
        return refusal(400, "The section must be summary, signoffs or milestones.", "invalid_request", "section");
    return csvExport(scope, section, student, withComments, groupBy.has_value());
}

std::string SchoolDashboardsApi::exportFileName(const std::optional<std::string>& student, const std::string& section,
                                                const std::string& extension) const {
    return "coda-" + std::string(student ? "student" : "cohort") + (section.empty() ? "" : "-" + section) + "-" +
           civilText(clock_()) + "." + extension;
}

ApiReply SchoolDashboardsApi::csvExport(const Scope& scope, const std::string& section,
                                        const std::optional<std::string>& student, bool comments, bool byMilestone) const {
    const std::string& schoolId = scope.school->id;
    std::vector<std::string> students = student ? std::vector<std::string>{*student} : std::vector<std::string>{};
    if (!student)
        for (const auto& id : studentsIn(scope))
            if (!scope.graduationYear || graduationYearOf(id) == scope.graduationYear) students.push_back(id);
    std::vector<std::vector<std::string>> rows;
    auto number = [](const Json& v) { return v.is_number() ? std::to_string(v.get<std::int64_t>()) : std::string(); };
    if (section == "summary") {
        const Json targetList = targets(scope, scope.pivot);
        rows.push_back({"Student", "Class", scope.pivot == "epa" ? "EPA domain" : "Procedure category", "Code",
                        "Signed off", "Required", "Competency exams", "Exams required", "Expected by now", "Status"});
        for (const auto& id : students) {
            const Json row = studentRow(scope, scope.pivot, id, targetList);
            for (const Json& t : targetList) {
                Json cell;
                for (const Json& c : row["cells"])
                    if (c["target_id"] == t["id"]) cell = c;
                rows.push_back({row["display_name"].get<std::string>(), number(row["graduation_year"]),
                                t["display_name"].get<std::string>(), t["code"].is_string() ? t["code"].get<std::string>() : "",
                                cell.is_object() ? number(cell["signed_off_count"]) : "0",
                                cell.is_object() ? number(cell["minimum_required"]) : "",
                                cell.is_object() ? number(cell["exam_signed_off_count"]) : "",
                                cell.is_object() ? number(cell["exam_minimum_required"]) : "",
                                cell.is_object() ? number(cell["expected_now"]) : "",
                                cell.is_object() && cell["status"].is_string() ? cell["status"].get<std::string>() : ""});
            }
        }
    } else if (section == "signoffs") {
        std::vector<std::string> head{"Student", "Case", "Procedure categories", "CODA codes", "EPA domains", "Milestone",
                                      "Course", "Assessment kind", "Status", "Submitted", "Signed off", "Signed off by",
                                      "Needs work before sign-off"};
        if (comments) head.push_back("Grader comments");
        rows.push_back(head);
        std::map<std::string, std::string> codes, names;
        for (const Json& c : cbde_.categories) {
            codes[c.value("id", "")] = c["coda_domain"].is_string() ? c["coda_domain"].get<std::string>() : "";
            names[c.value("id", "")] = c.value("display_name", "");
        }
        std::map<std::string, std::string> domainNames;
        for (const auto* d : domainsOf(schoolId)) domainNames[d->id] = domainLabel(*d);
        struct Line {
            std::string milestone;
            std::int64_t at;
            std::vector<std::string> cells;
        };
        std::vector<Line> lines;
        for (const auto& id : students)
            for (const auto* s : submissionsOf(scope, id)) {
                if (s->status == "draft") continue;
                std::vector<std::string> categoryNames, codaCodes, epa, notes;
                for (const auto& c : categoriesOf(*s)) {
                    categoryNames.push_back(names.count(c) ? names[c] : c);
                    if (!codes[c].empty()) codaCodes.push_back(codes[c]);
                }
                for (const auto& t : tagsOf(*s)) epa.push_back(domainNames.count(t) ? domainNames[t] : t);
                int needsWork = 0;
                for (const auto& a : cbde_.assessments) {
                    if (a.submissionId != s->id || a.kind != "faculty") continue;
                    if (decisionOf(a) == "needs_work") ++needsWork;
                    if (a.response["comments"].is_string()) notes.push_back(a.response["comments"].get<std::string>());
                }
                const std::int64_t at = s->signedOffAt.value_or(s->createdAt);
                // Work is filed under the period its sign-off falls in.
                const std::string milestone =
                    s->signedOffAt ? milestoneOf(schoolId, *s->signedOffAt).value_or("") : std::string();
                const Json* post = posts_.find(s->caseId);
                const StoredSpace* home = spaces_.find(s->courseSpaceId);
                std::vector<std::string> cells{memberName(id),
                                               post ? post->value("title", "") : std::string(),
                                               joined(categoryNames, "; "),
                                               joined(codaCodes, "; "),
                                               joined(epa, "; "),
                                               milestone,
                                               home && home->subspaceKind == "course" ? home->name : "Cross-course clinic log",
                                               isExam(*s) ? "competency_exam" : "practice",
                                               liveStatus(*s, clock_()),
                                               civilText(s->createdAt),
                                               s->signedOffAt ? civilText(*s->signedOffAt) : "",
                                               s->signedOffBy ? memberName(*s->signedOffBy) : "",
                                               std::to_string(needsWork)};
                if (comments) cells.push_back(joined(notes, " | "));
                lines.push_back({milestone, at, std::move(cells)});
            }
        if (byMilestone) {
            // Periods in their order, work outside every period last.
            std::map<std::string, std::size_t> order;
            for (const auto& m : store_.milestones)
                if (m.schoolId == schoolId) order.emplace(m.name, order.size());
            std::stable_sort(lines.begin(), lines.end(), [&](const Line& a, const Line& b) {
                const std::size_t x = a.milestone.empty() ? order.size() : order[a.milestone];
                const std::size_t y = b.milestone.empty() ? order.size() : order[b.milestone];
                return x != y ? x < y : a.at < b.at;
            });
        }
        for (auto& l : lines) rows.push_back(std::move(l.cells));
    } else {
        const Json targetList = targets(scope, scope.pivot);
        rows.push_back({"Student", "Class", "Milestone period", "Starts", "Ends",
                        scope.pivot == "epa" ? "EPA domain" : "Procedure category", "Signed off"});
        for (const auto& id : students)
            for (const auto& m : store_.milestones) {
                if (m.schoolId != schoolId) continue;
                for (const Json& t : targetList) {
                    std::int64_t count = 0;
                    for (const auto* s : submissionsOf(scope, id)) {
                        if (s->status != "signed_off" || !s->signedOffAt) continue;
                        if (milestoneOf(schoolId, *s->signedOffAt) != m.name) continue;
                        const auto ids = scope.pivot == "epa" ? tagsOf(*s) : categoriesOf(*s);
                        if (std::find(ids.begin(), ids.end(), t["id"].get<std::string>()) != ids.end()) ++count;
                    }
                    rows.push_back({memberName(id), graduationYearOf(id) ? std::to_string(*graduationYearOf(id)) : "",
                                    m.name, m.startsOn, m.endsOn, t["display_name"].get<std::string>(),
                                    std::to_string(count)});
                }
            }
    }
    ApiReply reply = jsonReply(Json(csvText(rows)));
    reply.headers.push_back({"Content-Type", "text/csv"});
    reply.headers.push_back({"x-export-filename", exportFileName(student, section, "csv")});
    return reply;
}

ApiReply SchoolDashboardsApi::pdfExport(const Scope& scope, const std::optional<std::string>& student, bool comments) const {
    const std::string& schoolId = scope.school->id;
    std::vector<std::string> students = student ? std::vector<std::string>{*student} : std::vector<std::string>{};
    if (!student)
        for (const auto& id : studentsIn(scope))
            if (!scope.graduationYear || graduationYearOf(id) == scope.graduationYear) students.push_back(id);
    std::vector<std::string> blocks;
    blocks.push_back(scope.school->name + " · generated " + civilText(clock_()));
    blocks.push_back("Student education records protected by FERPA. No case content or patient information is included.");
    const Json categories = categoryTargets();
    const Json domains = epaTargets(schoolId);
    for (const auto& id : students) {
        const Json row = studentRow(scope, "category", id, categories);
        blocks.push_back("# " + row["display_name"].get<std::string>());
        auto counts = [&](const Json& r, const Json& list, const char* heading) {
            blocks.push_back(heading);
            for (const Json& t : list) {
                std::string line = "  " + t["display_name"].get<std::string>() + ": ";
                Json cell;
                for (const Json& c : r["cells"])
                    if (c["target_id"] == t["id"]) cell = c;
                line += cell.is_object() ? std::to_string(cell["signed_off_count"].get<std::int64_t>()) : "0";
                if (cell.is_object() && cell["minimum_required"].is_number())
                    line += " of " + std::to_string(cell["minimum_required"].get<std::int64_t>()) + " required";
                if (cell.is_object() && cell["status"].is_string()) line += " (" + cell["status"].get<std::string>() + ")";
                blocks.push_back(line);
            }
        };
        counts(row, categories, "Counts vs minimums");
        if (!domains.empty()) counts(studentRow(scope, "epa", id, domains), domains, "EPA entrustment");
        for (const auto& m : store_.milestones) {
            if (m.schoolId != schoolId) continue;
            std::int64_t count = 0;
            for (const auto* s : submissionsOf(scope, id))
                if (s->status == "signed_off" && s->signedOffAt && milestoneOf(schoolId, *s->signedOffAt) == m.name) ++count;
            blocks.push_back("Milestone " + m.name + " (" + m.startsOn + " to " + m.endsOn + "): " + std::to_string(count) +
                             " signed off");
        }
        blocks.push_back("Sign-offs and decisions");
        for (const auto* s : submissionsOf(scope, id)) {
            if (s->status == "draft") continue;
            const Json entry = ledgerEntry(*s, comments);
            const Json* post = posts_.find(s->caseId);
            std::string line = "  " + (post ? post->value("title", "Case") : std::string("Case")) + " · " +
                               entry["status"].get<std::string>() + " · submitted " + civilText(s->createdAt);
            blocks.push_back(line);
            for (const Json& d : entry["decisions"]) {
                std::string decision = "    " + d["decision"].get<std::string>() + " by " + d["grader_name"].get<std::string>() +
                                       " on " + d["decided_at"].get<std::string>().substr(0, 10);
                if (d["comments"].is_string()) decision += ": \u201c" + d["comments"].get<std::string>() + "\u201d";
                blocks.push_back(decision);
            }
        }
    }
    ApiReply reply = jsonReply(Json(pdfDocument("CODA competency export", blocks)));
    reply.headers.push_back({"Content-Type", "application/pdf"});
    reply.headers.push_back({"x-export-filename", exportFileName(student, "", "pdf")});
    return reply;
}

ApiReply SchoolDashboardsApi::getOverview(const ApiRequest& request) const {
    const StoredSpace* school = schoolOf(request.param("spaceId"));
    if (school == nullptr) return notFound("No such school.");
    const auto courses = coursesOf(*school);
    std::set<std::string> faculty, students, homes{school->id};
    auto count = [&](const StoredSpace& s, std::set<std::string>* staff, std::set<std::string>* learners) {
        for (const auto& m : s.members) {
            if (!m.isActive) continue;
            if (m.role == "member") learners->insert(m.userId);
            else staff->insert(m.userId);
        }
    };
    count(*school, &faculty, &students);
    Json courseList = Json::array();
    std::int64_t submissions = 0, graded = 0;
    bool assignmentMade = false;
    for (const StoredSpace* c : courses) {
        homes.insert(c->id);
        count(*c, &faculty, &students);
        std::set<std::string> courseStaff, courseStudents;
        count(*c, &courseStaff, &courseStudents);
        std::int64_t active = 0, made = 0;
        for (const auto& a : cbde_.assignments) {
            if (a.courseSpaceId != c->id) continue;
            assignmentMade = true;
            if (!a.archivedAt) ++active;
        }
        for (const auto& s : cbde_.submissions)
            if (s.courseSpaceId == c->id && s.status != "draft") ++made;
        courseList.push_back({{"id", c->id},
                              {"name", c->name},
                              {"starts_at", optionalText(c->startsAt)},
                              {"ends_at", optionalText(c->endsAt)},
                              {"students", static_cast<std::int64_t>(courseStudents.size())},
                              {"faculty", static_cast<std::int64_t>(courseStaff.size())},
                              {"active_assignments", active},
                              {"submissions", made}});
    }
    for (const auto& s : cbde_.submissions) {
        if (!homes.count(s.courseSpaceId) || s.status == "draft") continue;
        ++submissions;
        if (s.status == "signed_off" || s.status == "needs_work") ++graded;
    }
    std::int64_t rubrics = 0;
    for (const auto& t : cbde_.templates) {
        const Json& org = t.json["organization_id"];
        if (school->ownerOrganizationId && org.is_string() && org.get<std::string>() == *school->ownerOrganizationId &&
            t.json["archived_at"].is_null())
            ++rubrics;
    }
    std::int64_t pending = 0;
    bool inviteSent = false;
    for (const StoredInvite* i : invites_.spaceList(school->id)) {
        inviteSent = true;
        if (invites_.actionable(*i)) ++pending;
    }
    for (const auto& m : school->members) inviteSent = inviteSent || m.invitedBy.has_value();
    std::int64_t clinics = 0;
    for (const StoredSpace& s : spaces_.spaces)
        if (s.parentSpaceId == school->id && s.subspaceKind == "clinic") ++clinics;
    for (const auto& id : faculty) students.erase(id);
    return jsonReply(Json{
        {"data",
         {{"school", {{"id", school->id}, {"name", school->name}}},
          {"people",
           {{"faculty", static_cast<std::int64_t>(faculty.size())},
            {"students", static_cast<std::int64_t>(students.size())},
            {"pending_invites", pending}}},
          {"clinics", clinics},
          {"courses", std::move(courseList)},
          {"checklist",
           {{"description_set", !platform::asciiTrim(school->description).empty()},
            {"assignment_created", assignmentMade},
            {"rubric_published", rubrics > 0},
            {"invite_sent", inviteSent},
            {"student_joined", !students.empty()},
            {"submission_graded", graded > 0}}},
          {"activity", {{"submissions", submissions}, {"graded_submissions", graded}, {"school_rubrics", rubrics}}}}}});
}

}  // namespace quorvane::devserver
