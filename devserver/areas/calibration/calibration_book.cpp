#include "devserver/areas/calibration/calibration_book.h"

#include <algorithm>
#include <map>
#include <set>

#include "devserver/areas/calibration/calibration_agreement.h"
#include "devserver/areas/notifications/notifications_api.h"
#include "devserver/areas/realtime/realtime_events.h"

#include "devserver/areas/cbde/cbde_api.h"
#include "devserver/areas/photo/photo_store.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/spaces/space_store.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/demo_seed.h"
#include "platform/base/ascii.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kFewestCases = 3;
constexpr std::size_t kMostCases = 10;
constexpr std::size_t kFewestGraders = 2;
constexpr double kAlphaThreshold = 0.667;
constexpr double kKappaThreshold = 0.6;
constexpr std::size_t kLongestRationale = 4000;

CalibrationRefusal roundNotFound() { return {404, "not_found", std::nullopt, "Not found."}; }
CalibrationRefusal denied(std::string sentence) { return {403, "permission_denied", std::nullopt, std::move(sentence)}; }
CalibrationRefusal invalid(std::string sentence) { return {400, "invalid_argument", std::nullopt, std::move(sentence)}; }
CalibrationRefusal precondition(int status, const char* reason, std::string sentence) {
    return {status, "failed_precondition", std::string(reason), std::move(sentence)};
}
CalibrationRefusal roundClosed() { return precondition(409, "round_closed", "This round is closed."); }
CalibrationRefusal alreadySubmitted() {
    return precondition(409, "already_submitted", "You already submitted this round.");
}

Json timeOrNull(const std::optional<std::int64_t>& t) { return t ? Json(utcTimestamp(*t)) : Json(nullptr); }

std::string slotLabel(std::size_t place) {
    // Case A ... Case Z, then Case AA: rounds hold at most ten.
    std::string letters;
    std::size_t n = place;
    do {
        letters.insert(letters.begin(), static_cast<char>('A' + n % 26));
        n = n / 26;
    } while (n-- > 0);
    return "Case " + letters;
}

const StoredCbdeSubmission* submissionWithId(const CbdeStore& cbde, const std::string& id) {
    for (const auto& s : cbde.submissions)
        if (s.id == id) return &s;
    return nullptr;
}

const StoredCbdeTemplate* rubricById(const CbdeStore& cbde, const std::string& id) {
    for (const auto& t : cbde.templates)
        if (t.id() == id) return &t;
    return nullptr;
}

}  // namespace

bool schoolOffersCalibration(const std::string& schoolSpaceId) {
    return schoolSpaceId == demoSpaceId("umich-dentistry");
}

Json CalibrationRefusal::restBody() const { return Json{{"error", sentence}, {"code", reason.value_or(code)}}; }

const StoredCalibrationParticipant* StoredCalibrationRound::participant(const std::string& member) const {
    for (const auto& p : participants)
        if (p.userId == member) return &p;
    return nullptr;
}

const StoredCalibrationSlot* StoredCalibrationRound::slot(const std::string& slotId) const {
    for (const auto& s : slots)
        if (s.slotId == slotId) return &s;
    return nullptr;
}

CalibrationBook::CalibrationBook(Store& store, Clock clock)
    : whole_(store),
      store_(store.part<CalibrationStore>()),
      cbde_(store.part<CbdeStore>()),
      spaces_(store.part<SpaceStore>()),
      posts_(store.part<PostStore>()),
      photos_(store.part<PhotoStore>()),
      members_(store.part<MemberStore>()),
      clock_(std::move(clock)) {}

std::string CalibrationBook::nextId(const char* kind) {
    const std::int64_t n = store_.serial.get() + 1;
    store_.serial.set(n);
    return demoId(kind, "new-" + std::to_string(n));
}

std::optional<std::size_t> CalibrationBook::placeOf(const std::string& roundId) const {
    for (std::size_t i = 0; i < store_.rounds.size(); ++i)
        if (store_.rounds[i].id == roundId) return i;
    return std::nullopt;
}

std::optional<std::vector<std::string>> CalibrationBook::rolesIn(const std::string& roundId,
                                                                 const std::string& member) const {
    auto place = placeOf(roundId);
    if (!place) return std::nullopt;
    const StoredCalibrationRound& r = store_.rounds[*place];
    std::vector<std::string> roles;
    if (r.createdBy == member) roles.push_back("admin");
    if (r.participant(member) != nullptr) roles.push_back("participant");
    return roles;
}

const StoredCalibrationRound* CalibrationBook::visibleRound(const std::string& roundId, const std::string& member) const {
    auto roles = rolesIn(roundId, member);
    if (!roles || roles->empty()) return nullptr;
    return &store_.rounds[*placeOf(roundId)];
}

bool CalibrationBook::administers(const std::string& schoolId, const std::string& member) const {
    const StoredSpace* school = spaces_.find(schoolId);
    return school != nullptr && school->templateId == "dental_school" && school->isManagedBy(member);
}

// The school's faculty: its administrators and those who run its courses.
std::vector<std::string> CalibrationBook::facultyOf(const std::string& schoolId) const {
    std::vector<std::string> out;
    auto add = [&](const std::string& id) {
        if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    };
    const StoredSpace* school = spaces_.find(schoolId);
    if (school == nullptr) return out;
    for (const auto& m : school->members)
        if (school->isManagedBy(m.userId)) add(m.userId);
    for (const StoredSpace& s : spaces_.spaces) {
        if (s.subspaceKind != "course" || s.parentSpaceId != schoolId) continue;
        for (const auto& m : s.members)
            if (s.isManagedBy(m.userId)) add(m.userId);
    }
    return out;
}

std::optional<std::vector<std::string>> CalibrationBook::schoolRolesOf(const std::string& schoolId,
                                                                       const std::string& member) const {
    if (!schoolOffersCalibration(schoolId) || spaces_.find(schoolId) == nullptr) return std::nullopt;
    std::vector<std::string> roles;
    if (administers(schoolId, member)) roles.push_back("school administrator");
    const auto faculty = facultyOf(schoolId);
    if (std::find(faculty.begin(), faculty.end(), member) != faculty.end()) roles.push_back("faculty");
    return roles;
}

std::string CalibrationBook::memberName(const std::string& id) const {
    auto record = members_.record(id);
    if (!record) return "";
    std::string name = record->value("firstName", "");
    const std::string last = record->value("lastName", "");
    if (!last.empty()) name += (name.empty() ? "" : " ") + last;
    return name;
}

// Submitted cases of the school's courses: every submission past its draft.
Json CalibrationBook::candidateCases(const std::string& schoolId) const {
    Json out = Json::array();
    for (const auto& s : cbde_.submissions) {
        const StoredSpace* course = spaces_.find(s.courseSpaceId);
        if (course == nullptr || course->subspaceKind != "course" || course->parentSpaceId != schoolId) continue;
        if (s.status == "draft") continue;
        const Json* post = posts_.find(s.caseId);
        Json c{{"submission_id", s.id}, {"title", post ? post->value("title", "") : ""}, {"course_name", course->name},
               {"status", s.status}, {"submitted_at", utcTimestamp(s.createdAt)}};
        auto tags = cbde_.caseTags.find(s.caseId);
        c["procedure_category_ids"] = tags == cbde_.caseTags.end() ? Json::array() : Json(tags->second);
        out.push_back(std::move(c));
    }
    return out;
}

// The faculty rubrics in force: the school organization's and the defaults.
Json CalibrationBook::rubricsOf(const std::string& schoolId) const {
    Json out = Json::array();
    const StoredSpace* school = spaces_.find(schoolId);
    const std::string org = school && school->ownerOrganizationId ? *school->ownerOrganizationId : "";
    for (const auto& t : cbde_.templates) {
        const Json& j = t.json;
        if (j.value("kind", "") != "faculty" || !j["archived_at"].is_null()) continue;
        const bool ours = j["organization_id"].is_string() && j["organization_id"].get<std::string>() == org;
        if (!ours && !j["organization_id"].is_null()) continue;
        out.push_back(Json{{"id", t.id()},
                           {"name", j.value("name", "")},
                           {"version", j.value("version", 1)},
                           {"is_default", j.value("is_default", false)},
                           {"procedure_category_id", j.value("procedure_category_id", Json(nullptr))}});
    }
    return out;
}

Json CalibrationBook::roundJson(const StoredCalibrationRound& r) const {
    const StoredCbdeTemplate* t = rubricById(cbde_, r.templateId);
    return Json{{"id", r.id},
                {"school_space_id", r.schoolSpaceId},
                {"name", r.name},
                {"template_id", r.templateId},
                {"template_version", t ? t->json.value("version", 1) : 0},
                {"template_name", t ? Json(t->json.value("name", "")) : Json(nullptr)},
                {"reveal_policy", r.revealPolicy},
                {"show_case_text", r.showCaseText},
                {"status", r.status},
                {"created_at", utcTimestamp(r.createdAt)},
                {"due_at", timeOrNull(r.dueAt)},
                {"closed_at", timeOrNull(r.closedAt)}};
}

std::vector<const StoredCalibrationGrade*> CalibrationBook::gradesOf(const std::string& roundId,
                                                                     const std::string& member) const {
    std::vector<const StoredCalibrationGrade*> out;
    for (const auto& g : store_.grades)
        if (g.roundId == roundId && g.userId == member) out.push_back(&g);
    return out;
}

Json CalibrationBook::summaryJson(const StoredCalibrationRound& r, const std::string& member) const {
    Json j = roundJson(r);
    const StoredCalibrationParticipant* me = r.participant(member);
    j["my_submitted_at"] = me ? timeOrNull(me->submittedAt) : Json(nullptr);
    const StoredSpace* school = spaces_.find(r.schoolSpaceId);
    if (school != nullptr) j["school_name"] = school->name;
    j["my_graded"] = static_cast<std::int64_t>(gradesOf(r.id, member).size());
    j["cases"] = static_cast<std::int64_t>(r.slots.size());
    j["participants"] = static_cast<std::int64_t>(r.participants.size());
    j["submitted"] = static_cast<std::int64_t>(
        std::count_if(r.participants.begin(), r.participants.end(), [](const auto& p) { return p.submittedAt.has_value(); }));
    return j;
}

CalibrationAnswer CalibrationBook::access(const std::string& member, const std::string& schoolId) const {
    auto roles = schoolRolesOf(schoolId, member);
    if (!roles) return CalibrationAnswer::refused(roundNotFound());
    const bool admin = std::find(roles->begin(), roles->end(), "school administrator") != roles->end();
    const bool staff = std::find(roles->begin(), roles->end(), "faculty") != roles->end();
    // Students and outsiders are not offered calibration.
    return {Json{{"available", admin || staff}, {"is_admin", admin}, {"is_staff", staff}}, std::nullopt};
}

CalibrationAnswer CalibrationBook::myRounds(const std::string& member) const {
    Json list = Json::array();
    // Newest first.
    for (auto it = store_.rounds.items().rbegin(); it != store_.rounds.items().rend(); ++it)
        if (it->createdBy == member || it->participant(member) != nullptr) list.push_back(summaryJson(*it, member));
    return {std::move(list), std::nullopt};
}

CalibrationAnswer CalibrationBook::schoolRounds(const std::string& member, const std::string& schoolId) const {
    auto roles = schoolRolesOf(schoolId, member);
    if (!roles) return CalibrationAnswer::refused(roundNotFound());
    if (!administers(schoolId, member))
        return CalibrationAnswer::refused(denied("Only the school's administrators see its calibration rounds."));
    Json trend = trendOf(schoolId);
    Json rounds = Json::array();
    for (auto it = store_.rounds.items().rbegin(); it != store_.rounds.items().rend(); ++it) {
        if (it->schoolSpaceId != schoolId) continue;
        Json summary = summaryJson(*it, member);
        // A closed round carries how many of its items were flagged.
        for (const Json& point : trend)
            if (point["round_id"] == it->id) summary["flagged_items"] = static_cast<std::int64_t>(point["flagged_items"].size());
        rounds.push_back(std::move(summary));
    }
    return {Json{{"rounds", std::move(rounds)}, {"trend", std::move(trend)}}, std::nullopt};
}

CalibrationAnswer CalibrationBook::candidates(const std::string& member, const std::string& schoolId) const {
    auto roles = schoolRolesOf(schoolId, member);
    if (!roles) return CalibrationAnswer::refused(roundNotFound());
    if (!administers(schoolId, member))
        return CalibrationAnswer::refused(denied("Only the school's administrators make calibration rounds."));
    Json faculty = Json::array();
    for (const std::string& id : facultyOf(schoolId)) faculty.push_back(Json{{"id", id}, {"name", memberName(id)}});
    return {Json{{"cases", candidateCases(schoolId)}, {"faculty", std::move(faculty)}, {"rubrics", rubricsOf(schoolId)}},
            std::nullopt};
}

CalibrationAnswer CalibrationBook::create(const std::string& member, const std::string& schoolId,
                                          const NewCalibrationRoundInput& in) {
    auto roles = schoolRolesOf(schoolId, member);
    if (!roles) return CalibrationAnswer::refused(roundNotFound());
    if (!administers(schoolId, member))
        return CalibrationAnswer::refused(denied("Only the school's administrators make calibration rounds."));
    const std::string name = platform::asciiTrim(in.name);
    if (name.empty())
        return CalibrationAnswer::refused(invalid("A round needs a name."));
    if (in.revealPolicy != "after_submit" && in.revealPolicy != "after_close")
        return CalibrationAnswer::refused(invalid("The reveal policy is after_submit or after_close."));
    bool rubricKnown = false;
    for (const Json& r : rubricsOf(schoolId)) rubricKnown = rubricKnown || r["id"] == in.templateId;
    if (!rubricKnown) return CalibrationAnswer::refused(invalid("Choose one of the school's faculty rubrics."));
    const std::set<std::string> distinctCases(in.submissionIds.begin(), in.submissionIds.end());
    if (distinctCases.size() != in.submissionIds.size() || in.submissionIds.size() < kFewestCases ||
        in.submissionIds.size() > kMostCases)
        return CalibrationAnswer::refused(invalid("A round holds 3 to 10 different cases."));
    std::set<std::string> known;
    for (const Json& c : candidateCases(schoolId)) known.insert(c["submission_id"].get<std::string>());
    for (const std::string& id : in.submissionIds)
        if (known.count(id) == 0)
            return CalibrationAnswer::refused(precondition(
                400, "unknown_case", "Some cases are not submitted cases of this school's courses."));
    const std::set<std::string> distinctGraders(in.participantIds.begin(), in.participantIds.end());
    const auto faculty = facultyOf(schoolId);
    if (distinctGraders.size() != in.participantIds.size() || in.participantIds.size() < kFewestGraders)
        return CalibrationAnswer::refused(invalid("A round needs at least two different graders."));
    for (const std::string& id : in.participantIds)
        if (std::find(faculty.begin(), faculty.end(), id) == faculty.end())
            return CalibrationAnswer::refused(invalid("Every grader is one of the school's faculty."));
    const std::int64_t now = clock_();
    StoredCalibrationRound r;
    r.id = nextId("calibration-round");
    r.schoolSpaceId = schoolId;
    r.name = name;
    r.templateId = in.templateId;
    r.revealPolicy = in.revealPolicy;
    r.showCaseText = in.showCaseText;
    r.createdBy = member;
    r.createdAt = now;
    r.dueAt = in.dueAt;
    for (std::size_t i = 0; i < in.submissionIds.size(); ++i)
        r.slots.push_back({r.id + "-slot-" + std::to_string(i + 1), slotLabel(i), static_cast<int>(i + 1),
                           in.submissionIds[i]});
    for (const std::string& id : in.participantIds) r.participants.push_back({id, now, std::nullopt});
    Json data = roundJson(r);
    store_.rounds.push_back(std::move(r));
    notifyGraders(store_.rounds.back());
    return {std::move(data), std::nullopt, 201};
}

CalibrationAnswer CalibrationBook::round(const std::string& member, const std::string& roundId) const {
    const StoredCalibrationRound* r = visibleRound(roundId, member);
    if (r == nullptr) return CalibrationAnswer::refused(roundNotFound());
    const bool admin = r->createdBy == member;
    const StoredCalibrationParticipant* me = r->participant(member);
    const bool open = r->status == "open";
    const bool submitted = me != nullptr && me->submittedAt.has_value();
    // An admin who still grades an open round would otherwise see whose
    // case stands behind each blind slot.
    const bool stillGrading = open && me != nullptr && !submitted;
    const bool showSources = admin && !stillGrading;
    Json j;
    Json roundPart = roundJson(*r);
    const StoredSpace* school = spaces_.find(r->schoolSpaceId);
    roundPart["school_name"] = school ? Json(school->name) : Json(nullptr);
    j["round"] = std::move(roundPart);
    j["role"] = admin ? "admin" : "participant";
    j["is_participant"] = me != nullptr;
    j["my_submitted_at"] = me ? timeOrNull(me->submittedAt) : Json(nullptr);
    j["can_grade"] = open && me != nullptr && !submitted;
    const auto heldBack = reportHeldBack(*r, member);
    Json reportAccess{{"allowed", !heldBack}, {"reason", heldBack ? Json(*heldBack) : Json(nullptr)}};
    j["report_access"] = std::move(reportAccess);
    const StoredCbdeTemplate* t = rubricById(cbde_, r->templateId);
    j["schema_json"] = t ? t->json.value("schema_json", Json::object()) : Json::object();
    Json cases = Json::array();
    for (const auto& slot : r->slots) {
        const StoredCbdeSubmission* s = submissionWithId(cbde_, slot.submissionId);
        Json c{{"slot_id", slot.slotId}, {"label", slot.label}, {"position", slot.position}};
        auto tags = s ? cbde_.caseTags.find(s->caseId) : cbde_.caseTags.end();
        c["procedure_category_ids"] = tags == cbde_.caseTags.end() ? Json::array() : Json(tags->second);
        const Json* post = s ? posts_.find(s->caseId) : nullptr;
        if (r->showCaseText && post != nullptr) {
            if ((*post)["title"].is_string()) c["title"] = (*post)["title"];
            if ((*post)["description"].is_string()) c["description"] = (*post)["description"];
        }
        if (showSources && s != nullptr) {
            const StoredSpace* course = spaces_.find(s->courseSpaceId);
            c["source"] = Json{{"case_id", s->caseId},
                               {"course_name", course ? Json(course->name) : Json(nullptr)},
                               {"submitted_at", utcTimestamp(s->createdAt)}};
        }
        cases.push_back(std::move(c));
    }
    j["cases"] = std::move(cases);
    Json mine = Json::array();
    for (const auto* g : gradesOf(r->id, member))
        mine.push_back(Json{{"slot_id", g->slotId},
                            {"response_json", g->response},
                            {"updated_at", utcTimestamp(g->updatedAt)},
                            {"locked", g->locked}});
    j["my_grades"] = std::move(mine);
    const auto submittedCount =
        std::count_if(r->participants.begin(), r->participants.end(), [](const auto& p) { return p.submittedAt.has_value(); });
    j["progress"] = Json{{"participants", r->participants.size()}, {"submitted", submittedCount}};
    if (admin) {
        Json people = Json::array();
        for (const auto& p : r->participants)
            people.push_back(Json{{"user_id", p.userId},
                                  {"name", memberName(p.userId)},
                                  {"invited_at", utcTimestamp(p.invitedAt)},
                                  {"submitted_at", timeOrNull(p.submittedAt)},
                                  {"graded", gradesOf(r->id, p.userId).size()}});
        j["participants"] = std::move(people);
    }
    return {std::move(j), std::nullopt};
}

CalibrationAnswer CalibrationBook::saveGrade(const std::string& member, const std::string& roundId,
                                             const std::string& slotId, const Json& response) {
    const StoredCalibrationRound* r = visibleRound(roundId, member);
    if (r == nullptr || r->slot(slotId) == nullptr) return CalibrationAnswer::refused(roundNotFound());
    const StoredCalibrationParticipant* me = r->participant(member);
    if (me == nullptr) return CalibrationAnswer::refused(denied("Only the round's graders grade its cases."));
    if (r->status != "open") return CalibrationAnswer::refused(roundClosed());
    if (me->submittedAt) return CalibrationAnswer::refused(alreadySubmitted());
    if (!response.is_object()) return CalibrationAnswer::refused(invalid("A grade is an object of answers."));
    for (std::size_t i = 0; i < store_.grades.size(); ++i) {
        const auto& g = store_.grades[i];
        if (g.roundId == roundId && g.slotId == slotId && g.userId == member) {
            StoredCalibrationGrade& kept = store_.grades.edit(i);
            kept.response = response;
            kept.updatedAt = clock_();
            return {Json{{"slot_id", slotId}, {"saved", true}}, std::nullopt};
        }
    }
    store_.grades.push_back({roundId, slotId, member, response, clock_(), false});
    return {Json{{"slot_id", slotId}, {"saved", true}}, std::nullopt};
}

CalibrationAnswer CalibrationBook::submit(const std::string& member, const std::string& roundId) {
    const StoredCalibrationRound* r = visibleRound(roundId, member);
    if (r == nullptr) return CalibrationAnswer::refused(roundNotFound());
    const StoredCalibrationParticipant* me = r->participant(member);
    if (me == nullptr) return CalibrationAnswer::refused(denied("Only the round's graders submit it."));
    if (r->status != "open") return CalibrationAnswer::refused(roundClosed());
    if (me->submittedAt) return CalibrationAnswer::refused(alreadySubmitted());
    std::set<std::string> graded;
    for (const auto* g : gradesOf(roundId, member)) graded.insert(g->slotId);
    for (const auto& slot : r->slots)
        if (graded.count(slot.slotId) == 0)
            return CalibrationAnswer::refused(precondition(400, "incomplete", "Grade every case before submitting."));
    const std::int64_t now = clock_();
    const std::size_t place = *placeOf(roundId);
    for (auto& p : store_.rounds.edit(place).participants)
        if (p.userId == member) p.submittedAt = now;
    for (std::size_t i = 0; i < store_.grades.size(); ++i)
        if (store_.grades[i].roundId == roundId && store_.grades[i].userId == member) store_.grades.edit(i).locked = true;
    return {Json{{"submitted_at", utcTimestamp(now)}}, std::nullopt};
}

CalibrationAnswer CalibrationBook::close(const std::string& member, const std::string& roundId) {
    const StoredCalibrationRound* r = visibleRound(roundId, member);
    if (r == nullptr) return CalibrationAnswer::refused(roundNotFound());
    if (r->createdBy != member) return CalibrationAnswer::refused(denied("Only the round's admin closes it."));
    if (r->status != "open") return CalibrationAnswer::refused(roundClosed());
    StoredCalibrationRound& closing = store_.rounds.edit(*placeOf(roundId));
    closing.status = "closed";
    closing.closedAt = clock_();
    const auto submitted = std::count_if(closing.participants.begin(), closing.participants.end(),
                                         [](const auto& p) { return p.submittedAt.has_value(); });
    return {Json{{"round", roundJson(closing)},
                 {"summary", Json{{"participants", closing.participants.size()}, {"submitted", submitted}}}},
            std::nullopt};
}

CalibrationAnswer CalibrationBook::photos(const std::string& member, const std::string& roundId,
                                          const std::string& slotId) const {
    const StoredCalibrationRound* r = visibleRound(roundId, member);
    const StoredCalibrationSlot* slot = r ? r->slot(slotId) : nullptr;
    if (slot == nullptr) return CalibrationAnswer::refused(roundNotFound());
    const StoredCbdeSubmission* s = submissionWithId(cbde_, slot->submissionId);
    const auto all = s ? photos_.ofParent(s->caseId) : std::vector<const StoredPhoto*>{};
    const std::size_t withheld = std::min(all.size(), static_cast<std::size_t>(slot->withheldCount));
    Json list = Json::array();
    for (std::size_t i = 0; i + withheld < all.size(); ++i) {
        const Json record = photos_.signedRecord ? photos_.signedRecord(*all[i]) : Json::object();
        Json p{{"index", i}, {"url", record.value("url", Json(nullptr))}, {"urls", record.value("urls", Json::object())}};
        for (const char* key : {"caption", "tooth_number", "procedure_stage", "cdt_code"})
            if (all[i]->extra.contains(key)) p[key] = all[i]->extra[key];
        list.push_back(std::move(p));
    }
    Json j{{"photos", std::move(list)}, {"withheld", withheld > 0}, {"withheld_count", withheld}};
    if (withheld > 0 && slot->withheldReason) j["reason"] = *slot->withheldReason;
    return {std::move(j), std::nullopt};
}

CalibrationAnswer CalibrationBook::evidence(const std::string& member, const std::string& roundId) const {
    const StoredCalibrationRound* r = visibleRound(roundId, member);
    if (r == nullptr) return CalibrationAnswer::refused(roundNotFound());
    if (r->createdBy != member) return CalibrationAnswer::refused(denied("Only the round's admin exports its evidence."));
    const StoredCbdeTemplate* t = rubricById(cbde_, r->templateId);
    const Json schema = t ? t->json.value("schema_json", Json::object()) : Json::object();
    auto answerText = [](const Json& v) -> std::string {
        if (v.is_string()) return v.get<std::string>();
        if (v.is_boolean()) return v.get<bool>() ? "Yes" : "No";
        if (v.is_array()) {
            std::string out;
            for (const Json& e : v) out += (out.empty() ? "" : "; ") + (e.is_string() ? e.get<std::string>() : e.dump());
            return out;
        }
        return v.is_null() ? std::string() : v.dump();
    };
    Json cases = Json::array();
    for (const auto& slot : r->slots) {
        Json items = Json::array();
        for (const Json& field : schema.value("fields", Json::array())) {
            const std::string key = field.value("key", "");
            Json answers = Json::array();
            for (std::size_t i = 0; i < r->participants.size(); ++i)
                for (const auto& g : store_.grades)
                    if (g.roundId == r->id && g.slotId == slot.slotId && g.userId == r->participants[i].userId &&
                        g.response.contains(key))
                        answers.push_back(Json{{"grader", "Grader " + std::to_string(i + 1)},
                                               {"answer", answerText(g.response[key])}});
            items.push_back(Json{{"label", field.value("label", key)}, {"answers", std::move(answers)}});
        }
        cases.push_back(Json{{"label", slot.label}, {"items", std::move(items)}});
    }
    const std::string rubric =
        t ? t->json.value("name", "Rubric") + " v" + std::to_string(t->json.value("version", 1)) : std::string("Rubric");
    return {Json{{"round_name", r->name}, {"rubric", rubric}, {"cases", std::move(cases)}}, std::nullopt};
}

void CalibrationBook::recordExport(const std::string& member, const std::string& roundId, const std::string& format,
                                   std::int64_t bytes) {
    store_.exports.push_back({roundId, member, format, clock_(), bytes});
}

std::optional<std::string> CalibrationBook::reportHeldBack(const StoredCalibrationRound& r,
                                                           const std::string& member) const {
    if (r.status != "open") return std::nullopt;
    const StoredCalibrationParticipant* me = r.participant(member);
    const bool submitted = me != nullptr && me->submittedAt.has_value();
    // An admin who grades the round reads the group's grades only after
    // submitting their own, or the blind grading means nothing.
    if (r.createdBy == member) return me != nullptr && !submitted ? std::optional<std::string>("submit_first") : std::nullopt;
    if (r.revealPolicy == "after_close") return "after_close";
    return submitted ? std::nullopt : std::optional<std::string>("submit_first");
}

namespace {

bool isOrdinal(const std::string& type) { return type == "likert5"; }
bool isCategorical(const std::string& type) { return type == "boolean" || type == "select"; }

Json meanOrNull(const std::vector<double>& values) {
    if (values.empty()) return nullptr;
    double sum = 0;
    for (double v : values) sum += v;
    return sum / static_cast<double>(values.size());
}

Json optionalReal(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

// A rating as the statistics compare it: numbers by value, so 4 and 4.0
// agree.
std::string categoryOf(const Json& v) { return v.is_number() ? std::to_string(v.get<double>()) : v.dump(); }

std::size_t characterCount(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

Json CalibrationBook::agreementOf(const StoredCalibrationRound& r) const {
    const StoredCbdeTemplate* t = rubricById(cbde_, r.templateId);
    const Json schema = t ? t->json.value("schema_json", Json::object()) : Json::object();
    std::vector<std::string> graders;
    for (const auto& p : r.participants)
        if (p.submittedAt) graders.push_back(p.userId);
    auto ratingOf = [&](const std::string& slotId, const std::string& grader, const std::string& key) -> const Json* {
        for (const auto& g : store_.grades)
            if (g.roundId == r.id && g.slotId == slotId && g.userId == grader) {
                auto found = g.response.find(key);
                return found == g.response.end() || found->is_null() ? nullptr : &*found;
            }
        return nullptr;
    };
    Json items = Json::array();
    std::vector<double> exact;
    std::vector<double> alphas;
    std::vector<double> kappas;
    for (const Json& field : schema.value("fields", Json::array())) {
        const std::string type = field.value("type", "");
        if (!isOrdinal(type) && !isCategorical(type)) continue;
        const std::string key = field.value("key", "");
        OrdinalUnits ordinal;
        CategoricalUnits categorical;
        Json cases = Json::array();
        for (const auto& slot : r.slots) {
            std::vector<double> numbers;
            std::vector<std::string> categories;
            // Each value with its count: ratings in order of value, other
            // answers in the order graders first gave them.
            std::vector<std::pair<Json, std::int64_t>> distribution;
            for (const std::string& grader : graders) {
                const Json* v = ratingOf(slot.slotId, grader, key);
                if (v == nullptr || (isOrdinal(type) && !v->is_number())) continue;
                if (isOrdinal(type)) numbers.push_back(v->get<double>());
                categories.push_back(categoryOf(*v));
                auto same = std::find_if(distribution.begin(), distribution.end(),
                                         [&](const auto& e) { return categoryOf(e.first) == categories.back(); });
                if (same == distribution.end())
                    distribution.emplace_back(*v, 1);
                else
                    ++same->second;
            }
            if (isOrdinal(type))
                std::stable_sort(distribution.begin(), distribution.end(),
                                 [](const auto& a, const auto& b) { return a.first.template get<double>() < b.first.template get<double>(); });
            Json center = nullptr;
            if (isOrdinal(type)) {
                if (auto median = lowerMedian(numbers)) {
                    for (const auto& e : distribution)
                        if (e.first.get<double>() == *median) center = e.first;
                }
            } else {
                std::int64_t most = 0;
                for (const auto& e : distribution)
                    if (e.second > most) {
                        most = e.second;
                        center = e.first;
                    }
            }
            Json anchor = nullptr;
            for (const auto& a : store_.anchors)
                if (a.roundId == r.id && a.slotId == slot.slotId && a.itemKey == key) anchor = a.value;
            Json counts = Json::array();
            for (const auto& e : distribution) counts.push_back(Json{{"value", e.first}, {"count", e.second}});
            cases.push_back(Json{{"slot_id", slot.slotId},
                                 {"label", slot.label},
                                 {"distribution", std::move(counts)},
                                 {"center", std::move(center)},
                                 {"anchor", std::move(anchor)}});
            ordinal.push_back(std::move(numbers));
            categorical.push_back(std::move(categories));
        }
        const bool lowData = graders.size() < kFewestGraders;
        std::optional<double> statistic;
        if (!lowData) statistic = isOrdinal(type) ? krippendorffOrdinalAlpha(ordinal) : fleissKappa(categorical);
        const double threshold = isOrdinal(type) ? kAlphaThreshold : kKappaThreshold;
        const auto pctExact = shareOfEqualPairs(categorical);
        Json item{{"key", key},
                  {"label", field.value("label", key)},
                  {"type", type},
                  {"statistic_label", isOrdinal(type) ? "Alpha" : "Kappa"},
                  {"flagged", statistic && *statistic < threshold},
                  {"low_data", lowData},
                  {"statistic", optionalReal(statistic)},
                  {"pct_exact", optionalReal(pctExact)}};
        if (isOrdinal(type)) item["pct_within_one"] = optionalReal(shareOfPairsWithinOne(ordinal));
        item["cases"] = std::move(cases);
        if (pctExact) exact.push_back(*pctExact);
        if (statistic) (isOrdinal(type) ? alphas : kappas).push_back(*statistic);
        items.push_back(std::move(item));
    }
    Json overall{{"graders", static_cast<std::int64_t>(graders.size())},
                 {"mean_pct_exact", meanOrNull(exact)},
                 {"mean_alpha", meanOrNull(alphas)},
                 {"mean_kappa", meanOrNull(kappas)}};
    return Json{{"items", std::move(items)}, {"overall", std::move(overall)}};
}

Json CalibrationBook::positionOf(const StoredCalibrationRound& r, const Json& items, const std::string& grader) const {
    std::vector<double> deviations;
    std::size_t compared = 0;
    std::size_t agreed = 0;
    for (const Json& item : items) {
        const std::string key = item.value("key", "");
        const bool ordinal = isOrdinal(item.value("type", ""));
        for (const Json& c : item["cases"]) {
            if (c["center"].is_null()) continue;
            const StoredCalibrationGrade* mine = nullptr;
            for (const auto& g : store_.grades)
                if (g.roundId == r.id && g.slotId == c.value("slot_id", "") && g.userId == grader) mine = &g;
            if (mine == nullptr || !mine->response.contains(key) || mine->response[key].is_null()) continue;
            const Json& v = mine->response[key];
            if (ordinal) {
                if (v.is_number()) deviations.push_back(v.get<double>() - c["center"].get<double>());
            } else {
                ++compared;
                if (categoryOf(v) == categoryOf(c["center"])) ++agreed;
            }
        }
    }
    Json j = Json::object();
    const Json mean = meanOrNull(deviations);
    j["mean_deviation"] = mean;
    if (!mean.is_null()) {
        const double d = mean.get<double>();
        j["lean"] = d >= 0.25 ? "lenient" : d <= -0.25 ? "strict" : "aligned";
    }
    j["categorical_agreement"] =
        compared == 0 ? Json(nullptr) : Json(static_cast<double>(agreed) / static_cast<double>(compared));
    return j;
}

Json CalibrationBook::trendOf(const std::string& schoolId) const {
    std::vector<const StoredCalibrationRound*> closed;
    for (const auto& r : store_.rounds)
        if (r.schoolSpaceId == schoolId && r.status == "closed") closed.push_back(&r);
    std::stable_sort(closed.begin(), closed.end(),
                     [](const auto* a, const auto* b) { return a->closedAt.value_or(0) < b->closedAt.value_or(0); });
    Json out = Json::array();
    for (const auto* r : closed) {
        const Json agreement = agreementOf(*r);
        Json flagged = Json::array();
        for (const Json& item : agreement["items"])
            if (item.value("flagged", false)) flagged.push_back(Json{{"key", item["key"]}, {"label", item["label"]}});
        out.push_back(Json{{"round_id", r->id},
                           {"name", r->name},
                           {"closed_at", timeOrNull(r->closedAt)},
                           {"mean_pct_exact", agreement["overall"]["mean_pct_exact"]},
                           {"mean_alpha", agreement["overall"]["mean_alpha"]},
                           {"mean_kappa", agreement["overall"]["mean_kappa"]},
                           {"flagged_items", std::move(flagged)}});
    }
    return out;
}

CalibrationAnswer CalibrationBook::report(const std::string& member, const std::string& roundId) const {
    const StoredCalibrationRound* r = visibleRound(roundId, member);
    if (r == nullptr) return CalibrationAnswer::refused(roundNotFound());
    if (auto reason = reportHeldBack(*r, member))
        return CalibrationAnswer::refused(precondition(403, reason->c_str(),
                                                       *reason == "after_close"
                                                           ? "This opens when the round closes."
                                                           : "Submit your own grades to see the group results."));
    const bool admin = r->createdBy == member;
    Json agreement = agreementOf(*r);
    Json j{{"view", admin ? "admin" : "participant"},
           {"overall", agreement["overall"]},
           {"thresholds", Json{{"alpha", kAlphaThreshold}, {"kappa", kKappaThreshold}}},
           {"items", agreement["items"]}};
    const StoredCalibrationParticipant* me = r->participant(member);
    j["my_position"] = me != nullptr && me->submittedAt ? positionOf(*r, j["items"], member) : Json(nullptr);
    Json graders = Json::array();
    if (admin)
        for (const auto& p : r->participants) {
            if (!p.submittedAt) continue;
            Json g = positionOf(*r, j["items"], p.userId);
            g["name"] = memberName(p.userId);
            graders.push_back(std::move(g));
        }
    j["graders"] = std::move(graders);
    // Other rounds' figures belong to those who run the school's rounds.
    j["trend"] = admin ? trendOf(r->schoolSpaceId) : Json::array();
    return {std::move(j), std::nullopt};
}

Json CalibrationBook::anchorJson(const StoredCalibrationAnchor& a, const StoredCalibrationRound& r) const {
    Json j{{"slot_id", a.slotId},
           {"item_key", a.itemKey},
           {"value", a.value},
           {"rationale", a.rationale},
           {"set_by_name", memberName(a.setBy)},
           {"set_at", utcTimestamp(a.setAt)}};
    const StoredCbdeTemplate* t = rubricById(cbde_, r.templateId);
    const Json schema = t ? t->json.value("schema_json", Json::object()) : Json::object();
    for (const Json& field : schema.value("fields", Json::array()))
        if (field.value("key", "") == a.itemKey && field["label"].is_string()) j["item_label"] = field["label"];
    return j;
}

Json CalibrationBook::anchorsOf(const StoredCalibrationRound& r) const {
    Json out = Json::array();
    for (const auto& slot : r.slots)
        for (const auto& a : store_.anchors)
            if (a.roundId == r.id && a.slotId == slot.slotId) out.push_back(anchorJson(a, r));
    return out;
}

CalibrationAnswer CalibrationBook::anchors(const std::string& member, const std::string& roundId) const {
    const StoredCalibrationRound* r = visibleRound(roundId, member);
    if (r == nullptr) return CalibrationAnswer::refused(roundNotFound());
    return {anchorsOf(*r), std::nullopt};
}

CalibrationAnswer CalibrationBook::setAnchor(const std::string& member, const std::string& roundId,
                                             const std::string& slotId, const std::string& itemKey, const Json& value,
                                             const std::string& rationale) {
    const StoredCalibrationRound* r = visibleRound(roundId, member);
    if (r == nullptr) return CalibrationAnswer::refused(roundNotFound());
    if (r->createdBy != member) return CalibrationAnswer::refused(denied("Only the round's admin records anchors."));
    if (r->status == "open")
        return CalibrationAnswer::refused(precondition(409, "round_open", "Close the round before recording anchors."));
    if (r->slot(slotId) == nullptr) return CalibrationAnswer::refused(roundNotFound());
    const StoredCbdeTemplate* t = rubricById(cbde_, r->templateId);
    const Json schema = t ? t->json.value("schema_json", Json::object()) : Json::object();
    bool scored = false;
    for (const Json& field : schema.value("fields", Json::array()))
        scored = scored || (field.value("key", "") == itemKey && (isOrdinal(field.value("type", "")) ||
                                                                  isCategorical(field.value("type", ""))));
    if (!scored) return CalibrationAnswer::refused(invalid("Anchors are recorded on the rubric's scored items."));
    if (!value.is_number() && !value.is_boolean() && !value.is_string())
        return CalibrationAnswer::refused(invalid("An anchor's value is a number, yes or no, or a choice."));
    const std::string why = platform::asciiTrim(rationale);
    if (why.empty() || characterCount(why) > kLongestRationale)
        return CalibrationAnswer::refused(invalid("A rationale of 1 to 4000 characters explains the anchor."));
    const std::int64_t now = clock_();
    bool replaced = false;
    for (std::size_t i = 0; i < store_.anchors.size() && !replaced; ++i) {
        const auto& a = store_.anchors[i];
        if (a.roundId == roundId && a.slotId == slotId && a.itemKey == itemKey) {
            store_.anchors.edit(i) = {roundId, slotId, itemKey, value, why, member, now};
            replaced = true;
        }
    }
    if (!replaced) store_.anchors.push_back({roundId, slotId, itemKey, value, why, member, now});
    return {anchorsOf(*r), std::nullopt};
}

CalibrationAnswer CalibrationBook::exemplars(const std::string& member, const std::string& schoolId) const {
    auto roles = schoolRolesOf(schoolId, member);
    if (!roles) return CalibrationAnswer::refused(roundNotFound());
    if (roles->empty()) return CalibrationAnswer::refused(denied("The exemplar library is for the school's faculty."));
    Json out = Json::array();
    for (auto it = store_.rounds.items().rbegin(); it != store_.rounds.items().rend(); ++it) {
        const StoredCalibrationRound& r = *it;
        if (r.schoolSpaceId != schoolId || r.status != "closed") continue;
        Json cases = Json::array();
        for (const auto& slot : r.slots) {
            Json anchored = Json::array();
            for (const auto& a : store_.anchors)
                if (a.roundId == r.id && a.slotId == slot.slotId) anchored.push_back(anchorJson(a, r));
            if (anchored.empty()) continue;
            const StoredCbdeSubmission* s = submissionWithId(cbde_, slot.submissionId);
            Json c{{"slot_id", slot.slotId}, {"label", slot.label}};
            auto tags = s ? cbde_.caseTags.find(s->caseId) : cbde_.caseTags.end();
            c["procedure_category_ids"] = tags == cbde_.caseTags.end() ? Json::array() : Json(tags->second);
            const Json* post = s && r.showCaseText ? posts_.find(s->caseId) : nullptr;
            if (post != nullptr) {
                if ((*post)["title"].is_string()) c["title"] = (*post)["title"];
                if ((*post)["description"].is_string()) c["description"] = (*post)["description"];
            }
            c["anchors"] = std::move(anchored);
            cases.push_back(std::move(c));
        }
        if (cases.empty()) continue;
        Json round = roundJson(r);
        out.push_back(Json{{"round_id", r.id},
                           {"round_name", r.name},
                           {"closed_at", round["closed_at"]},
                           {"template_name", round["template_name"]},
                           {"template_version", round["template_version"]},
                           {"cases", std::move(cases)}});
    }
    return {std::move(out), std::nullopt};
}

void CalibrationBook::notifyGraders(const StoredCalibrationRound& r) {
    NotificationStore& notes = whole_.part<NotificationStore>();
    for (const auto& p : r.participants) {
        // The maker knows of the round already.
        if (p.userId == r.createdBy) continue;
        notes.notifications.push_back({{"id", demoId("notification", "calibration:" + r.id + ">" + p.userId)},
                                       {"senderId", r.createdBy},
                                       {"receiverId", p.userId},
                                       {"type", "cbdeCalibrationInvite"},
                                       {"referenceId", r.id},
                                       {"secReferenceId", nullptr},
                                       {"senderName", memberName(r.createdBy)},
                                       {"createdAt", clock_()},
                                       {"read", false}});
        publishNotificationCreated(whole_, notes.notifications.back());
    }
}

void CalibrationBook::seed() {
    const std::int64_t now = clock_();
    const std::string school = demoSpaceId("umich-dentistry");
    const std::string helen = seededMemberId(members_, "helen-brooks");
    const std::string dana = seededMemberId(members_, kDemoMemberName);
    const std::string crownRubric = demoId("rubric", "faculty-crown");
    auto grade = [&](const char* preparation, const char* asepsis) {
        return Json{{"competency_signoff", "signed_off"}, {"asepsis", asepsis}, {"preparation", std::stoi(preparation)}};
    };
    struct Plan {
        const char* name;
        const char* title;
        std::string maker;
        bool closed;
        std::vector<const char*> cases;
    };
    const Plan plans[] = {
        {"helen-open", "Crown preparations, spring", helen, false,
         {"student-crown-sam", "student-crown-aisha", "student-crown-ben"}},
        {"helen-closed", "Crown preparations, winter", helen, true,
         {"student-crown-ben", "student-crown-ben-provisional", "student-extramural-aisha"}},
        {"dana-open", "Composites, first look", dana, false,
         {"student-composite-sam", "student-composite-sam-first", "student-composite-chloe-claimed"}},
    };
    for (const Plan& plan : plans) {
        StoredCalibrationRound r;
        r.id = demoId("calibration-round", plan.name);
        r.schoolSpaceId = school;
        r.name = plan.title;
        r.templateId = plan.cases[0] == std::string("student-composite-sam") ? demoId("rubric", "faculty-default")
                                                                             : crownRubric;
        r.showCaseText = !plan.closed;
        r.createdBy = plan.maker;
        r.createdAt = now - (plan.closed ? 40 : 3) * 86400;
        if (!plan.closed) r.dueAt = now + 7 * 86400;
        if (plan.closed) {
            r.status = "closed";
            r.closedAt = now - 10 * 86400;
        }
        for (std::size_t i = 0; i < plan.cases.size(); ++i)
            r.slots.push_back({demoId("calibration-slot", std::string(plan.name) + "-" + std::to_string(i + 1)),
                               slotLabel(i), static_cast<int>(i + 1), demoId("submission", plan.cases[i])});
        for (const std::string& who : {helen, dana})
            r.participants.push_back({who, r.createdAt, plan.closed ? std::optional(r.createdAt + 86400) : std::nullopt});
        store_.rounds.push_back(r);
        auto gradeSlots = [&](const std::string& who, std::size_t count, bool locked) {
            for (std::size_t i = 0; i < count; ++i)
                store_.grades.push_back({r.id, r.slots[i].slotId, who, grade(i % 2 ? "3" : "4", "Maintained"),
                                         r.createdAt + 3600 * static_cast<std::int64_t>(i + 1), locked});
        };
        if (plan.closed) {
            gradeSlots(helen, r.slots.size(), true);
            gradeSlots(dana, r.slots.size(), true);
        } else if (plan.maker == helen) {
            // Dana has graded one of three, Helen two.
            gradeSlots(dana, 1, false);
            gradeSlots(helen, 2, false);
        }
    }
    // Photos of the open round's first two cases; one of the second's
    // shows a face and is kept back. Its third case has none. Both photos of
    // the first case of Dana's round are kept from graders outside the school.
    StoredCalibrationRound& open = store_.rounds.edit(0);
    open.slots[1].withheldCount = 1;
    open.slots[1].withheldReason = "identifiable_features";
    StoredCalibrationRound& danas = store_.rounds.edit(2);
    danas.slots[0].withheldCount = 2;
    danas.slots[0].withheldReason = "no_photo_access";
    struct Photo {
        const char* caseName;
        int count;
    };
    for (const Photo& p : {Photo{"student-crown-sam", 2}, Photo{"student-crown-aisha", 3}, Photo{"student-composite-sam", 2}}) {
        const std::string caseId = demoCaseId(p.caseName);
        const Json* post = posts_.find(caseId);
        const std::string owner = post ? post->value("ownerId", "") : "";
        for (int i = 0; i < p.count; ++i) {
            StoredPhoto photo = drawnSeedPhoto(demoId("calibration-photo", std::string(p.caseName) + "#" + std::to_string(i)),
                                               owner, caseId, i, (i * 3 + 1) % 10 / 10.0, 320, 240, now - 5 * 86400);
            photo.extra["caption"] = i == 0 ? "Occlusal view" : "Buccal view";
            photo.extra["tooth_number"] = p.caseName == std::string("student-crown-sam") ? "30" : "8";
            photo.extra["procedure_stage"] = i == 0 ? "preparation" : "final";
            const std::string id = photo.id;
            photos_.photos.set(id, std::move(photo));
        }
    }
    // Two older closed rounds of the same rubric, for the school's trend:
    // the graders split on the preparation and on asepsis.
    struct Older {
        const char* name;
        const char* title;
        int closedDaysAgo;
        std::vector<int> helenRatings;
        std::vector<int> danaRatings;
        std::vector<const char*> helenAsepsis;
        std::vector<const char*> danaAsepsis;
    };
    const Older older[] = {
        {"helen-summer", "Crown preparations, summer", 180, {4, 2, 3}, {2, 4, 3}, {"Maintained", "Breached", "Maintained"},
         {"Breached", "Maintained", "Maintained"}},
        {"helen-autumn", "Crown preparations, autumn", 100, {4, 3, 2}, {4, 3, 3}, {"Maintained", "Maintained", "Breached"},
         {"Maintained", "Breached", "Breached"}},
    };
    const std::vector<const char*> olderCases = {"student-crown-sam", "student-crown-aisha", "student-crown-ben"};
    std::size_t olderPlace = 0;
    for (const Older& o : older) {
        StoredCalibrationRound r;
        r.id = demoId("calibration-round", o.name);
        r.schoolSpaceId = school;
        r.name = o.title;
        r.templateId = crownRubric;
        r.createdBy = helen;
        r.createdAt = now - (o.closedDaysAgo + 20) * 86400;
        r.status = "closed";
        r.closedAt = now - o.closedDaysAgo * 86400;
        for (std::size_t i = 0; i < olderCases.size(); ++i)
            r.slots.push_back({demoId("calibration-slot", std::string(o.name) + "-" + std::to_string(i + 1)), slotLabel(i),
                               static_cast<int>(i + 1), demoId("submission", olderCases[i])});
        for (const std::string& who : {helen, dana}) r.participants.push_back({who, r.createdAt, r.createdAt + 86400});
        for (std::size_t i = 0; i < olderCases.size(); ++i) {
            store_.grades.push_back({r.id, r.slots[i].slotId, helen,
                                     Json{{"competency_signoff", "signed_off"}, {"asepsis", o.helenAsepsis[i]},
                                          {"preparation", o.helenRatings[i]}},
                                     r.createdAt + 3600, true});
            store_.grades.push_back({r.id, r.slots[i].slotId, dana,
                                     Json{{"competency_signoff", "signed_off"}, {"asepsis", o.danaAsepsis[i]},
                                          {"preparation", o.danaRatings[i]}},
                                     r.createdAt + 7200, true});
        }
        // Kept ahead of the newer rounds, so lists that run newest first
        // end with them.
        store_.rounds.insert(olderPlace++, std::move(r));
    }
    // Helen's anchors on two items of her winter round.
    const std::string winter = demoId("calibration-round", "helen-closed");
    store_.anchors.push_back({winter, demoId("calibration-slot", "helen-closed-1"), "preparation", Json(4),
                              "Even reduction with a smooth, continuous chamfer: proficient.", helen, now - 9 * 86400});
    store_.anchors.push_back({winter, demoId("calibration-slot", "helen-closed-2"), "asepsis", Json("Maintained"),
                              "The field stayed isolated throughout; no breach recorded.", helen, now - 9 * 86400});
}

}  // namespace quorvane::devserver
