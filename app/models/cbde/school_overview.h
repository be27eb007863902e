#pragma once
// A dental school at a glance for its managers: people, clinics, courses and
// the setup checklist, with the six next steps made from the checklist.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

#include "platform/time/date_time.h"

namespace quorvane {

struct SchoolOverviewCourse {
    std::string id;
    std::string name = "Course";
    std::optional<platform::DateTime> start;
    std::optional<platform::DateTime> end;
    int students = 0;
    int activeAssignments = 0;

    static SchoolOverviewCourse fromJson(const nlohmann::ordered_json& json);
};

struct SchoolChecklist {
    bool descriptionSet = false;
    bool assignmentCreated = false;
    bool rubricPublished = false;
    bool inviteSent = false;
    bool studentJoined = false;
    bool submissionGraded = false;

    static SchoolChecklist fromJson(const nlohmann::ordered_json& json);
};

// A wrong type where text or a list is required fails the whole read
// (json_fields::JsonTypeError); numbers of any other type read as 0.
struct SchoolOverview {
    int faculty = 0;
    int students = 0;
    int pendingInvites = 0;
    int clinics = 0;
    std::vector<SchoolOverviewCourse> courses;
    SchoolChecklist checklist;

    static SchoolOverview fromJson(const nlohmann::ordered_json& json);
};

enum class SchoolStep { description, assignment, rubric, invite, studentJoined, graded };

struct SchoolNextStep {
    SchoolStep step = SchoolStep::description;
    std::string title;
    bool done = false;
    std::optional<std::string> actionLabel;
    std::optional<std::string> hint;
};

// All six steps, always in the same order.
std::vector<SchoolNextStep> schoolNextSteps(const SchoolChecklist& checklist);

}  // namespace quorvane
