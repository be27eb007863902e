// What a viewer shares with a member, and the rosters a member is listed in.
#include <gtest/gtest.h>

#include <gtkmm/label.h>

#include "app/views/network/shared_training.h"
#include "app/views/network/shared_training_line.h"
#include "app/views/profile/widgets/education_text.h"
#include "app/widgets/quorvane/accessibility.h"
#include "tests/app/views/view_test_support.h"

using namespace quorvane;

namespace {

UserModel withResidency(std::optional<std::string> program, std::optional<std::int64_t> year,
                        std::optional<std::string> second = std::nullopt, std::optional<std::int64_t> secondYear = std::nullopt) {
    UserModel u;
    u.residencyProgram = std::move(program);
    u.residencyGraduationYear = year;
    u.additionalResidencyProgram = std::move(second);
    u.additionalResidencyGraduationYear = secondYear;
    return u;
}

UserModel withSchool(std::optional<std::string> id, std::optional<std::string> name, std::optional<std::int64_t> year) {
    UserModel u;
    u.dentalSchoolId = std::move(id);
    u.dentalSchool = std::move(name);
    u.graduationYear = year;
    return u;
}

const std::string kGpr = "gprUCSF";
const std::string kEndo = "endodonticsUW";

std::string badge(const std::string& program) { return residencyBadgeText(*ResidencyProgram::fromJson(program)); }

TEST(SharedTrainingTest, BetweenAMemberAndTheViewer) {
    struct Case {
        const char* name;
        UserModel member;
        UserModel viewer;
        std::optional<std::string> line;
        std::optional<std::string> location;
    };
    const std::string gprQuery = NetworkQuery::residency(*ResidencyProgram::fromJson(kGpr), 2019).toLocation();
    const Case cases[] = {
        {"same programme, same year", withResidency(kGpr, 2019), withResidency(kGpr, 2019),
         "You were residents together at " + badge(kGpr) + " (2019)", gprQuery},
        {"same programme, other years", withResidency(kGpr, 2019), withResidency(kGpr, 2020),
         "You both trained at " + badge(kGpr), gprQuery},
        {"member's year unknown", withResidency(kGpr, std::nullopt), withResidency(kGpr, std::nullopt),
         "You both trained at " + badge(kGpr),
         NetworkQuery::residency(*ResidencyProgram::fromJson(kGpr)).toLocation()},
        {"the member's second programme is the viewer's first", withResidency(kEndo, 2015, kGpr, 2019),
         withResidency(kGpr, 2019), "You were residents together at " + badge(kGpr) + " (2019)", gprQuery},
        {"the viewer's second programme", withResidency(kGpr, 2019), withResidency(kEndo, 2015, kGpr, 2019),
         "You were residents together at " + badge(kGpr) + " (2019)", gprQuery},
        {"stored as different text", withResidency("GPRUCSF", 2019), withResidency(kGpr, 2019), std::nullopt,
         std::nullopt},
        {"unknown programme", withResidency("no-such-programme", 2019), withResidency("no-such-programme", 2019),
         std::nullopt, std::nullopt},
        {"same school, same class", withSchool("s1", "University of Michigan School of Dentistry", 2027),
         withSchool("s1", "Michigan", 2027),
         "Classmates at " + abbreviateInstitution("University of Michigan School of Dentistry") + ", class of 2027",
         NetworkQuery::school("s1", "University of Michigan School of Dentistry", 2027).toLocation()},
        {"same school, other years", withSchool("s1", "University of Michigan School of Dentistry", 2027),
         withSchool("s1", std::nullopt, 2026),
         "You both went to " + abbreviateInstitution("University of Michigan School of Dentistry"),
         NetworkQuery::school("s1", "University of Michigan School of Dentistry", 2027).toLocation()},
        {"same school without a name", withSchool("s1", std::nullopt, std::nullopt), withSchool("s1", "x", std::nullopt),
         "You both went to the same school", NetworkQuery::school("s1").toLocation()},
        {"other schools", withSchool("s1", "A", 2027), withSchool("s2", "A", 2027), std::nullopt, std::nullopt},
        {"no school ids", withSchool("", "A", 2027), withSchool("", "A", 2027), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        auto shared = SharedTraining::between(c.member, c.viewer);
        ASSERT_EQ(shared.has_value(), c.line.has_value()) << c.name;
        if (!shared) continue;
        EXPECT_EQ(shared->line, *c.line) << c.name;
        EXPECT_EQ(shared->query.toLocation(), *c.location) << c.name;
    }
}

TEST(SharedTrainingTest, TheResidencyComesBeforeTheSchool) {
    UserModel member = withResidency(kGpr, 2019);
    member.dentalSchoolId = "s1";
    UserModel viewer = withResidency(kGpr, 2020);
    viewer.dentalSchoolId = "s1";
    EXPECT_EQ(SharedTraining::between(member, viewer)->query.attribute, NetworkAttribute::residency);
}

TEST(SharedTrainingTest, DiscoverableLabelsNameEachRosterInOrder) {
    UserModel member = withResidency(kGpr, 2019, "other", 2020);
    member.dentalSchool = "  University of Michigan School of Dentistry ";
    member.jobPos = "endodontist";
    member.city = " Ann Arbor ";
    member.state = " MI ";
    const std::string gprLabel(ResidencyProgram::fromJson(kGpr)->label());
    EXPECT_EQ(discoverableAttributeLabels(member),
              (std::vector<std::string>{residencyInstitution(gprLabel) + " " + abbreviateSpecialty(gprLabel),
                                        abbreviateInstitution("University of Michigan School of Dentistry"),
                                        std::string(JobPosition(JobPosition::endodontist).label()), "Ann Arbor, MI"}));
    UserModel student;
    student.jobPos = "dentalStudent";
    student.city = "Austin";
    EXPECT_EQ(discoverableAttributeLabels(student), (std::vector<std::string>{"Austin"}));
    // No school, programme, cohort specialty or city: nothing.
    EXPECT_TRUE(discoverableAttributeLabels(UserModel{}).empty());
}

TEST(SharedTrainingLineTest, OneButtonNamedWithTheLineAndTheRoster) {
    viewtest::startGtk();
    UserModel member = withSchool("s1", "University of Michigan School of Dentistry", 2027);
    UserModel viewer = withSchool("s1", "Michigan", 2027);
    SharedTrainingLine line(member, viewer);
    ASSERT_TRUE(line.training());
    EXPECT_TRUE(line.get_visible());
    const std::string school = abbreviateInstitution("University of Michigan School of Dentistry");
    EXPECT_EQ(std::string(atk_object_get_name(line.get_accessible()->gobj())), "Classmates at " + school +
                                      ", class of 2027. See people from University of Michigan School of Dentistry");
    EXPECT_EQ(atk_object_get_role(line.get_accessible()->gobj()), ATK_ROLE_PUSH_BUTTON);
    EXPECT_TRUE(line.get_can_focus());
    SharedTrainingLine none(member, withSchool("s2", "Elsewhere", 2027));
    EXPECT_FALSE(none.training());
    EXPECT_FALSE(none.get_visible());
}

}  // namespace
