// What the assignments tab sends when an edit is saved, and what a row's
// category pill reads, as tables over the assignment before and the
// dialog's answer after.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/api/cbde_api.h"
#include "app/views/cbde/widgets/course_assignments_tab.h"

using namespace quorvane;
using Json = nlohmann::ordered_json;
using platform::DateTime;

namespace {

AssignmentModel assignment(std::optional<std::string> description, std::optional<DateTime> due,
                           std::optional<std::string> category) {
    AssignmentModel a;
    a.id = "a1";
    a.courseSpaceId = "course";
    a.name = "Crown Lab 1";
    a.description = std::move(description);
    a.dueAt = due;
    a.defaultCategoryId = std::move(category);
    return a;
}

TEST(CourseAssignmentsRulesTest, AnEditSendsTheNameOnlyWhenChangedAndRemovalsAsNull) {
    const DateTime due = DateTime::utc(2025, 10, 1, 17, 0);
    const DateTime later = DateTime::utc(2025, 11, 2, 9, 30);
    struct Case {
        const char* what;
        AssignmentModel before;
        AssignmentDialogResult after;
        Json body;
    };
    const Case cases[] = {
        {"saved without changes: everything set goes again, no name",
         assignment("Bench work", due, "crown_prep"),
         {"Crown Lab 1", "Bench work", due, "crown_prep"},
         Json{{"description", "Bench work"}, {"due_at", "2025-10-01T17:00:00.000Z"}, {"default_category_id", "crown_prep"}}},
        {"a new name and due date",
         assignment(std::nullopt, due, std::nullopt),
         {"Crown Lab 2", std::nullopt, later, std::nullopt},
         Json{{"name", "Crown Lab 2"}, {"due_at", "2025-11-02T09:30:00.000Z"}}},
        {"the description, due date and category removed",
         assignment("Bench work", due, "crown_prep"),
         {"Crown Lab 1", std::nullopt, std::nullopt, std::nullopt},
         Json{{"description", nullptr}, {"due_at", nullptr}, {"default_category_id", nullptr}}},
        {"nothing before and nothing after sends nothing",
         assignment(std::nullopt, std::nullopt, std::nullopt),
         {"Crown Lab 1", std::nullopt, std::nullopt, std::nullopt},
         Json::object()},
        {"another category",
         assignment(std::nullopt, std::nullopt, "crown_prep"),
         {"Crown Lab 1", std::nullopt, std::nullopt, "endo"},
         Json{{"default_category_id", "endo"}}},
    };
    for (const Case& c : cases) {
        const Json body = assignmentEditPatch(c.before, c.after).body();
        // Order aside: the keys and values are what matters on the wire.
        EXPECT_EQ(Json::parse(body.dump()), Json::parse(c.body.dump())) << c.what << ": " << body.dump();
    }
}

TEST(CourseAssignmentsRulesTest, ThePillNamesTheLastMatchingCategoryOrTheReadableId) {
    const std::vector<ProcedureCategoryModel> categories{
        {.id = "crown_prep", .displayName = "Crown (old)"},
        {.id = "endo", .displayName = "Endodontics"},
        {.id = "crown_prep", .displayName = "Crown preparation"},
        {.id = "unnamed", .displayName = ""},
    };
    struct Case {
        std::string id;
        const std::vector<ProcedureCategoryModel>* loaded;
        std::string pill;
    };
    const Case cases[] = {
        {"crown_prep", &categories, "Crown preparation"},
        {"endo", &categories, "Endodontics"},
        {"implant_surgery", &categories, "Implant surgery"},
        {"unnamed", &categories, "Unnamed"},
        // Still loading, or failed.
        {"crown_prep", nullptr, "Crown prep"},
        {"_", nullptr, "Other"},
    };
    for (const Case& c : cases) EXPECT_EQ(assignmentCategoryPillText(c.id, c.loaded), c.pill) << c.id;
}

}  // namespace
