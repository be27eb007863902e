// The school dashboards' records: lenient defaults, the few strict keys that
// fail a whole answer, and the derived labels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "app/models/cbde/dean_view_models.h"
#include "app/utils/json_fields.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using platform::CivilDate;
using platform::DateTime;

// Runs the body with the device's zone set to `zone`.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (saved_) setenv("TZ", saved_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

TEST(DeanPivotTest, OnlyExactlyEpaIsTheEpaPivot) {
    struct Case {
        const char* wire;
        DeanPivot pivot;
    };
    for (const Case& c : {Case{"epa", DeanPivot::epa}, Case{"EPA", DeanPivot::category}, Case{"", DeanPivot::category},
                          Case{"category", DeanPivot::category}, Case{"epa ", DeanPivot::category}}) {
        EXPECT_EQ(deanPivotFromWire(c.wire), c.pivot) << c.wire;
    }
    EXPECT_STREQ(deanPivotWire(DeanPivot::epa), "epa");
    EXPECT_STREQ(deanPivotWire(DeanPivot::category), "category");
    EXPECT_EQ(CohortProgress::fromJson(Json::object()).pivot, DeanPivot::category) << "a missing pivot";
    EXPECT_EQ(CohortProgress::fromJson(Json{{"pivot", 1}}).pivot, DeanPivot::category);
}

TEST(DeanCellTest, StatusesReadOnlyTheirExactWireWords) {
    struct Case {
        Json status;
        DeanCellStatus expected;
    };
    for (const Case& c : {Case{"met", DeanCellStatus::met}, Case{"on_track", DeanCellStatus::onTrack},
                          Case{"behind", DeanCellStatus::behind}, Case{"in_progress", DeanCellStatus::inProgress},
                          Case{"ON_TRACK", DeanCellStatus::none}, Case{"on-track", DeanCellStatus::none},
                          Case{nullptr, DeanCellStatus::none}, Case{3, DeanCellStatus::none}}) {
        EXPECT_EQ(DeanCell::fromJson(Json{{"status", c.status}}).status, c.expected) << c.status.dump();
    }
    EXPECT_EQ(DeanCell::fromJson(Json::object()).status, DeanCellStatus::none) << "missing";
}

TEST(DeanCellTest, CountsAreTruncatedNumbersAndEverythingElseIsZeroOrNone) {
    const DeanCell text = DeanCell::fromJson(Json{{"signed_off_count", "5"}, {"minimum_required", "12"}});
    EXPECT_EQ(text.signedOffCount, 0);
    EXPECT_EQ(text.minimumRequired, std::nullopt);
    const DeanCell real = DeanCell::fromJson(Json{{"signed_off_count", 5.9},
                                                  {"minimum_required", 12.2},
                                                  {"expected_now", -1.7},
                                                  {"exam_signed_off_count", nullptr},
                                                  {"remaining", 3}});
    EXPECT_EQ(real.signedOffCount, 5);
    EXPECT_EQ(real.minimumRequired, 12);
    EXPECT_EQ(real.expectedNow, -1) << "towards zero";
    EXPECT_EQ(real.examSignedOffCount, std::nullopt);
    EXPECT_EQ(real.remaining, 3);
}

TEST(DeanCellTest, TheLabelShowsTheMinimumOnlyWhenOneIsSet) {
    DeanCell cell;
    cell.signedOffCount = 7;
    EXPECT_EQ(cell.label(), "7");
    cell.minimumRequired = 12;
    EXPECT_EQ(cell.label(), "7/12");
    cell.minimumRequired = 0;
    EXPECT_EQ(cell.label(), "7/0");
}

TEST(DeanStudentRowTest, DefaultsCellsAndActivity) {
    const DeanStudentRow bare = DeanStudentRow::fromJson(Json::object());
    EXPECT_EQ(bare.displayName, "Student");
    EXPECT_EQ(bare.lastActivityAt, std::nullopt);
    EXPECT_FALSE(bare.atRisk());

    const DeanStudentRow row = DeanStudentRow::fromJson(Json::parse(R"({
        "student_id": 42, "display_name": "Sam Okafor", "graduation_year": 2027.0,
        "last_activity_at": "", "at_risk_reasons": ["inactive", 7],
        "cells": [{"target_id": "c1", "signed_off_count": 1}, "not a cell",
                  {"target_id": "c1", "signed_off_count": 2}, {"target_id": "c2"}],
        "pace_window": {"source": "course", "start": "2026-01-05T00:00:00Z", "end": "no"}})"));
    EXPECT_EQ(row.studentId, "42") << "a number as its text";
    EXPECT_EQ(row.graduationYear, 2027);
    EXPECT_EQ(row.lastActivityAt, std::nullopt) << "empty text is no activity";
    EXPECT_EQ(row.atRiskReasons, (std::vector<std::string>{"inactive", "7"}));
    EXPECT_TRUE(row.atRisk());
    ASSERT_EQ(row.cells.size(), 2u);
    EXPECT_EQ(row.cells.at("c1").signedOffCount, 2) << "the later cell for a target wins";
    EXPECT_EQ(row.paceSource, "course");
    ASSERT_TRUE(row.paceStart);
    EXPECT_EQ(row.paceStart->toUtc().year(), 2026);
    EXPECT_EQ(row.paceEnd, std::nullopt);

    EXPECT_EQ(DeanStudentRow::fromJson(Json{{"last_activity_at", "yesterday"}}).lastActivityAt, std::nullopt);
    EXPECT_EQ(DeanStudentRow::fromJson(Json{{"pace_window", "course"}}).paceSource, std::nullopt)
        << "a pace window that is no object is absent";
}

TEST(DeanTargetTest, ReadsEitherKeyAndBuildsItsLabels) {
    const DeanTarget fallbackKeys = DeanTarget::fromJson(Json{{"category_id", "c9"}, {"name", "Crowns"}});
    EXPECT_EQ(fallbackKeys.id, "c9");
    EXPECT_EQ(fallbackKeys.name, "Crowns");
    const DeanTarget first =
        DeanTarget::fromJson(Json{{"id", "e1"}, {"category_id", "c9"}, {"display_name", "Molar RCT"}, {"name", "x"}});
    EXPECT_EQ(first.id, "e1");
    EXPECT_EQ(first.name, "Molar RCT");

    struct Case {
        const char* name;
        std::optional<std::string> code;
        std::optional<std::string> group;
        const char* fullLabel;
        std::optional<std::string> groupShort;
        const char* chipLabel;
    };
    const Case cases[] = {
        {"Molar RCT", "CODA 2-12", "Endodontics", "Endodontics > Molar RCT (CODA 2-12)", "Endodontics", "Nested Molar RCT"},
        {"3.1 Class II", std::nullopt, "Endodontics: Molar", "Endodontics: Molar > 3.1 Class II", "Endodontics",
         "Nested 3"},
        {"3.1 Class II", "2-13", std::nullopt, "3.1 Class II (2-13)", std::nullopt, "3.1"},
        {"3.1 Class II", std::nullopt, std::nullopt, "3.1 Class II", std::nullopt, "3.1 Class II"},
        {"Crowns", "C1", std::nullopt, "Crowns (C1)", std::nullopt, "Crowns"},
    };
    for (const Case& c : cases) {
        DeanTarget t;
        t.name = c.name;
        t.code = c.code;
        t.group = c.group;
        EXPECT_EQ(t.fullLabel(), c.fullLabel) << c.name;
        EXPECT_EQ(t.groupShort(), c.groupShort) << c.name;
        EXPECT_EQ(t.chipLabel(), c.chipLabel) << c.name;
    }
}

TEST(DeanTargetTest, AnOptionalTextHoldingANumberFailsTheWholeAnswer) {
    EXPECT_THROW(DeanTarget::fromJson(Json{{"code", 212}}), json_fields::JsonTypeError);
    EXPECT_THROW(CohortProgress::fromJson(Json::parse(R"({"targets": [{"id": "c1", "group": true}]})")),
                 json_fields::JsonTypeError);
    EXPECT_THROW(CohortProgress::fromJson(Json::parse(R"({"scope": {"course_id": 5}})")), json_fields::JsonTypeError);
    EXPECT_NO_THROW(DeanTarget::fromJson(Json{{"code", nullptr}, {"group", nullptr}}));
}

TEST(CohortProgressTest, AnEmptyObjectTakesEveryDefault) {
    const CohortProgress p = CohortProgress::fromJson(Json::object());
    EXPECT_EQ(p.schoolId, "");
    EXPECT_EQ(p.schoolName, "");
    EXPECT_FALSE(p.features.competencyFramework);
    EXPECT_FALSE(p.canEditFramework);
    EXPECT_TRUE(p.targets.empty());
    EXPECT_TRUE(p.graduationYears.empty());
    EXPECT_EQ(p.scopeCourseId, std::nullopt);
    EXPECT_FALSE(p.facultyScoped);
    EXPECT_EQ(p.inactiveDays, 0);
    EXPECT_EQ(p.summary.students, 0);
    EXPECT_TRUE(p.students.empty());
}

TEST(CohortProgressTest, ReadsAFullAnswer) {
    const CohortProgress p = CohortProgress::fromJson(Json::parse(R"({
        "school": {"id": "s1", "name": "University of Michigan"},
        "features": {"competency_framework": true, "assessment_kind": "true"},
        "can_edit_framework": true, "pivot": "epa",
        "targets": [{"id": "e1", "name": "Gather"}, 5],
        "epa_domains": [{"id": "e1", "name": "Gather"}],
        "milestone_periods": [{"id": "m1", "name": "Fall", "starts_on": "2026-09-01", "ends_on": "2026-12-20"}],
        "courses": [{"id": "k1"}],
        "graduation_years": [2026, "2027", 2028.0],
        "scope": {"course_id": "k1", "graduation_year": 2027, "pace_source": "course", "faculty_scoped": true},
        "inactive_days": 14,
        "summary": {"students": 4, "at_risk": 2, "behind_pace": 1, "inactive": 1, "minimums_configured": 3,
                    "signed_off": "9"},
        "students": [{"student_id": "u1"}, {"student_id": "u2"}]})"));
    EXPECT_EQ(p.schoolId, "s1");
    EXPECT_EQ(p.schoolName, "University of Michigan");
    EXPECT_TRUE(p.features.competencyFramework);
    EXPECT_FALSE(p.features.assessmentKind) << "the text true is no flag";
    EXPECT_TRUE(p.canEditFramework);
    EXPECT_EQ(p.pivot, DeanPivot::epa);
    EXPECT_EQ(p.targets.size(), 1u) << "elements that are no objects are skipped";
    EXPECT_EQ(p.epaDomains.size(), 1u);
    ASSERT_EQ(p.milestonePeriods.size(), 1u);
    EXPECT_EQ(p.courses.at(0).name, "Course");
    EXPECT_EQ(p.graduationYears, (std::vector<int>{2026, 0, 2028}));
    EXPECT_EQ(p.scopeCourseId, "k1");
    EXPECT_EQ(p.scopeGraduationYear, 2027);
    EXPECT_EQ(p.paceSource, "course");
    EXPECT_TRUE(p.facultyScoped);
    EXPECT_EQ(p.inactiveDays, 14);
    EXPECT_EQ(p.summary.students, 4);
    EXPECT_EQ(p.summary.atRisk, 2);
    EXPECT_EQ(p.summary.signedOff, 0);
    EXPECT_EQ(p.students.size(), 2u);
}

TEST(CohortProgressTest, StrictShapesFailTheDecodingAndNullsDoNot) {
    for (const char* bad : {R"({"school": "s1"})", R"({"school": []})", R"({"scope": 3})",
                            R"({"graduation_years": {"a": 1}})", R"({"graduation_years": "2026"})",
                            R"({"scope": {"pace_source": 1}})"}) {
        EXPECT_THROW(CohortProgress::fromJson(Json::parse(bad)), json_fields::JsonTypeError) << bad;
    }
    EXPECT_NO_THROW(CohortProgress::fromJson(Json::parse(R"({"school": null, "scope": null, "graduation_years": null})")));
    EXPECT_EQ(CohortProgress::fromJson(Json::parse(R"({"summary": 3})")).summary.students, 0);
    EXPECT_FALSE(CohortProgress::fromJson(Json::parse(R"({"features": [true]})")).features.competencyFramework);
}

TEST(DeanFeaturesTest, AnyValueReads) {
    EXPECT_FALSE(DeanFeatures::fromJson(Json("x")).competencyFramework);
    EXPECT_FALSE(DeanFeatures::fromJson(Json(nullptr)).assessmentKind);
    EXPECT_FALSE(CohortSummary::fromJson(Json::array()).atRisk);
    EXPECT_TRUE(DeanFeatures::fromJson(Json{{"assessment_kind", true}}).assessmentKind);
}

TEST(DeanMilestoneTest, DatesAreTheCalendarDatesWritten) {
    ZoneScope west("America/Los_Angeles");
    struct Case {
        Json value;
        CivilDate expected;
    };
    const Case cases[] = {
        {"2026-09-01", CivilDate(2026, 9, 1)},
        {"2026-09-01T00:00:00Z", CivilDate(2026, 9, 1)},
        {"2026-09-01T23:30:00-10:00", CivilDate(2026, 9, 1)},
        {"", CivilDate(1970, 1, 1)},
        {"soon", CivilDate(1970, 1, 1)},
        {"2026-02-30", CivilDate(1970, 1, 1)},
        {20260901, CivilDate(1970, 1, 1)},
        {nullptr, CivilDate(1970, 1, 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeanMilestone::fromJson(Json{{"starts_on", c.value}}).startsOn, c.expected) << c.value.dump();
    }
    EXPECT_EQ(DeanMilestone::fromJson(Json::object()).endsOn, CivilDate(1970, 1, 1));
    EXPECT_EQ(DeanMilestone::fromJson(Json::object()).id, std::nullopt);
    EXPECT_THROW(DeanMilestone::fromJson(Json{{"id", 3}}), json_fields::JsonTypeError);
}

TEST(DeanMilestoneTest, ContainsIsInclusiveOnTheDevicesCalendar) {
    ZoneScope west("America/Los_Angeles");
    const DeanMilestone m =
        DeanMilestone::fromJson(Json{{"name", "Fall"}, {"starts_on", "2026-09-01"}, {"ends_on", "2026-12-20"}});
    EXPECT_TRUE(m.contains(DateTime::local(2026, 9, 1, 0, 0)));
    EXPECT_TRUE(m.contains(DateTime::local(2026, 12, 20, 23, 59)));
    EXPECT_FALSE(m.contains(DateTime::local(2026, 8, 31, 23, 59)));
    EXPECT_FALSE(m.contains(DateTime::local(2026, 12, 21, 0, 0)));
    // 04:00 UTC on 1 September is still 31 August in Los Angeles.
    EXPECT_FALSE(m.contains(DateTime::utc(2026, 9, 1, 4, 0)));
    EXPECT_TRUE(m.contains(DateTime::utc(2026, 12, 21, 4, 0)));
}

TEST(DeanEpaDomainTest, ReadsItsKeysAndLabel) {
    const DeanEpaDomain d = DeanEpaDomain::fromJson(Json::parse(
        R"({"id": "e3", "key": "epa_3", "name": "Restore", "archived": "true", "parent_id": "e1", "number": 3,
            "coda_codes": ["2-12", 213], "sort_order": 30})"));
    EXPECT_EQ(d.id, "e3");
    EXPECT_EQ(d.key, "epa_3");
    EXPECT_FALSE(d.archived);
    EXPECT_EQ(d.parentId, "e1");
    EXPECT_EQ(d.number, "3");
    EXPECT_EQ(d.codaCodes, (std::vector<std::string>{"2-12", "213"}));
    EXPECT_EQ(d.label(), "3. Restore");
    DeanEpaDomain unnumbered;
    unnumbered.name = "Restore";
    EXPECT_EQ(unnumbered.label(), "Restore");
    unnumbered.number = "";
    EXPECT_EQ(unnumbered.label(), "Restore");
    EXPECT_EQ(DeanEpaDomain::fromJson(Json::object()).id, std::nullopt) << "never saved";
    EXPECT_THROW(DeanEpaDomain::fromJson(Json{{"parent_id", 1}}), json_fields::JsonTypeError);
}

TEST(CompetencyFrameworkTest, ReadsMinimumsAndAssignments) {
    const CompetencyFramework f = CompetencyFramework::fromJson(Json::parse(R"({
        "can_edit": true,
        "minimums": [{"dimension": "epa", "target_id": "e1", "course_space_id": null, "required_count": 4.5},
                     {"target_id": "c1", "course_space_id": "k1", "required_count": 2, "required_exam_count": 1}],
        "assignments": [{"id": "a1", "course_space_id": "k1", "name": "Crown exam", "assessment_kind": "competency_exam"},
                        {"id": "a2", "assessment_kind": "COMPETENCY_EXAM"}, {"id": "a3"}]})"));
    EXPECT_TRUE(f.canEdit);
    ASSERT_EQ(f.minimums.size(), 2u);
    EXPECT_EQ(f.minimums[0].dimension, DeanPivot::epa);
    EXPECT_EQ(f.minimums[0].courseSpaceId, std::nullopt);
    EXPECT_EQ(f.minimums[0].requiredCount, 4);
    EXPECT_EQ(f.minimums[0].requiredExamCount, std::nullopt);
    EXPECT_EQ(f.minimums[1].dimension, DeanPivot::category);
    EXPECT_EQ(f.minimums[1].courseSpaceId, "k1");
    EXPECT_EQ(f.minimums[1].requiredExamCount, 1);
    ASSERT_EQ(f.assignments.size(), 3u);
    EXPECT_TRUE(f.assignments[0].isExam);
    EXPECT_FALSE(f.assignments[1].isExam);
    EXPECT_FALSE(f.assignments[2].isExam);
    EXPECT_EQ(f.assignments[2].courseSpaceId, "");
    EXPECT_THROW(CompetencyFramework::fromJson(Json{{"school", 1}}), json_fields::JsonTypeError);
}

TEST(StudentCompetencyRecordTest, KeepsTheFirstRowOfEachListAndFilesEntriesByTheirDate) {
    const StudentCompetencyRecord r = StudentCompetencyRecord::fromJson(Json::parse(R"({
        "students": [{"student_id": "u1", "display_name": "Sam"}, {"student_id": "u2"}],
        "ledger": [
          {"submission_id": "s1", "signed_off_at": "2026-03-05T10:00:00Z",
           "decisions": [{"decision": "signed_off", "decided_at": "2026-03-04T10:00:00Z"}]},
          {"submission_id": "s2", "submitted_at": "2026-02-01T10:00:00Z",
           "decisions": [{"decision": "needs_work", "decided_at": "2026-02-02T10:00:00Z", "comments": "Margins"},
                         {"decision": "signed_off", "decided_at": "2026-02-09T10:00:00Z"}]},
          {"submission_id": "s3", "assessment_kind": "competency_exam"}]})"));
    ASSERT_TRUE(r.categoryRow);
    EXPECT_EQ(r.categoryRow->studentId, "u1");
    EXPECT_EQ(r.epaRow, std::nullopt);
    ASSERT_EQ(r.ledger.size(), 3u);
    EXPECT_TRUE(r.ledger[0].effectiveDate().isAtSameMomentAs(*DateTime::parse("2026-03-05T10:00:00Z")))
        << "the sign-off first";
    EXPECT_TRUE(r.ledger[1].effectiveDate().isAtSameMomentAs(*DateTime::parse("2026-02-09T10:00:00Z")))
        << "the second decision's date";
    EXPECT_EQ(r.ledger[1].decisions[0].comments, "Margins");
    EXPECT_EQ(r.ledger[2].effectiveDate().microsecondsSinceEpoch(), 0) << "the 1970 epoch";
    EXPECT_TRUE(r.ledger[2].isExam());
    EXPECT_FALSE(r.ledger[0].isExam());
    EXPECT_EQ(r.ledger[0].assessmentKind, "practice");
    EXPECT_EQ(RecordDecision::fromJson(Json::object()).decidedAt.microsecondsSinceEpoch(), 0);
    EXPECT_THROW(RecordEntry::fromJson(Json{{"course_name", 5}}), json_fields::JsonTypeError);
}

TEST(SubmissionEpaTagsTest, ReadsIdsAndChoices) {
    const SubmissionEpaTags t = SubmissionEpaTags::fromJson(
        Json::parse(R"({"epa_domain_ids": ["e1", 2], "available": [{"id": "e1", "name": "Gather"}, null]})"));
    EXPECT_EQ(t.epaDomainIds, (std::vector<std::string>{"e1", "2"}));
    ASSERT_EQ(t.available.size(), 1u);
    EXPECT_EQ(SubmissionEpaTags::fromJson(Json{{"epa_domain_ids", "e1"}}).epaDomainIds.size(), 0u);
}

TEST(DeanReasonLabelTest, KnownReasonsHaveTextAndOthersShowAsSent) {
    EXPECT_EQ(deanReasonLabel("behind_pace"), "Behind pace");
    EXPECT_EQ(deanReasonLabel("inactive"), "No recent activity");
    EXPECT_EQ(deanReasonLabel("low_scores"), "low_scores");
    EXPECT_EQ(deanReasonLabel(""), "");
}

}  // namespace
}  // namespace quorvane
