#include "app/models/cbde/school_overview.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "app/utils/json_fields.h"
#include "app/utils/json_values.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;
using json_fields::JsonTypeError;

const Json& overviewEmptyObject() {
    static const Json empty = Json::object();
    return empty;
}

const Json& overviewObjectAt(const Json& j, const char* key) {
    const Json* v = json_fields::find(j, key);
    return v && v->is_object() ? *v : overviewEmptyObject();
}

int overviewCount(const Json& j, const char* key) {
    const Json* v = json_fields::find(j, key);
    if (!v || !v->is_number()) return 0;
    const auto whole = json_fields::_int(v);
    if (!whole) return 0;
    return static_cast<int>(std::clamp<std::int64_t>(*whole, 0, INT_MAX));
}

std::optional<std::string> overviewTextIfPresent(const Json& j, const char* key) {
    const Json* v = json_fields::find(j, key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string()) throw JsonTypeError(key, "text");
    return v->get<std::string>();
}

bool overviewIsTrue(const Json& j, const char* key) {
    const Json* v = json_fields::find(j, key);
    return v && v->is_boolean() && v->get<bool>();
}

}  // namespace

SchoolOverviewCourse SchoolOverviewCourse::fromJson(const Json& json) {
    SchoolOverviewCourse c;
    c.id = overviewTextIfPresent(json, "id").value_or("");
    c.name = overviewTextIfPresent(json, "name").value_or("Course");
    c.start = json_fields::_date(json_fields::find(json, "starts_at"));
    c.end = json_fields::_date(json_fields::find(json, "ends_at"));
    c.students = overviewCount(json, "students");
    c.activeAssignments = overviewCount(json, "active_assignments");
    return c;
}

SchoolChecklist SchoolChecklist::fromJson(const Json& json) {
    SchoolChecklist c;
    c.descriptionSet = overviewIsTrue(json, "description_set");
    c.assignmentCreated = overviewIsTrue(json, "assignment_created");
    c.rubricPublished = overviewIsTrue(json, "rubric_published");
    c.inviteSent = overviewIsTrue(json, "invite_sent");
    c.studentJoined = overviewIsTrue(json, "student_joined");
    c.submissionGraded = overviewIsTrue(json, "submission_graded");
    return c;
}

SchoolOverview SchoolOverview::fromJson(const Json& json) {
    SchoolOverview o;
    (void)overviewTextIfPresent(overviewObjectAt(json, "school"), "id");
    const Json& people = overviewObjectAt(json, "people");
    o.faculty = overviewCount(people, "faculty");
    o.students = overviewCount(people, "students");
    o.pendingInvites = overviewCount(people, "pending_invites");
    o.clinics = overviewCount(json, "clinics");
    if (const Json* courses = json_fields::find(json, "courses"); courses && !courses->is_null()) {
        if (!courses->is_array()) throw JsonTypeError("courses", "a list");
        for (const Json& e : *courses)
            if (e.is_object()) o.courses.push_back(SchoolOverviewCourse::fromJson(e));
    }
    o.checklist = SchoolChecklist::fromJson(overviewObjectAt(json, "checklist"));
    return o;
}

std::vector<SchoolNextStep> schoolNextSteps(const SchoolChecklist& c) {
    return {
        {SchoolStep::description, "Describe the school for new members", c.descriptionSet, "Edit details", std::nullopt},
        {SchoolStep::assignment, "Create the first assignment", c.assignmentCreated, "Open a course", std::nullopt},
        {SchoolStep::rubric, "Publish a school rubric", c.rubricPublished, "Rubrics", std::nullopt},
        {SchoolStep::invite, "Invite faculty and students", c.inviteSent, "Invite", std::nullopt},
        {SchoolStep::studentJoined, "First student joins", c.studentJoined, std::nullopt,
         "Happens when an invited student accepts."},
        {SchoolStep::graded, "Grade the first submission", c.submissionGraded, "To grade", std::nullopt},
    };
}

}  // namespace quorvane
