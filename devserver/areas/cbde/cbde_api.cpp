#include "devserver/areas/cbde/cbde_api.h"

#include <algorithm>
#include <set>

#include "devserver/areas/postable/post_store.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/spaces/space_store.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/access.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/grpc_services.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

// What an assignment's description may hold.
constexpr std::size_t kMaxAssignmentDescription = 4000;

// Refusals carry a sentence in "error" and a machine word in "code".
ApiReply cbdeRefusal(int status, const std::string& sentence, const std::string& code, Json details = nullptr) {
    Json body{{"error", sentence}, {"code", code}};
    if (!details.is_null()) body["details"] = std::move(details);
    return jsonReply(std::move(body), status);
}

bool blankText(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

std::string trimmedText(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

const StoredSpace* courseOf(const SpaceStore& spaces, const std::string& id) {
    const StoredSpace* s = spaces.find(id);
    return s != nullptr && s->subspaceKind == "course" ? s : nullptr;
}

bool isFaculty(const StoredSpace& course, const std::string& member) { return course.isManagedBy(member); }

bool isStudent(const StoredSpace& course, const std::string& member) { return course.roleOf(member) == "member"; }

bool isSchoolAdmin(const SpaceStore& spaces, const StoredSpace& space, const std::string& member) {
    const StoredSpace* school = space.parentSpaceId ? spaces.find(*space.parentSpaceId) : &space;
    return school != nullptr && school->templateId == "dental_school" && school->isManagedBy(member);
}

// An administrator of a dental school that the organization owns.
bool administersSchoolOf(const SpaceStore& spaces, const std::string& organizationId, const std::string& member) {
    for (const StoredSpace& s : spaces.spaces)
        if (s.ownerOrganizationId == organizationId && s.templateId == "dental_school" && s.isManagedBy(member))
            return true;
    return false;
}

// The organization's current rubric of that kind and category other than
// `except`, if any: a school has one per slot.
bool rubricSlotTaken(const CbdeStore& store, const std::string& organizationId, const std::string& kind,
                     const std::string& category, const std::string& except) {
    for (const auto& t : store.templates) {
        const Json& org = t.json["organization_id"];
        if (!org.is_string() || org.get<std::string>() != organizationId || t.id() == except) continue;
        if (!t.json["archived_at"].is_null()) continue;
        if (t.json.value("kind", "") == kind && t.json.value("procedure_category_id", "") == category) return true;
    }
    return false;
}

ApiReply rubricSlotRefusal() {
    return cbdeRefusal(409, "The school already has a current rubric of this kind for this procedure category.",
                       "rubric_slot_taken");
}

// Faculty of the course, or an administrator of its school.
bool gradesIn(const SpaceStore& spaces, const StoredSpace& course, const std::string& member) {
    return isFaculty(course, member) || isSchoolAdmin(spaces, course, member);
}

// A submission made outside any course (a clinic rotation) belongs to its
// school, whose administrators grade it; one in a course, to the course's.
bool gradesSubmission(const SpaceStore& spaces, const StoredCbdeSubmission& s, const std::string& member) {
    const StoredSpace* home = spaces.find(s.courseSpaceId);
    if (home == nullptr) return false;
    if (home->subspaceKind == "course") return gradesIn(spaces, *home, member);
    return !home->parentSpaceId && isSchoolAdmin(spaces, *home, member);
}

std::optional<std::int64_t> readWireTime(const Json& v) {
    if (!v.is_string()) return std::nullopt;
    const std::string t = v.get<std::string>();
    std::tm tm{};
    if (strptime(t.c_str(), "%Y-%m-%dT%H:%M:%S", &tm) == nullptr) return std::nullopt;
    return static_cast<std::int64_t>(timegm(&tm));
}

Json assignmentJson(const StoredCbdeAssignment& a) {
    Json j{{"id", a.id}, {"course_space_id", a.courseSpaceId}, {"name", a.name}};
    j["description"] = a.description ? Json(*a.description) : Json(nullptr);
    j["due_at"] = a.dueAt ? Json(utcTimestamp(*a.dueAt)) : Json(nullptr);
    j["default_category_id"] = a.defaultCategoryId ? Json(*a.defaultCategoryId) : Json(nullptr);
    j["created_at"] = utcTimestamp(a.createdAt);
    j["archived_at"] = a.archivedAt ? Json(utcTimestamp(*a.archivedAt)) : Json(nullptr);
    j["created_by"] = a.createdBy;
    return j;
}

const StoredCbdeAssignment* assignmentById(const CbdeStore& store, const std::string& id) {
    for (const auto& a : store.assignments)
        if (a.id == id) return &a;
    return nullptr;
}

const StoredCbdeTemplate* templateById(const CbdeStore& store, const std::string& id) {
    for (const auto& t : store.templates)
        if (t.id() == id) return &t;
    return nullptr;
}

std::optional<std::size_t> submissionPlace(const CbdeStore& store, const std::string& caseId, const std::string& id) {
    for (std::size_t i = 0; i < store.submissions.size(); ++i)
        if (store.submissions[i].id == id && store.submissions[i].caseId == caseId) return i;
    return std::nullopt;
}

bool isCasePost(const Json* post) { return post != nullptr && post->value("postableType", "") == "case"; }

Json assessmentJson(const CbdeStore& store, const StoredCbdeAssessment& a) {
    Json j{{"id", a.id},           {"submission_id", a.submissionId}, {"case_id", a.caseId},
           {"kind", a.kind},       {"responder_id", a.responderId},   {"created_at", utcTimestamp(a.createdAt)},
           {"response_json", a.response}, {"template_id", a.templateId}};
    if (const StoredCbdeTemplate* t = templateById(store, a.templateId)) {
        j["template_name"] = t->json.value("name", "");
        j["template_schema"] = t->json.value("schema_json", Json::object());
        j["template_procedure_category_id"] = t->json.value("procedure_category_id", "");
    }
    j["superseded"] = a.superseded;
    return j;
}

bool sameOrg(const Json& t, const std::optional<std::string>& org) {
    const Json& o = t["organization_id"];
    if (!org) return o.is_null();
    return o.is_string() && o.get<std::string>() == *org;
}

// The field types a rubric form can show.
bool knownRubricFieldType(const std::string& type) {
    static const std::set<std::string> kTypes{"text", "longtext", "select", "multiselect", "likert5", "boolean", "number", "date"};
    return kTypes.count(type) != 0;
}

// A rubric's schema as the app reads it: {"version", "fields": [{"key",
// "type", "label", ...}]}, at least one field, each key once.
std::optional<ApiReply> rubricSchemaRefusal(const Json& body) {
    BodyFields fields(body);
    auto schema = fields.object("schema_json");
    if (!schema) return fields.ok() ? std::optional<ApiReply>(invalidField("schema_json", "schema_json must be an object."))
                                    : fields.refusal();
    schema->whole("version", 1, 1000000);
    auto list = schema->objects("fields", 200);
    if (!fields.ok()) return fields.refusal();
    if (!list || list->empty()) return invalidField("schema_json.fields", "A rubric needs at least one field.");
    std::set<std::string> keys;
    for (std::size_t i = 0; i < list->size(); ++i) {
        BodyFields& field = (*list)[i];
        const std::string where = "schema_json.fields[" + std::to_string(i) + "]";
        const std::string key = field.requiredText("key", FieldKind::id);
        const std::string type = field.requiredText("type", FieldKind::id);
        field.text("label", FieldKind::title);
        for (const char* text : {"hint", "coda_code", "epa_domain", "scale_kind"}) field.text(text, FieldKind::title);
        for (const char* texts : {"options", "scale_labels", "critical_fail_values"}) field.texts(texts, 100, FieldKind::title);
        for (const char* flag : {"required", "critical"}) field.flag(flag);
        field.whole("max_chars", 1, 100000);
        if (!fields.ok()) return fields.refusal();
        if (!knownRubricFieldType(type)) return invalidField(where + ".type", "\"" + where + ".type\" is not a field type.");
        if (!keys.insert(key).second) return invalidField(where + ".key", "\"" + where + ".key\" repeats another field's key.");
    }
    return std::nullopt;
}

Json schemaOf(const char* kind) {
    Json fields = Json::array();
    const Json scale = {"Not yet", "Developing", "Competent", "Proficient", "Exemplary"};
    const Json asepsis = {{"key", "asepsis"}, {"type", "select"}, {"label", "Asepsis maintained"},
                          {"options", {"Maintained", "Breached"}}, {"epa_domain", "epa_1_1"}, {"coda_code", "2-23"}};
    if (std::string(kind) == "faculty") {
        fields.push_back({{"key", "competency_signoff"}, {"type", "select"}, {"label", "Sign-off"}, {"required", true},
                          {"options", {"signed_off", "needs_work", "honors"}}});
        Json critical = asepsis;
        critical["critical"] = true;
        critical["critical_fail_values"] = {"Breached"};
        critical["hint"] = "A breach fails the case whatever the other ratings.";
        fields.push_back(std::move(critical));
        fields.push_back({{"key", "preparation"}, {"type", "likert5"}, {"label", "Preparation design"}, {"required", true},
                          {"scale_labels", scale}, {"epa_domain", "epa_1_2"}});
        fields.push_back({{"key", "infection_control"}, {"type", "boolean"}, {"label", "Infection control followed"},
                          {"required", true}});
        fields.push_back({{"key", "techniques"}, {"type", "multiselect"}, {"label", "Techniques used"},
                          {"options", {"Rubber dam", "Retraction cord", "Matrix band"}}});
        fields.push_back({{"key", "completed_on"}, {"type", "date"}, {"label", "Date completed"}});
        fields.push_back({{"key", "comments"}, {"type", "longtext"}, {"label", "Comments"}, {"max_chars", 2000}});
    } else {
        fields.push_back({{"key", "preparation"}, {"type", "likert5"}, {"label", "Preparation design"}, {"required", true},
                          {"scale_labels", scale}, {"epa_domain", "epa_1_2"}});
        fields.push_back(asepsis);
        fields.push_back({{"key", "difficulties"}, {"type", "longtext"}, {"label", "What was difficult"}});
    }
    return Json{{"version", 1}, {"fields", std::move(fields)}};
}

}  // namespace

std::optional<std::string> liveClaim(const StoredCbdeSubmission& s, std::int64_t now) {
    if (s.status != "faculty_reviewing" || !s.claimedBy || !s.claimedAt) return std::nullopt;
    if (now - *s.claimedAt >= kCbdeClaimSeconds) return std::nullopt;
    return s.claimedBy;
}

std::string liveStatus(const StoredCbdeSubmission& s, std::int64_t now) {
    if (s.status == "faculty_reviewing" && !liveClaim(s, now)) return "self_submitted";
    return s.status;
}

std::optional<std::string> gradingOrganizationOf(const CbdeView& view, const StoredCbdeSubmission& s) {
    const StoredSpace* course = view.spaces.find(s.courseSpaceId);
    return course ? course->ownerOrganizationId : std::nullopt;
}

Json cbdeSubmissionJson(const CbdeView& view, const StoredCbdeSubmission& s, bool queue) {
    const std::string status = liveStatus(s, view.now);
    const auto claim = liveClaim(s, view.now);
    Json j{{"id", s.id},
           {"case_id", s.caseId},
           {"course_space_id", s.courseSpaceId},
           {"assignment_id", s.assignmentId ? Json(*s.assignmentId) : Json(nullptr)},
           {"student_id", s.studentId},
           {"status", status},
           {"created_at", utcTimestamp(s.createdAt)},
           {"updated_at", utcTimestamp(s.updatedAt)},
           {"signed_off_at", s.signedOffAt ? Json(utcTimestamp(*s.signedOffAt)) : Json(nullptr)},
           {"signed_off_by", s.signedOffBy ? Json(*s.signedOffBy) : Json(nullptr)},
           {"claimed_by", claim ? Json(*claim) : Json(nullptr)},
           {"claimed_at", claim && s.claimedAt ? Json(utcTimestamp(*s.claimedAt)) : Json(nullptr)}};
    Json ids = Json::array();
    if (auto it = view.cbde.caseTags.find(s.caseId); it != view.cbde.caseTags.end())
        for (const auto& id : it->second) ids.push_back(id);
    j["procedure_category_ids"] = std::move(ids);
    const auto org = gradingOrganizationOf(view, s);
    j["grading_organization_id"] = org ? Json(*org) : Json(nullptr);
    if (queue) {
        const StoredSpace* course = view.spaces.find(s.courseSpaceId);
        j["context_name"] = course ? Json(course->name) : Json(nullptr);
        const StoredCbdeAssignment* a = s.assignmentId ? assignmentById(view.cbde, *s.assignmentId) : nullptr;
        j["assignment_name"] = a ? Json(a->name) : Json(nullptr);
        j["assignment_due_at"] = a && a->dueAt ? Json(utcTimestamp(*a->dueAt)) : Json(nullptr);
        j["assignment_default_category_id"] = a && a->defaultCategoryId ? Json(*a->defaultCategoryId) : Json(nullptr);
    }
    return j;
}

CbdeQueue gradingQueueOf(const CbdeView& view, const std::string& member, const std::optional<std::string>& status,
                         std::size_t limit) {
    CbdeQueue q;
    for (const StoredSpace& s : view.spaces.spaces)
        if (s.subspaceKind == "course" && gradesIn(view.spaces, s, member)) q.canGrade = true;
    if (!q.canGrade) return q;
    for (const auto& s : view.cbde.submissions) {
        const StoredSpace* course = courseOf(view.spaces, s.courseSpaceId);
        if (course == nullptr || !gradesIn(view.spaces, *course, member)) continue;
        const std::string live = liveStatus(s, view.now);
        const auto claim = liveClaim(s, view.now);
        // Waiting for a grader, or claimed by this one; a colleague's claim
        // is listed too (the row says who has it), but waits on them.
        const bool waiting = live == "self_submitted" || (live == "faculty_reviewing" && claim == member);
        if (waiting) ++q.pendingCount;
        if (status ? live != *status : !waiting && live != "faculty_reviewing") continue;
        if (q.items.size() < limit) q.items.push_back(&s);
    }
    return q;
}

std::optional<std::vector<const StoredCbdeSubmission*>> caseSubmissionsFor(const CbdeView& view,
                                                                            const std::string& member,
                                                                            const std::string& caseId) {
    const Json* post = view.posts.find(caseId);
    if (!isCasePost(post)) return std::nullopt;
    const bool owner = post->value("ownerId", "") == member;
    std::vector<const StoredCbdeSubmission*> out;
    for (const auto& s : view.cbde.submissions) {
        if (s.caseId != caseId) continue;
        if (owner || gradesSubmission(view.spaces, s, member)) out.push_back(&s);
    }
    return out;
}

std::optional<std::vector<const StoredCbdeSubmission*>> spaceSubmissionsFor(const CbdeView& view,
                                                                             const std::string& member,
                                                                             const std::string& spaceId,
                                                                             bool crossCourse,
                                                                             const std::optional<std::string>& status,
                                                                             std::size_t limit) {
    const StoredSpace* space = view.spaces.find(spaceId);
    if (space == nullptr) return std::nullopt;
    std::vector<std::string> courses;
    if (crossCourse) {
        // The school's own submissions, logged outside any of its courses.
        if (!isSchoolAdmin(view.spaces, *space, member)) return std::nullopt;
        courses.push_back(space->parentSpaceId.value_or(space->id));
    } else {
        if (space->subspaceKind != "course" || !gradesIn(view.spaces, *space, member)) return std::nullopt;
        courses.push_back(space->id);
    }
    std::vector<const StoredCbdeSubmission*> out;
    for (const auto& s : view.cbde.submissions) {
        if (std::find(courses.begin(), courses.end(), s.courseSpaceId) == courses.end()) continue;
        if (status && liveStatus(s, view.now) != *status) continue;
        if (out.size() < limit) out.push_back(&s);
    }
    return out;
}

CbdeCoursesApi::CbdeCoursesApi(AreaContext& context)
    : store_(context.store.part<CbdeStore>()),
      spaces_(context.store.part<SpaceStore>()),
      posts_(context.store.part<PostStore>()),
      clock_(context.clock) {
    // A grader reads the cases submitted to the courses they grade.
    // The store's parts outlive this object, which may be moved.
    const CbdeStore* store = &store_;
    const SpaceStore* spaces = &spaces_;
    posts_.reviewerOf = [store, spaces](const std::string& postId, const std::string& member) {
        for (const auto& s : store->submissions)
            if (s.caseId == postId && gradesSubmission(*spaces, s, member)) return true;
        return false;
    };
}

CbdeView CbdeCoursesApi::view() const { return CbdeView{store_, spaces_, posts_, clock_()}; }

std::string CbdeCoursesApi::nextId(const char* kind) {
    const std::int64_t n = store_.serial.get() + 1;
    store_.serial.set(n);
    return demoId(kind, "new-" + std::to_string(n));
}

void CbdeCoursesApi::seed(const SeedOptions&) {
    const std::int64_t now = clock_();
    const std::string umich = demoId("organization", "umich-dentistry");
    struct Category {
        const char* id;
        const char* name;
        const char* domain;
        int minimum;
    };
    const Category categories[] = {{"crown_prep", "Crown preparation", "2-23", 6},
                                   {"class_ii_composite", "Class II composite", "2-23", 8},
                                   {"endo_molar", "Molar endodontics", "2-24", 3},
                                   {"srp", "Scaling and root planing", "2-25", 5}};
    int order = 0;
    for (const Category& c : categories)
        store_.categories.push_back(Json{{"id", c.id},
                                         {"display_name", c.name},
                                         {"coda_domain", c.domain},
                                         {"sort_order", ++order},
                                         {"minimum_required", c.minimum}});
    struct Template {
        const char* name;
        const char* kind;
        const char* category;
        bool school;
        bool retired = false;
    };
    auto categoryName = [&](const std::string& id) {
        for (const Category& c : categories)
            if (id == c.id) return std::string(c.name);
        return id;
    };
    // A second default (endodontics) to customise, and a retired school
    // rubric in the history.
    for (const Template& t : {Template{"faculty-crown", "faculty", "crown_prep", true},
                              Template{"self-crown", "self", "crown_prep", true},
                              Template{"faculty-default", "faculty", "class_ii_composite", false},
                              Template{"self-default", "self", "class_ii_composite", false},
                              Template{"faculty-endo-default", "faculty", "endo_molar", false},
                              Template{"faculty-srp-retired", "faculty", "srp", true, true}}) {
        Json j{{"id", demoId("rubric", t.name)},
               {"kind", t.kind},
               {"name", categoryName(t.category) + (std::string(t.kind) == "faculty" ? " grading" : " self-assessment")},
               {"procedure_category_id", t.category},
               {"version", 1},
               {"schema_json", schemaOf(t.kind)},
               {"organization_id", t.school ? Json(umich) : Json(nullptr)},
               {"is_default", !t.school},
               {"created_at", utcTimestamp(now - 30 * 86400)},
               {"archived_at", t.retired ? Json(utcTimestamp(now - 7 * 86400)) : Json(nullptr)},
               {"epa_domain", "care_plan"}};
        store_.templates.push_back({std::move(j)});
    }
    // A group with two nested EPAs and a flat one.
    store_.frameworks.set(
        umich, Json{{"epas",
                     {{{"key", "epa_1"},
                       {"number", 1},
                       {"title", "Deliver patient care"},
                       {"nested",
                        {{{"key", "epa_1_1"}, {"number", "1.1"}, {"title", "Keep the field aseptic"},
                          {"coda_codes", {"2-23", "2-24"}}},
                         {{"key", "epa_1_2"}, {"number", "1.2"}, {"title", "Prepare the tooth"},
                          {"coda_codes", {"2-23"}}}}}},
                      {{"key", "care_plan"}, {"number", 2}, {"title", "Plan care"}}}}});

    const std::string fixedPros = demoSpaceId("umich-fixed-pros-3");
    const std::string operative = demoSpaceId("umich-operative-2");
    const std::string helen = demoMemberId("helen-brooks");
    auto assignment = [&](const char* name, const std::string& course, const char* title, std::optional<std::int64_t> due,
                          const char* category, std::optional<std::int64_t> archived) {
        StoredCbdeAssignment a;
        a.id = demoId("assignment", name);
        a.courseSpaceId = course;
        a.name = title;
        a.description = "Bench-top work, then one clinical case.";
        a.dueAt = due;
        if (category) a.defaultCategoryId = category;
        a.createdAt = now - 40 * 86400;
        a.archivedAt = archived;
        a.createdBy = helen;
        store_.assignments.push_back(std::move(a));
    };
    assignment("crown-lab", fixedPros, "Crown Lab 1", now + 14 * 86400, "crown_prep", std::nullopt);
    assignment("crown-lab-past", fixedPros, "Provisional crowns", now - 3 * 86400, "crown_prep", std::nullopt);
    assignment("old-wax-up", fixedPros, "Wax-up (last term)", now - 120 * 86400, nullptr, now - 90 * 86400);
    assignment("composite-lab", operative, "Class II Lab", now + 7 * 86400, "class_ii_composite", std::nullopt);

    // Students' cases, each submitted to a course, in every status. They
    // stay out of the feeds: only their owner and the course read them here.
    struct Case {
        const char* name;
        const char* title;
        const char* student;
        const char* course;
        const char* assignmentName;
        const char* status;
        const char* category;
        int daysAgo = 0;  // 0: one day apart, in list order
        const char* claimant = "helen-brooks";  // of a submission in review
    };
    const Case cases[] = {
        {"student-crown-sam", "Crown prep on #30",
         "sam-okafor", "umich-fixed-pros-3", "crown-lab", "self_submitted", "crown_prep"},
        {"student-crown-aisha", "All-ceramic crown prep on #8",
         "aisha-bello", "umich-fixed-pros-3", "crown-lab", "faculty_reviewing", "crown_prep"},
        {"student-crown-ben", "PFM crown prep on #19",
         "ben-carter", "umich-fixed-pros-3", "crown-lab-past", "signed_off", "crown_prep"},
        {"student-composite-sam", "Class II composite on #14 MO",
         "sam-okafor", "umich-operative-2", "composite-lab", "needs_work", "class_ii_composite"},
        // Chloe has not handed anything in for over two weeks (the school
        // dashboards flag her as inactive).
        {"student-composite-chloe", "Class II composite on #3 DO",
         "chloe-dumont", "umich-operative-2", "composite-lab", "draft", "class_ii_composite", 24},
        // Sam's earlier composite, signed off, and a molar root canal he has not submitted yet.
        {"student-composite-sam-first", "Class II composite on #12 MO",
         "sam-okafor", "umich-operative-2", "composite-lab", "signed_off", "class_ii_composite", 30},
        {"student-endo-sam", "Molar root canal on #18",
         "sam-okafor", "umich-fixed-pros-3", nullptr, nullptr, nullptr, 2},
        // Helen's queue also holds Ben's provisional crown, handed in after its
        // assignment was due, and Chloe's composite, which Dana is grading.
        {"student-crown-ben-provisional", "Provisional crown on #19",
         "ben-carter", "umich-fixed-pros-3", "crown-lab-past", "self_submitted", "crown_prep", 1},
        {"student-composite-chloe-claimed", "Class II composite on #20 DO",
         "chloe-dumont", "umich-operative-2", "composite-lab", "faculty_reviewing", "class_ii_composite", 16,
         "dana-reyes"},
        // Logged outside any course (a clinic rotation): the school's own
        // inbox, for its administrators to sign off.
        {"student-extramural-aisha", "Crown prep on #3, clinic rotation",
         "aisha-bello", "umich-dentistry", nullptr, "self_submitted", "crown_prep", 4},
        {"student-extramural-ben", "Crown seat on #14, clinic rotation",
         "ben-carter", "umich-dentistry", nullptr, "signed_off", "crown_prep", 12},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string caseId = demoCaseId(c.name);
        const std::string student = demoMemberId(c.student);
        const std::int64_t created = now - (c.daysAgo ? c.daysAgo : 10 - n) * 86400;
        if (posts_.find(caseId) == nullptr) {
            Json post{{"id", caseId},
                      {"ownerId", student},
                      {"spaceId", demoSpaceId(c.course)},
                      {"createdAt", utcTimestamp(created)},
                      {"published", false},
                      {"postableType", "case"},
                      {"title", c.title},
                      {"description", "De-identified photos and notes."}};
            posts_.posts.push_back(std::move(post));
        }
        if (c.status == nullptr) {
            ++n;
            continue;
        }
        store_.caseTags.set(caseId, {c.category});
        StoredCbdeSubmission s;
        s.id = demoId("submission", c.name);
        s.caseId = caseId;
        s.courseSpaceId = demoSpaceId(c.course);
        if (c.assignmentName) s.assignmentId = demoId("assignment", c.assignmentName);
        s.studentId = student;
        s.status = c.status;
        s.createdAt = created;
        s.updatedAt = created + 3600;
        const std::string selfTemplate = std::string(c.category) == "crown_prep" ? demoId("rubric", "self-crown")
                                                                                 : demoId("rubric", "self-default");
        const std::string facultyTemplate = std::string(c.category) == "crown_prep"
                                                ? demoId("rubric", "faculty-crown")
                                                : demoId("rubric", "faculty-default");
        if (s.status != "draft")
            store_.assessments.push_back({demoId("assessment", std::string(c.name) + "-self"), s.id, caseId, "self",
                                          student, created + 1800,
                                          Json{{"preparation", 4}, {"asepsis", "Maintained"}, {"difficulties", "Margins on the distal."}},
                                          selfTemplate, false});
        if (s.status == "faculty_reviewing") {
            s.claimedBy = demoMemberId(c.claimant);
            s.claimedAt = now - 3600;
        }
        if (s.status == "signed_off" || s.status == "needs_work") {
            const bool signedOff = s.status == "signed_off";
            store_.assessments.push_back(
                {demoId("assessment", std::string(c.name) + "-faculty"), s.id, caseId, "faculty", helen, created + 7200,
                 Json{{"competency_signoff", signedOff ? "signed_off" : "needs_work"},
                      {"preparation", signedOff ? 4 : 2},
                      {"asepsis", "Maintained"},
                      {"infection_control", true},
                      {"comments", signedOff ? "Clean margins." : "Open contact; redo the matrix."}},
                 facultyTemplate, false});
            if (signedOff) {
                s.signedOffAt = created + 7200;
                s.signedOffBy = helen;
            }
            s.updatedAt = created + 7200;
        }
        store_.submissions.push_back(std::move(s));
        ++n;
    }
}

void CbdeCoursesApi::addRoleResolvers(AccessGate& gate) {
    // A course: its faculty (owners and admins), its students (members) and
    // the administrators of its school.
    gate.addRoleResolver("course", [this](std::string_view id, std::string_view member) {
        const StoredSpace* course = courseOf(spaces_, std::string(id));
        if (course == nullptr) return std::optional<std::vector<std::string>>();
        std::vector<std::string> roles;
        const std::string m(member);
        if (isFaculty(*course, m)) roles.push_back("faculty");
        if (isStudent(*course, m)) roles.push_back("student");
        if (isSchoolAdmin(spaces_, *course, m)) roles.push_back("school administrator");
        return std::optional(roles);
    });
    gate.addRoleResolver("case", [this](std::string_view id, std::string_view member) {
        const Json* post = posts_.find(std::string(id));
        if (!isCasePost(post)) return std::optional<std::vector<std::string>>();
        std::vector<std::string> roles;
        if (post->value("ownerId", "") == member) roles.push_back("owner");
        return std::optional(roles);
    });
    // A student's record (progress and feedback): the student, the faculty
    // of any of the student's courses and the administrators of their schools.
    gate.addRoleResolver("student record", [this](std::string_view id, std::string_view member) {
        std::vector<std::string> roles;
        const std::string student(id);
        const std::string m(member);
        if (student == m) roles.push_back("student");
        for (const StoredSpace& s : spaces_.spaces) {
            if (s.subspaceKind != "course" || !isStudent(s, student)) continue;
            if (isFaculty(s, m)) roles.push_back("faculty");
            if (isSchoolAdmin(spaces_, s, m)) roles.push_back("school administrator");
        }
        return std::optional(roles);
    });
    // A rubric template: editable by the administrators of a school its
    // organization owns.
    gate.addRoleResolver("rubric template", [this](std::string_view id, std::string_view member) {
        const StoredCbdeTemplate* t = templateById(store_, std::string(id));
        if (t == nullptr) return std::optional<std::vector<std::string>>();
        std::vector<std::string> roles;
        const Json& org = t->json["organization_id"];
        if (org.is_string() && administersSchoolOf(spaces_, org.get<std::string>(), std::string(member)))
            roles.push_back("school administrator");
        return std::optional(roles);
    });
}

void CbdeCoursesApi::addRoutes(Router& router) {
    const Access faculty = Access::roleIn("course", "spaceId", {"faculty", "school administrator"});
    router.add("GET", "/users/me/grading_queue", Access::member(), [this](ApiRequest& r) { return queue(r); });
    router.add("GET", "/cases/:caseId/submissions", Access::member(), [this](ApiRequest& r) { return listCaseSubmissions(r); });
    router.add("POST", "/cases/:caseId/submissions", Access::roleIn("case", "caseId", {"owner"}),
               [this](ApiRequest& r) { return createSubmission(r); });
    router.add("PATCH", "/cases/:caseId/submissions/:submissionId", Access::member(),
               [this](ApiRequest& r) { return patchSubmission(r); });
    router.add("POST", "/cases/:caseId/submissions/:submissionId/approve", Access::member(),
               [this](ApiRequest& r) { return approve(r); });
    router.add("GET", "/cases/:caseId/assessments", Access::member(), [this](ApiRequest& r) { return listAssessments(r); });
    router.add("POST", "/cases/:caseId/assessments", Access::member(), [this](ApiRequest& r) { return createAssessment(r); });
    router.add("POST", "/cases/:caseId/procedure_tags", Access::roleIn("case", "caseId", {"owner"}),
               [this](ApiRequest& r) { return addTag(r); });
    router.add("GET", "/spaces/:spaceId/submissions", Access::member(),
               [this](ApiRequest& r) { return listSpaceSubmissions(r); });
    router.add("GET", "/spaces/:spaceId/assignments",
               Access::roleIn("course", "spaceId", {"faculty", "student", "school administrator"}),
               [this](ApiRequest& r) { return listAssignments(r); });
    router.add("POST", "/spaces/:spaceId/assignments", faculty, [this](ApiRequest& r) { return createAssignment(r); });
    router.add("PATCH", "/spaces/:spaceId/assignments/:assignmentId", faculty,
               [this](ApiRequest& r) { return patchAssignment(r); });
    router.add("GET", "/procedure_categories", Access::member(), [this](ApiRequest&) {
        Json data = Json::array();
        for (const Json& c : store_.categories) data.push_back(c);
        return jsonReply(Json{{"data", std::move(data)}});
    });
    const Access record = Access::roleIn("student record", "userId", {"student", "faculty", "school administrator"});
    router.add("GET", "/users/:userId/competency_progress", record, [this](ApiRequest& r) { return progress(r); });
    router.add("GET", "/users/:userId/cbde_feedback", record, [this](ApiRequest& r) { return feedback(r); });
    router.add("GET", "/case_review_templates", Access::member(), [this](ApiRequest& r) { return listTemplates(r); });
    router.add("GET", "/case_review_templates/resolve", Access::member(),
               [this](ApiRequest& r) { return resolveTemplate(r); });
    router.add("GET", "/case_review_templates/access", Access::member(), [this](ApiRequest& r) { return templateAccess(r); });
    router.add("GET", "/case_review_templates/epa_framework", Access::member(),
               [this](ApiRequest& r) { return framework(r); });
    const Access editor = Access::roleIn("rubric template", "templateId", {"school administrator"});
    router.add("POST", "/case_review_templates/:templateId/version", editor,
               [this](ApiRequest& r) { return publishVersion(r); });
    // A clone's rights are the body's organization's, checked by the route.
    router.add("POST", "/case_review_templates/:templateId/clone", Access::member(),
               [this](ApiRequest& r) { return cloneTemplate(r); });
    router.add("POST", "/case_review_templates/:templateId/archive", editor,
               [this](ApiRequest& r) { return archiveTemplate(r); });
}

void CbdeCoursesApi::addGrpc(GrpcServices& services) {
    services.addService(cbde_methods::kCbdeService, {
                                                        {"GetGradingQueue", Access::member()},
                                                        {"ListCaseSubmissions", Access::member()},
                                                        {"ListSpaceSubmissions", Access::member()},
                                                    });
}

ApiReply CbdeCoursesApi::queue(const ApiRequest& request) const {
    const auto status = request.queryValue("status");
    std::size_t limit = 50;
    if (auto l = request.queryValue("limit")) {
        try {
            limit = static_cast<std::size_t>(std::clamp(std::stoi(*l), 1, 500));
        } catch (const std::exception&) {
            return invalidField("limit", "limit must be a whole number.");
        }
    }
    const CbdeView v = view();
    const CbdeQueue q = gradingQueueOf(v, request.memberId, status, limit);
    Json data = Json::array();
    if (request.queryValue("summary_only") != "true")
        for (const auto* s : q.items) data.push_back(cbdeSubmissionJson(v, *s, true));
    return jsonReply(Json{{"summary", {{"can_grade", q.canGrade}, {"pending_count", q.pendingCount}}},
                          {"data", std::move(data)}});
}

ApiReply CbdeCoursesApi::listCaseSubmissions(const ApiRequest& request) const {
    const CbdeView v = view();
    auto list = caseSubmissionsFor(v, request.memberId, request.param("caseId"));
    if (!list) return notFound("No such case.");
    Json data = Json::array();
    for (const auto* s : *list) data.push_back(cbdeSubmissionJson(v, *s, false));
    return jsonReply(Json{{"data", std::move(data)}});
}

ApiReply CbdeCoursesApi::createSubmission(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string courseId = fields.requiredText("course_space_id");
    const auto assignmentId = fields.text("assignment_id");
    if (!fields.ok()) return fields.refusal();
    const StoredSpace* course = courseOf(spaces_, courseId);
    if (course == nullptr) return cbdeRefusal(404, "There is no such course.", "course_not_found");
    if (!isStudent(*course, request.memberId))
        return cbdeRefusal(403, "Only students enrolled in this course can submit to it.", "not_enrolled");
    const std::string caseId = request.param("caseId");
    for (const auto& s : store_.submissions)
        if (s.caseId == caseId && s.courseSpaceId == courseId)
            return cbdeRefusal(409, "This case is already submitted to this course.", "duplicate_submission",
                               Json{{"submission_id", s.id}});
    if (assignmentId) {
        const StoredCbdeAssignment* a = assignmentById(store_, *assignmentId);
        if (a == nullptr || a->courseSpaceId != courseId)
            return cbdeRefusal(404, "There is no such assignment in this course.", "assignment_not_found");
        if (a->archivedAt) return cbdeRefusal(409, "This assignment is archived.", "assignment_archived");
    }
    const std::int64_t now = clock_();
    StoredCbdeSubmission s;
    s.id = nextId("submission");
    s.caseId = caseId;
    s.courseSpaceId = courseId;
    s.assignmentId = assignmentId;
    s.studentId = request.memberId;
    s.createdAt = now;
    s.updatedAt = now;
    store_.submissions.push_back(s);
    return jsonReply(Json{{"data", cbdeSubmissionJson(view(), store_.submissions.back(), false)}}, 201);
}

ApiReply CbdeCoursesApi::patchSubmission(const ApiRequest& request) {
    auto place = submissionPlace(store_, request.param("caseId"), request.param("submissionId"));
    if (!place) return notFound("No such submission.");
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string next = fields.requiredText("status");
    if (!fields.ok()) return fields.refusal();
    const std::int64_t now = clock_();
    const StoredCbdeSubmission& current = store_.submissions[*place];
    const bool grader = gradesSubmission(spaces_, current, request.memberId);
    const bool owner = current.studentId == request.memberId;
    if (!grader && !owner) return cbdeRefusal(403, "You may not change this submission.", "forbidden");
    const std::string status = liveStatus(current, now);
    const auto claim = liveClaim(current, now);
    auto refuseMove = [&] {
        return cbdeRefusal(409, "A submission that is " + status + " cannot become " + next + ".", "invalid_transition",
                           Json{{"status", status}});
    };
    StoredCbdeSubmission changed = current;
    if (next == "faculty_reviewing") {
        if (!grader) return cbdeRefusal(403, "Only the course's faculty can claim a submission.", "forbidden");
        if (claim && *claim != request.memberId)
            return cbdeRefusal(409, "Another faculty member is grading this submission.", "already_claimed",
                               Json{{"claimed_by", *claim}});
        if (status != "self_submitted" && status != "faculty_reviewing") return refuseMove();
        changed.status = next;
        changed.claimedBy = request.memberId;
        changed.claimedAt = now;
    } else if (next == "self_submitted" && grader && status == "faculty_reviewing") {
        // The claimant lets go.
        if (claim != request.memberId)
            return cbdeRefusal(409, "Another faculty member is grading this submission.", "already_claimed",
                               Json{{"claimed_by", claim.value_or("")}});
        changed.status = next;
        changed.claimedBy.reset();
        changed.claimedAt.reset();
    } else if (next == "self_submitted" || next == "draft") {
        if (!owner) return cbdeRefusal(403, "Only the student can change this submission.", "forbidden");
        if (status != "draft" && status != "needs_work") return refuseMove();
        changed.status = next;
    } else if (next == "signed_off" || next == "needs_work") {
        if (!grader) return cbdeRefusal(403, "Only the course's faculty can grade a submission.", "forbidden");
        if (claim && *claim != request.memberId)
            return cbdeRefusal(409, "Another faculty member is grading this submission.", "already_claimed",
                               Json{{"claimed_by", *claim}});
        if (status != "faculty_reviewing" && status != "self_submitted") return refuseMove();
        changed.status = next;
        changed.claimedBy.reset();
        changed.claimedAt.reset();
        if (next == "signed_off") {
            changed.signedOffAt = now;
            changed.signedOffBy = request.memberId;
        }
    } else {
        return invalidField("status", "status must be a submission status.");
    }
    changed.updatedAt = now;
    store_.submissions.edit(*place) = changed;
    return jsonReply(Json{{"data", cbdeSubmissionJson(view(), store_.submissions[*place], false)}});
}

ApiReply CbdeCoursesApi::approve(const ApiRequest& request) {
    auto place = submissionPlace(store_, request.param("caseId"), request.param("submissionId"));
    if (!place) return notFound("No such submission.");
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string templateId = fields.requiredText("template_id");
    const auto comments = fields.text("comments", 4000);
    if (!fields.ok()) return fields.refusal();
    const std::int64_t now = clock_();
    const StoredCbdeSubmission current = store_.submissions[*place];
    if (!gradesSubmission(spaces_, current, request.memberId))
        return cbdeRefusal(403, "Only the course's faculty can approve a submission.", "forbidden");
    const auto claim = liveClaim(current, now);
    if (claim && *claim != request.memberId)
        return cbdeRefusal(409, "Another faculty member is grading this submission.", "already_claimed",
                           Json{{"claimed_by", *claim}});
    const std::string status = liveStatus(current, now);
    if (status != "self_submitted" && status != "faculty_reviewing")
        return cbdeRefusal(409, "Only a submitted self-assessment can be approved.", "invalid_transition",
                           Json{{"status", status}});
    if (templateById(store_, templateId) == nullptr)
        return cbdeRefusal(404, "There is no such rubric.", "template_not_found");
    Json answers = Json::object();
    for (const auto& a : store_.assessments)
        if (a.submissionId == current.id && a.kind == "self" && !a.superseded) answers = a.response;
    answers["competency_signoff"] = "signed_off";
    if (comments && !blankText(*comments)) answers["comments"] = trimmedText(*comments);
    StoredCbdeAssessment made{nextId("assessment"), current.id,  current.caseId, "faculty", request.memberId,
                              now,                  answers,     templateId,     false};
    store_.assessments.push_back(made);
    StoredCbdeSubmission& s = store_.submissions.edit(*place);
    s.status = "signed_off";
    s.signedOffAt = now;
    s.signedOffBy = request.memberId;
    s.claimedBy.reset();
    s.claimedAt.reset();
    s.updatedAt = now;
    return jsonReply(Json{{"data", assessmentJson(store_, made)}});
}

ApiReply CbdeCoursesApi::listAssessments(const ApiRequest& request) const {
    const CbdeView v = view();
    const std::string caseId = request.param("caseId");
    auto visible = caseSubmissionsFor(v, request.memberId, caseId);
    if (!visible) return notFound("No such case.");
    const bool superseded = request.queryValue("include_superseded") == "true";
    Json data = Json::array();
    for (const auto& a : store_.assessments) {
        if (a.caseId != caseId || (a.superseded && !superseded)) continue;
        const bool seen = std::any_of(visible->begin(), visible->end(),
                                      [&](const StoredCbdeSubmission* s) { return s->id == a.submissionId; });
        if (seen) data.push_back(assessmentJson(store_, a));
    }
    return jsonReply(Json{{"data", std::move(data)}});
}

ApiReply CbdeCoursesApi::createAssessment(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string submissionId = fields.requiredText("submission_id");
    const std::string templateId = fields.requiredText("template_id");
    if (!fields.ok()) return fields.refusal();
    auto answers = body->find("response_json");
    if (answers == body->end() || !answers->is_object())
        return invalidField("response_json", "response_json must be an object.");
    auto place = submissionPlace(store_, request.param("caseId"), submissionId);
    if (!place) return notFound("No such submission.");
    const StoredCbdeTemplate* t = templateById(store_, templateId);
    if (t == nullptr) return cbdeRefusal(404, "There is no such rubric.", "template_not_found");
    const std::int64_t now = clock_();
    const StoredCbdeSubmission current = store_.submissions[*place];
    const StoredSpace* course = courseOf(spaces_, current.courseSpaceId);
    const std::string status = liveStatus(current, now);
    std::string kind;
    std::string next;
    if (current.studentId == request.memberId) {
        if (course == nullptr || !isStudent(*course, request.memberId))
            return cbdeRefusal(403, "Only students enrolled in this course can assess for it.", "not_enrolled");
        // A self-assessment is only added: the student moves the submission
        // on with a PATCH, and may add one at any stage.
        kind = "self";
        next = status;
    } else if (gradesSubmission(spaces_, current, request.memberId)) {
        const auto claim = liveClaim(current, now);
        if (claim && *claim != request.memberId)
            return cbdeRefusal(409, "Another faculty member is grading this submission.", "already_claimed",
                               Json{{"claimed_by", *claim}});
        if (status != "faculty_reviewing" && status != "self_submitted")
            return cbdeRefusal(409, "This submission is not waiting for a grade.", "invalid_transition",
                               Json{{"status", status}});
        auto signoff = answers->find("competency_signoff");
        if (signoff == answers->end() || !signoff->is_string())
            return cbdeRefusal(400, "A faculty assessment needs a sign-off.", "invalid_request",
                               Json{{"field", "competency_signoff"}});
        kind = "faculty";
        next = signoff->get<std::string>() == "needs_work" ? "needs_work" : "signed_off";
    } else {
        return cbdeRefusal(403, "You may not assess this case.", "forbidden");
    }
    for (std::size_t i = 0; i < store_.assessments.size(); ++i)
        if (store_.assessments[i].submissionId == current.id && store_.assessments[i].kind == kind)
            store_.assessments.edit(i).superseded = true;
    StoredCbdeAssessment made{nextId("assessment"), current.id, current.caseId, kind, request.memberId,
                              now,                  *answers,   templateId,     false};
    store_.assessments.push_back(made);
    if (kind == "self") return jsonReply(Json{{"data", assessmentJson(store_, made)}}, 201);
    StoredCbdeSubmission& s = store_.submissions.edit(*place);
    s.status = next;
    s.updatedAt = now;
    if (kind == "faculty") {
        s.claimedBy.reset();
        s.claimedAt.reset();
        if (next == "signed_off") {
            s.signedOffAt = now;
            s.signedOffBy = request.memberId;
        }
    }
    return jsonReply(Json{{"data", assessmentJson(store_, made)}}, 201);
}

ApiReply CbdeCoursesApi::addTag(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string category = fields.requiredText("procedure_category_id");
    if (!fields.ok()) return fields.refusal();
    const bool known = std::any_of(store_.categories.begin(), store_.categories.end(),
                                   [&](const Json& c) { return c.value("id", "") == category; });
    if (!known) return cbdeRefusal(404, "There is no such procedure category.", "category_not_found");
    std::vector<std::string>& tags = store_.caseTags.edit(request.param("caseId"));
    if (std::find(tags.begin(), tags.end(), category) == tags.end()) tags.push_back(category);
    return jsonReply(Json{{"data", {{"case_id", request.param("caseId")}, {"procedure_category_ids", tags}}}});
}

ApiReply CbdeCoursesApi::listSpaceSubmissions(const ApiRequest& request) const {
    const CbdeView v = view();
    const std::string spaceId = request.param("spaceId");
    if (spaces_.find(spaceId) == nullptr) return notFound("No such space.");
    auto list = spaceSubmissionsFor(v, request.memberId, spaceId, request.queryValue("cross_course") == "true",
                                    request.queryValue("status"), 50);
    if (!list) return cbdeRefusal(403, "Only the course's faculty can see its submissions.", "forbidden");
    Json data = Json::array();
    for (const auto* s : *list) data.push_back(cbdeSubmissionJson(v, *s, false));
    return jsonReply(Json{{"data", std::move(data)}});
}

ApiReply CbdeCoursesApi::listAssignments(const ApiRequest& request) const {
    const bool archived = request.queryValue("include_archived") == "true";
    Json data = Json::array();
    for (const auto& a : store_.assignments)
        if (a.courseSpaceId == request.param("spaceId") && (archived || !a.archivedAt)) data.push_back(assignmentJson(a));
    return jsonReply(Json{{"data", std::move(data)}});
}

ApiReply CbdeCoursesApi::createAssignment(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string name = fields.requiredText("name", FieldKind::name);
    const auto description = fields.text("description", kMaxAssignmentDescription);
    const auto due = fields.text("due_at");
    const auto category = fields.text("default_category_id");
    if (!fields.ok()) return fields.refusal();
    if (blankText(name)) return invalidField("name", "The name must not be blank.");
    StoredCbdeAssignment a;
    if (due) {
        a.dueAt = readWireTime(Json(*due));
        if (!a.dueAt) return invalidField("due_at", "due_at must be an ISO-8601 time.");
    }
    a.id = nextId("assignment");
    a.courseSpaceId = request.param("spaceId");
    a.name = trimmedText(name);
    if (description && !blankText(*description)) a.description = trimmedText(*description);
    if (category && !category->empty()) a.defaultCategoryId = *category;
    a.createdAt = clock_();
    a.createdBy = request.memberId;
    store_.assignments.push_back(a);
    return jsonReply(Json{{"data", assignmentJson(a)}}, 201);
}

ApiReply CbdeCoursesApi::patchAssignment(const ApiRequest& request) {
    std::optional<std::size_t> place;
    for (std::size_t i = 0; i < store_.assignments.size(); ++i)
        if (store_.assignments[i].id == request.param("assignmentId") &&
            store_.assignments[i].courseSpaceId == request.param("spaceId"))
            place = i;
    if (!place) return notFound("No such assignment.");
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    StoredCbdeAssignment a = store_.assignments[*place];
    auto member = [&](const char* key) -> const Json* {
        auto it = body->find(key);
        return it == body->end() ? nullptr : &*it;
    };
    if (const Json* v = member("name")) {
        if (!v->is_string() || blankText(v->get<std::string>())) return invalidField("name", "The name must not be blank.");
        if (auto why = textKindFault(v->get_ref<const std::string&>(), FieldKind::name))
            return invalidField("name", "\"name\" " + *why);
        a.name = trimmedText(v->get<std::string>());
    }
    auto optionalText = [&](const char* key, std::optional<std::string>& into) -> std::optional<ApiReply> {
        const Json* v = member(key);
        if (v == nullptr) return std::nullopt;
        if (v->is_null()) {
            into.reset();
            return std::nullopt;
        }
        if (!v->is_string()) return invalidField(key, std::string(key) + " must be text or null.");
        const std::size_t limit = std::string_view(key) == "description" ? kMaxAssignmentDescription : kMaxIdLength;
        if (v->get_ref<const std::string&>().size() > limit)
            return invalidField(key, "\"" + std::string(key) + "\" is longer than " + std::to_string(limit) + " characters.");
        into = v->get<std::string>();
        return std::nullopt;
    };
    auto optionalTime = [&](const char* key, std::optional<std::int64_t>& into) -> std::optional<ApiReply> {
        const Json* v = member(key);
        if (v == nullptr) return std::nullopt;
        if (v->is_null()) {
            into.reset();
            return std::nullopt;
        }
        auto t = readWireTime(*v);
        if (!t) return invalidField(key, std::string(key) + " must be an ISO-8601 time or null.");
        into = t;
        return std::nullopt;
    };
    if (auto fault = optionalText("description", a.description)) return *fault;
    if (auto fault = optionalText("default_category_id", a.defaultCategoryId)) return *fault;
    if (auto fault = optionalTime("due_at", a.dueAt)) return *fault;
    if (auto fault = optionalTime("archived_at", a.archivedAt)) return *fault;
    store_.assignments.edit(*place) = a;
    return jsonReply(Json{{"data", assignmentJson(a)}});
}

ApiReply CbdeCoursesApi::progress(const ApiRequest& request) const {
    const std::string student = request.param("userId");
    const CbdeView v = view();
    Json rows = Json::array();
    int total = 0;
    for (const Json& c : store_.categories) {
        const std::string id = c.value("id", "");
        int signedOff = 0, submitted = 0, needsWork = 0;
        for (const auto& s : store_.submissions) {
            if (s.studentId != student) continue;
            auto tags = store_.caseTags.find(s.caseId);
            if (tags == store_.caseTags.end() || std::find(tags->second.begin(), tags->second.end(), id) == tags->second.end())
                continue;
            const std::string status = liveStatus(s, v.now);
            if (status == "signed_off") ++signedOff;
            else if (status == "needs_work") ++needsWork;
            else if (status != "draft") ++submitted;
        }
        total += signedOff;
        const int minimum = c.value("minimum_required", 0);
        rows.push_back({{"category_id", id},
                        {"display_name", c.value("display_name", "")},
                        {"signed_off_count", signedOff},
                        {"submitted_count", submitted},
                        {"needs_work_count", needsWork},
                        {"minimum_required", minimum},
                        {"delta_to_minimum", std::max(0, minimum - signedOff)}});
    }
    return jsonReply(Json{{"data",
                           {{"student_id", student},
                            {"computed_at", utcTimestamp(v.now)},
                            {"by_category", std::move(rows)},
                            {"total_signed_off", total}}}});
}

ApiReply CbdeCoursesApi::feedback(const ApiRequest& request) const {
    const std::string student = request.param("userId");
    std::vector<const StoredCbdeAssessment*> mine;
    for (const auto& a : store_.assessments) {
        if (a.kind != "faculty" || a.superseded) continue;
        for (const auto& s : store_.submissions)
            if (s.id == a.submissionId && s.studentId == student) mine.push_back(&a);
    }
    std::sort(mine.begin(), mine.end(), [](auto* x, auto* y) { return x->createdAt > y->createdAt; });
    Json data = Json::array();
    for (const auto* a : mine) {
        if (data.size() >= 20) break;
        const Json* post = posts_.find(a->caseId);
        std::string course;
        for (const auto& s : store_.submissions)
            if (s.id == a->submissionId) course = s.courseSpaceId;
        auto tags = store_.caseTags.find(a->caseId);
        Json procedure = nullptr;
        if (tags != store_.caseTags.end() && !tags->second.empty())
            for (const Json& c : store_.categories)
                if (c.value("id", "") == tags->second.front()) procedure = c.value("display_name", "");
        data.push_back({{"assessment_id", a->id},
                        {"submission_id", a->submissionId},
                        {"case_id", a->caseId},
                        {"case_title", post ? post->value("title", "") : ""},
                        {"decision", a->response.value("competency_signoff", "signed_off")},
                        {"responder_id", a->responderId},
                        {"created_at", utcTimestamp(a->createdAt)},
                        {"procedure", procedure},
                        {"course_space_id", course}});
    }
    return jsonReply(Json{{"data", std::move(data)}});
}

ApiReply CbdeCoursesApi::listTemplates(const ApiRequest& request) const {
    const auto org = request.queryValue("organization_id");
    const auto category = request.queryValue("procedure_category_id");
    const auto kind = request.queryValue("kind");
    const bool archived = request.queryValue("include_archived") == "true";
    std::size_t limit = 100;
    if (auto l = request.queryValue("limit")) {
        try {
            limit = static_cast<std::size_t>(std::clamp(std::stoi(*l), 1, 500));
        } catch (const std::exception&) {
            return invalidField("limit", "limit must be a whole number.");
        }
    }
    Json data = Json::array();
    for (const auto& t : store_.templates) {
        if (!sameOrg(t.json, org)) continue;
        if (category && t.json.value("procedure_category_id", "") != *category) continue;
        if (kind && t.json.value("kind", "") != *kind) continue;
        if (!archived && !t.json["archived_at"].is_null()) continue;
        if (data.size() < limit) data.push_back(t.json);
    }
    return jsonReply(Json{{"data", std::move(data)}});
}

ApiReply CbdeCoursesApi::resolveTemplate(const ApiRequest& request) const {
    const auto category = request.queryValue("procedure_category_id").value_or("");
    const auto kind = request.queryValue("kind").value_or("");
    const StoredSpace* space = spaces_.find(request.queryValue("space_id").value_or(""));
    const std::optional<std::string> org = space ? space->ownerOrganizationId : std::nullopt;
    const StoredCbdeTemplate* found = nullptr;
    for (const auto& t : store_.templates) {
        if (t.json.value("procedure_category_id", "") != category || t.json.value("kind", "") != kind) continue;
        if (!t.json["archived_at"].is_null()) continue;
        if (org && sameOrg(t.json, org)) {
            found = &t;
            break;
        }
        if (!found && t.json["organization_id"].is_null()) found = &t;
    }
    return jsonReply(Json{{"data", found ? found->json : Json(nullptr)}});
}

ApiReply CbdeCoursesApi::templateAccess(const ApiRequest& request) const {
    const StoredSpace* space = spaces_.find(request.queryValue("space_id").value_or(""));
    if (space == nullptr) return notFound("No such space.");
    const StoredSpace* school = space->parentSpaceId ? spaces_.find(*space->parentSpaceId) : space;
    const bool canEdit = school != nullptr && isSchoolAdmin(spaces_, *school, request.memberId);
    return jsonReply(Json{{"data",
                           {{"can_edit", canEdit},
                            {"organization_id", school && school->ownerOrganizationId ? Json(*school->ownerOrganizationId)
                                                                                      : Json(nullptr)}}}});
}

ApiReply CbdeCoursesApi::framework(const ApiRequest& request) const {
    const auto org = request.queryValue("organization_id");
    if (org) {
        auto it = store_.frameworks.find(*org);
        if (it != store_.frameworks.end()) return jsonReply(Json{{"data", it->second}});
    }
    return jsonReply(Json{{"data", {{"epas", Json::array()}}}});
}

ApiReply CbdeCoursesApi::publishVersion(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto schema = body->find("schema_json");
    if (schema == body->end() || !schema->is_object()) return invalidField("schema_json", "schema_json must be an object.");
    if (auto refusal = rubricSchemaRefusal(*body)) return *refusal;
    for (const char* key : {"name", "procedure_category_id"})
        if (body->contains(key) && !(*body)[key].is_string())
            return invalidField(key, std::string(key) + " must be a text.");
    if (body->contains("epa_domain") && !(*body)["epa_domain"].is_null() && !(*body)["epa_domain"].is_string())
        return invalidField("epa_domain", "epa_domain must be a text or null.");
    const std::string id = request.param("templateId");
    for (std::size_t i = 0; i < store_.templates.size(); ++i) {
        if (store_.templates[i].id() != id) continue;
        const Json edited = store_.templates[i].json;
        bool superseded = !edited["archived_at"].is_null();
        for (const auto& t : store_.templates)
            if (t.json.value("parent_template_id", Json(nullptr)) == Json(id) && t.json.value("version", 1) > edited.value("version", 1))
                superseded = true;
        if (superseded)
            return cbdeRefusal(409, "A newer version of this rubric was published since it was opened. Open it again to edit.",
                               "rubric_version_stale");
        Json next = edited;
        if (body->contains("name")) next["name"] = (*body)["name"];
        if (body->contains("procedure_category_id")) next["procedure_category_id"] = (*body)["procedure_category_id"];
        const Json& org = edited["organization_id"];
        if (org.is_string() && rubricSlotTaken(store_, org.get<std::string>(), next.value("kind", ""),
                                               next.value("procedure_category_id", ""), id))
            return rubricSlotRefusal();
        // A new record: assessments graded with the edited version keep it.
        next["id"] = nextId("rubric");
        next["version"] = edited.value("version", 1) + 1;
        next["parent_template_id"] = id;
        next["schema_json"] = *schema;
        next["epa_domain"] = body->contains("epa_domain") ? (*body)["epa_domain"] : Json(nullptr);
        next["is_default"] = false;
        next["created_at"] = utcTimestamp(clock_());
        next["archived_at"] = nullptr;
        store_.templates.edit(i).json["archived_at"] = utcTimestamp(clock_());
        store_.templates.push_back({next});
        return jsonReply(Json{{"data", next}}, 201);
    }
    return notFound("No such rubric.");
}

ApiReply CbdeCoursesApi::cloneTemplate(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string org = fields.requiredText("organization_id");
    const std::string name = fields.requiredText("name", FieldKind::name);
    const std::string category = fields.requiredText("procedure_category_id");
    if (!fields.ok()) return fields.refusal();
    const StoredCbdeTemplate* source = templateById(store_, request.param("templateId"));
    if (source == nullptr) return notFound("No such rubric.");
    // The rights come from the organization the copy goes to: a default
    // rubric has none of its own.
    if (!administersSchoolOf(spaces_, org, request.memberId))
        return forbidden("Only an administrator of that school may customise its rubrics.");
    if (rubricSlotTaken(store_, org, source->json.value("kind", ""), category, "")) return rubricSlotRefusal();
    Json copy = source->json;
    copy["id"] = nextId("rubric");
    copy["organization_id"] = org;
    copy["name"] = name;
    copy["procedure_category_id"] = category;
    copy["version"] = 1;
    copy["is_default"] = false;
    copy["parent_template_id"] = source->id();
    copy["created_at"] = utcTimestamp(clock_());
    copy["archived_at"] = nullptr;
    store_.templates.push_back({copy});
    return jsonReply(Json{{"data", copy}}, 201);
}

ApiReply CbdeCoursesApi::archiveTemplate(const ApiRequest& request) {
    for (std::size_t i = 0; i < store_.templates.size(); ++i) {
        if (store_.templates[i].id() != request.param("templateId")) continue;
        Json& t = store_.templates.edit(i).json;
        if (t["archived_at"].is_null()) t["archived_at"] = utcTimestamp(clock_());
        return jsonReply(Json{{"data", t}});
    }
    return notFound("No such rubric.");
}

}  // namespace quorvane::devserver
