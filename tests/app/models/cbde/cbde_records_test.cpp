// The education records' readers and writers: every status and decision
// text, missing and wrong-typed keys, the lenient counts and the answer
// lines of an assessment.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/cbde/cbde_records.h"
#include "app/models/cbde/rubric_template.h"
#include "platform/time/clock.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

TEST(CaseSubmissionStatusTest, ReadsExactWireTextsOnly) {
    struct Case {
        std::optional<std::string> text;
        std::optional<CaseSubmissionStatus> expected;
    };
    const Case cases[] = {
        {"draft", CaseSubmissionStatus::draft},
        {"self_submitted", CaseSubmissionStatus::selfSubmitted},
        {"faculty_reviewing", CaseSubmissionStatus::facultyReviewing},
        {"signed_off", CaseSubmissionStatus::signedOff},
        {"needs_work", CaseSubmissionStatus::needsWork},
        {"Needs_Work", std::nullopt},
        {"signed off", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(caseSubmissionStatusFromWire(c.text), c.expected) << c.text.value_or("<none>");
        if (c.expected) EXPECT_EQ(caseSubmissionStatusWire(*c.expected), *c.text);
    }
}

TEST(CaseSubmissionModelTest, ReadsLenientlyAndFallsBackToDraft) {
    for (const Json& status : {Json("SIGNED_OFF"), Json(nullptr), Json(3)}) {
        Json j{{"id", "s1"}, {"status", status}};
        EXPECT_EQ(CaseSubmissionModel::fromJson(j).status, CaseSubmissionStatus::draft) << status.dump();
    }
    EXPECT_EQ(CaseSubmissionModel::fromJson(Json{{"status", "needs_work"}}).status, CaseSubmissionStatus::needsWork);
    const auto m = CaseSubmissionModel::fromJson(Json{{"id", 12}, {"case_id", nullptr}, {"student_id", true}});
    EXPECT_EQ(m.id, "12");
    EXPECT_EQ(m.caseId, "");
    EXPECT_EQ(m.studentId, "true");
    EXPECT_FALSE(m.courseSpaceId);
}

TEST(CaseSubmissionModelTest, UpdatedAtFollowsCreatedAtAndReadingTime) {
    const auto withCreated = CaseSubmissionModel::fromJson(Json{{"created_at", "2026-03-04T15:20:00Z"}});
    EXPECT_EQ(withCreated.updatedAt, withCreated.createdAt);
    EXPECT_EQ(withCreated.createdAt.toUtc().hour(), 15);
    const auto before = platform::Clock::system().now();
    const auto without = CaseSubmissionModel::fromJson(Json{{"created_at", "not a time"}});
    EXPECT_FALSE(without.createdAt.isBefore(before.subtract(std::chrono::seconds(1))));
    EXPECT_EQ(without.updatedAt, without.createdAt);
}

TEST(CaseSubmissionModelTest, GradingOrganizationKnownByPresence) {
    struct Case {
        Json body;
        std::optional<std::string> org;
        bool known;
    };
    const Case cases[] = {
        {Json::object(), std::nullopt, false},
        {Json{{"grading_organization_id", nullptr}}, std::nullopt, true},
        {Json{{"grading_organization_id", "   "}}, std::nullopt, true},
        {Json{{"grading_organization_id", " org-1 "}}, "org-1", true},
    };
    for (const Case& c : cases) {
        const auto m = CaseSubmissionModel::fromJson(c.body);
        EXPECT_EQ(m.gradingOrganizationId, c.org) << c.body.dump();
        EXPECT_EQ(m.gradingOrganizationIdKnown, c.known) << c.body.dump();
    }
}

TEST(CaseSubmissionModelTest, CategoryIdsDropNullsAndEmptiesAndRefuseOtherShapes) {
    const auto m = CaseSubmissionModel::fromJson(Json{{"procedure_category_ids", {"crown_prep", nullptr, "", 7}}});
    EXPECT_EQ(m.procedureCategoryIds, (std::vector<std::string>{"crown_prep", "7"}));
    EXPECT_TRUE(CaseSubmissionModel::fromJson(Json{{"procedure_category_ids", nullptr}}).procedureCategoryIds.empty());
    EXPECT_THROW(CaseSubmissionModel::fromJson(Json{{"procedure_category_ids", "crown_prep"}}), std::invalid_argument);
}

TEST(CaseSubmissionModelTest, WriterDropsQueueOnlyFieldsAndWritesUtc) {
    const Json queueItem{{"id", "s1"},
                         {"case_id", "c1"},
                         {"student_id", "u1"},
                         {"status", "faculty_reviewing"},
                         {"created_at", "2026-03-04T10:00:00+02:00"},
                         {"claimed_by", "f1"},
                         {"procedure_category_ids", {"a"}},
                         {"grading_organization_id", "o"},
                         {"context_name", "Course"},
                         {"assignment_name", "Lab"},
                         {"assignment_due_at", "2026-03-05T10:00:00Z"}};
    const Json out = CaseSubmissionModel::fromJson(queueItem).toJson();
    EXPECT_EQ(out.dump(), Json({{"id", "s1"},
                                {"case_id", "c1"},
                                {"student_id", "u1"},
                                {"status", "faculty_reviewing"},
                                {"created_at", "2026-03-04T08:00:00.000Z"},
                                {"updated_at", "2026-03-04T08:00:00.000Z"},
                                {"claimed_by", "f1"}})
                              .dump());
}

TEST(AssignmentModelTest, RoundTripsItsOptionalKeysOnlyWhenPresent) {
    const Json j{{"id", "a1"},
                 {"course_space_id", "c"},
                 {"name", "Crown Lab"},
                 {"due_at", "2026-05-01T17:00:00Z"},
                 {"created_at", "2026-01-01T00:00:00Z"},
                 {"created_by", "u"}};
    const auto a = AssignmentModel::fromJson(j);
    EXPECT_FALSE(a.description);
    EXPECT_FALSE(a.archivedAt);
    const Json out = a.toJson();
    EXPECT_FALSE(out.contains("description"));
    EXPECT_FALSE(out.contains("archived_at"));
    EXPECT_EQ(out["due_at"], "2026-05-01T17:00:00.000Z");
    EXPECT_EQ(AssignmentModel::fromJson(out), a);
}

TEST(ProcedureCategoryTest, ReadsNumbersAndHumanizesIds) {
    const auto c = ProcedureCategoryModel::fromJson(Json{{"id", "crown"}, {"display_name", "Crown"}, {"sort_order", 2.9}});
    EXPECT_EQ(c.sortOrder, 2);
    EXPECT_EQ(ProcedureCategoryModel::fromJson(Json{{"sort_order", "3"}}).sortOrder, 0);
    EXPECT_EQ(ProcedureCategoryModel::fromJson(c.toJson()), c);
    const std::pair<const char*, const char*> labels[] = {
        {"class_ii_composite", "Class ii composite"}, {"___", "Other"}, {"", "Other"}, {"_srp_", "Srp"}, {"Endo", "Endo"}};
    for (const auto& [id, label] : labels) EXPECT_EQ(humanizeCategoryId(id), label) << id;
}

TEST(CompetencyProgressTest, CountsAreLenientAndRowsSkipNonObjects) {
    const Json j{{"student_id", "u"},
                 {"by_category",
                  {Json{{"category_id", "a"},
                        {"signed_off_count", 2.9},
                        {"submitted_count", "4"},
                        {"needs_work_count", "many"},
                        {"minimum_required", "12"},
                        {"delta_to_minimum", "x"}},
                   "not a row", 3}},
                 {"total_signed_off", 5}};
    const auto p = CompetencyProgressModel::fromJson(j);
    ASSERT_EQ(p.categories.size(), 1u);
    const auto& row = p.categories[0];
    EXPECT_EQ(row.signedOffCount, 2);
    EXPECT_EQ(row.submittedCount, 4);
    EXPECT_EQ(row.needsWorkCount, 0);
    EXPECT_EQ(row.minimumRequired, 12);
    EXPECT_FALSE(row.deltaToMinimum);
    EXPECT_EQ(p.totalSignedOff, 5);
    EXPECT_TRUE(row.toJson()["delta_to_minimum"].is_null());
    EXPECT_EQ(CompetencyCategoryProgress::fromJson(row.toJson()), row);
    EXPECT_TRUE(CompetencyProgressModel::fromJson(Json{{"by_category", "x"}}).categories.empty());
}

TEST(CbdeDecisionTest, OnlyNeedsWorkIsNeedsWork) {
    const std::pair<Json, CbdeDecision> cases[] = {{Json("needs_work"), CbdeDecision::needsWork},
                                                   {Json("signed_off"), CbdeDecision::signedOff},
                                                   {Json("honors"), CbdeDecision::signedOff},
                                                   {Json("NEEDS_WORK"), CbdeDecision::signedOff},
                                                   {Json(nullptr), CbdeDecision::signedOff}};
    for (const auto& [value, decision] : cases) EXPECT_EQ(cbdeDecisionFromWire(&value), decision) << value.dump();
    EXPECT_EQ(cbdeDecisionFromWire(nullptr), CbdeDecision::signedOff);
    EXPECT_EQ(cbdeDecisionLabel(CbdeDecision::needsWork), "Needs work");
    EXPECT_EQ(CbdeFeedbackItem::fromJson(Json{{"decision", "honors"}}).decision, CbdeDecision::signedOff);
    EXPECT_EQ(CbdeFeedbackItem::fromJson(Json::object()).createdAt.microsecondsSinceEpoch(), 0);
}

TEST(CaseAssessmentRecordTest, LinesWithoutASchemaFollowTheAnswers) {
    const Json j{{"kind", "faculty"},
                 {"response_json",
                  {{"competency_signoff", "needs_work"}, {"overall_rating", 4.0}, {"notes", "  Open contact.  "}}}};
    const auto r = CaseAssessmentRecord::fromJson(j);
    EXPECT_TRUE(r.isFaculty());
    EXPECT_EQ(r.decision(), CbdeDecision::needsWork);
    EXPECT_EQ(r.ratings(), (std::vector<CbdeFeedbackLine>{{"Overall rating", "4"}}));
    EXPECT_EQ(r.comments(), (std::vector<CbdeFeedbackLine>{{"Notes", "Open contact."}}));
    EXPECT_EQ(r.createdAt.microsecondsSinceEpoch(), 0);
    EXPECT_TRUE(CaseAssessmentRecord::fromJson(Json{{"response_json", "x"}}).responseJson.empty());
}

TEST(CaseAssessmentRecordTest, LinesWithASchemaFollowItsFieldsAndTypes) {
    const Json schema{{"version", 1},
                      {"fields",
                       {{{"key", "competency_signoff"}, {"type", "select"}, {"label", "Sign-off"}},
                        {{"key", "preparation"}, {"type", "likert5"}, {"label", "Preparation"}},
                        {{"key", "gloves"}, {"type", "boolean"}, {"label", ""}},
                        {{"key", "tools"}, {"type", "multiselect"}, {"label", "Tools"}},
                        {{"key", "missing"}, {"type", "number"}, {"label", "Missing"}},
                        {{"key", "ratio"}, {"type", "number"}, {"label", "Ratio"}},
                        {{"key", "comments"}, {"type", "longtext"}, {"label", "Comments"}}}}};
    const Json j{{"template_schema", schema},
                 {"response_json",
                  {{"comments", " Fine "},
                   {"competency_signoff", "signed_off"},
                   {"preparation", 3},
                   {"gloves", false},
                   {"tools", {"bur", "", "matrix"}},
                   {"ratio", 2.5}}}};
    const auto r = CaseAssessmentRecord::fromJson(j);
    ASSERT_TRUE(r.templateSchema);
    EXPECT_EQ(r.ratings(), (std::vector<CbdeFeedbackLine>{{"Preparation", "3/5"},
                                                           {"Gloves", "No"},
                                                           {"Tools", "bur, matrix"},
                                                           {"Ratio", "2.5"}}));
    EXPECT_EQ(r.comments(), (std::vector<CbdeFeedbackLine>{{"Comments", "Fine"}}));
    EXPECT_FALSE(CaseAssessmentRecord::fromJson(Json{{"template_schema", "{}"}}).templateSchema);
}

TEST(RubricTemplateTest, ReadsTemplatesAccessAndFrameworkLabels) {
    const auto t = CaseReviewTemplate::fromJson(Json{{"id", "t"}, {"kind", "Faculty"}, {"version", "3"},
                                                     {"schema_json", "{\"fields\": []}"}});
    EXPECT_EQ(t.kind, CbdeTemplateKind::self);
    EXPECT_EQ(t.version, 1);
    EXPECT_TRUE(t.schemaJson.fields.empty());
    const auto field = CbdeFieldSchema::fromJson(Json{{"key", "k"}, {"type", "rating"}, {"options", {1, nullptr}}});
    EXPECT_FALSE(field.type);
    EXPECT_EQ(field.options, (std::vector<std::string>{"1", "null"}));
    const CbdeFormSchema schema{1, {field}};
    EXPECT_TRUE(schema.toJson()["fields"][0]["type"].is_null());
    EXPECT_FALSE(RubricAccess::fromJson(Json{{"can_edit", "true"}}).canEdit);
    EXPECT_EQ(RubricAccess::fromJson(Json{{"can_edit", true}, {"organization_id", 4}}).organizationId, "4");
    const auto f = EpaFramework::fromJson(
        Json{{"epas",
              {{{"key", "care_plan"}, {"number", 2}, {"title", "Plan care"}},
               {{"key", "group"}, {"title", "Group"}, {"nested", {{{"key", "inner"}, {"label", "Inner"}}}}}}}});
    EXPECT_EQ(f.labelFor("care_plan"), "2. Plan care");
    EXPECT_EQ(f.labelFor("inner"), "Inner");
    // A heading over nested nodes cannot be chosen: its key reads as itself.
    EXPECT_EQ(f.labelFor("group"), "group");
    EXPECT_EQ(f.labelFor("supportive_care"), "Supportive Care");
    EXPECT_EQ(f.labelFor("unknown_code"), "unknown_code");
}

}  // namespace
}  // namespace quorvane
