// A school at a glance: the counts, the courses, the checklist and the six
// next steps made from it.
#include <gtest/gtest.h>

#include "app/models/cbde/school_overview.h"
#include "app/utils/json_fields.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

TEST(SchoolOverviewTest, ReadsAFullAnswer) {
    const SchoolOverview o = SchoolOverview::fromJson(Json::parse(R"({
        "school": {"id": "s1", "name": "University of Michigan"},
        "people": {"faculty": 3, "students": 4.8, "pending_invites": "2"},
        "clinics": 2,
        "courses": [{"id": "k1", "name": "Operative I", "starts_at": "2026-01-12T00:00:00Z",
                     "ends_at": "2026-05-01T00:00:00Z", "students": 4, "active_assignments": 1, "faculty": 1,
                     "submissions": 9},
                    {"id": "k2", "starts_at": 17}, "skipped"],
        "activity": {"submissions": 9, "graded_submissions": 4, "school_rubrics": 1},
        "checklist": {"description_set": true, "assignment_created": true, "rubric_published": "true",
                      "invite_sent": true, "student_joined": 1, "submission_graded": false}})"));
    EXPECT_EQ(o.faculty, 3);
    EXPECT_EQ(o.students, 4) << "truncated";
    EXPECT_EQ(o.pendingInvites, 0) << "text is no number";
    EXPECT_EQ(o.clinics, 2);
    ASSERT_EQ(o.courses.size(), 2u) << "entries that are no objects are skipped";
    EXPECT_EQ(o.courses[0].name, "Operative I");
    ASSERT_TRUE(o.courses[0].start);
    EXPECT_EQ(o.courses[0].students, 4);
    EXPECT_EQ(o.courses[0].activeAssignments, 1);
    EXPECT_EQ(o.courses[1].name, "Course");
    EXPECT_EQ(o.courses[1].start, std::nullopt);
    EXPECT_TRUE(o.checklist.descriptionSet);
    EXPECT_TRUE(o.checklist.assignmentCreated);
    EXPECT_FALSE(o.checklist.rubricPublished);
    EXPECT_TRUE(o.checklist.inviteSent);
    EXPECT_FALSE(o.checklist.studentJoined);
    EXPECT_FALSE(o.checklist.submissionGraded);
}

TEST(SchoolOverviewTest, LooseObjectsReadAsEmptyAndStrictValuesFail) {
    const SchoolOverview o = SchoolOverview::fromJson(Json::parse(R"({"people": [1, 2], "checklist": "all",
        "school": "s1", "courses": null, "activity": 5})"));
    EXPECT_EQ(o.faculty, 0);
    EXPECT_EQ(o.students, 0);
    EXPECT_EQ(o.pendingInvites, 0);
    EXPECT_TRUE(o.courses.empty());
    EXPECT_FALSE(o.checklist.descriptionSet);
    EXPECT_TRUE(SchoolOverview::fromJson(Json::object()).courses.empty());

    for (const char* bad : {R"({"courses": {"id": "k1"}})", R"({"courses": "k1"})", R"({"school": {"id": 7}})",
                            R"({"courses": [{"id": 7}]})", R"({"courses": [{"name": false}]})"}) {
        EXPECT_THROW(SchoolOverview::fromJson(Json::parse(bad)), json_fields::JsonTypeError) << bad;
    }
}

TEST(SchoolNextStepsTest, AlwaysSixStepsInOrderWithTheirActions) {
    SchoolChecklist checklist;
    checklist.rubricPublished = true;
    checklist.studentJoined = true;
    const std::vector<SchoolNextStep> steps = schoolNextSteps(checklist);
    struct Expected {
        SchoolStep step;
        const char* title;
        bool done;
        std::optional<std::string> action;
        std::optional<std::string> hint;
    };
    const Expected expected[] = {
        {SchoolStep::description, "Describe the school for new members", false, "Edit details", std::nullopt},
        {SchoolStep::assignment, "Create the first assignment", false, "Open a course", std::nullopt},
        {SchoolStep::rubric, "Publish a school rubric", true, "Rubrics", std::nullopt},
        {SchoolStep::invite, "Invite faculty and students", false, "Invite", std::nullopt},
        {SchoolStep::studentJoined, "First student joins", true, std::nullopt,
         "Happens when an invited student accepts."},
        {SchoolStep::graded, "Grade the first submission", false, "To grade", std::nullopt},
    };
    ASSERT_EQ(steps.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(steps[i].step, expected[i].step) << i;
        EXPECT_EQ(steps[i].title, expected[i].title) << i;
        EXPECT_EQ(steps[i].done, expected[i].done) << i;
        EXPECT_EQ(steps[i].actionLabel, expected[i].action) << i;
        EXPECT_EQ(steps[i].hint, expected[i].hint) << i;
    }
    SchoolChecklist all{true, true, true, true, true, true};
    for (const SchoolNextStep& s : schoolNextSteps(all)) EXPECT_TRUE(s.done) << s.title;
    EXPECT_EQ(schoolNextSteps(all).size(), 6u);
}

}  // namespace
}  // namespace quorvane
