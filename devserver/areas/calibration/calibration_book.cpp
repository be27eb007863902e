#include "devserver/areas/calibration/calibration_book.h"

#include <algorithm>
#include <set>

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
    : store_(store.part<CalibrationStore>()),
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
    Json rounds = Json::array();
    for (auto it = store_.rounds.items().rbegin(); it != store_.rounds.items().rend(); ++it)
        if (it->schoolSpaceId == schoolId) rounds.push_back(summaryJson(*it, member));
    return {Json{{"rounds", std::move(rounds)}, {"trend", Json::array()}}, std::nullopt};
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
    bool reportAllowed = !open || (r->revealPolicy == "after_submit" && submitted) || (admin && !stillGrading);
    Json reportAccess{{"allowed", reportAllowed}, {"reason", nullptr}};
    if (!reportAllowed) reportAccess["reason"] = r->revealPolicy == "after_close" ? "after_close" : "submit_first";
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
}

}  // namespace quorvane::devserver
