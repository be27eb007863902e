// The credential and position pills and the membership heading, built as
// widgets: which pills show, in what order, with which keys and look, and
// the rules of the detail line and of leading with a title.
#include <gtest/gtest.h>
#include <gtkmm/flowboxchild.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <string>
#include <vector>

#include "app/views/shared/user/credential_pills.h"
#include "app/views/shared/user/membership_position_heading.h"
#include "app/views/shared/user/position_pill.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace {

using quorvane::CredentialPills;
using quorvane::MembershipPositionHeading;
using quorvane::OrganizationMembershipModel;
using quorvane::OrganizationRoleType;
using quorvane::PositionPill;

OrganizationMembershipModel membershipOf(OrganizationRoleType role, std::optional<std::string> title) {
    OrganizationMembershipModel m;
    m.roleType = role;
    m.title = std::move(title);
    return m;
}

std::vector<std::string> pillKeys(CredentialPills& pills) {
    std::vector<std::string> keys;
    for (Gtk::Widget* child : pills.get_children())
        if (auto* slot = dynamic_cast<Gtk::FlowBoxChild*>(child)) keys.push_back(slot->get_child()->get_name());
    return keys;
}

class PillsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { quorvane::uitest::ensureGtk(); }
};

TEST_F(PillsTest, CredentialPillsShowEachFlagInOrderAndNothingWithout) {
    struct Case {
        bool licensed;
        bool team;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {false, false, {}},
        {true, false, {"credentialPills.licensedDentist"}},
        {false, true, {"credentialPills.quorvaneTeam"}},
        {true, true, {"credentialPills.licensedDentist", "credentialPills.quorvaneTeam"}},
    };
    for (const Case& c : cases) {
        CredentialPills pills({.licensedDentist = c.licensed, .quorvaneTeam = c.team});
        EXPECT_EQ(pillKeys(pills), c.keys);
        EXPECT_EQ(pills.get_visible(), !c.keys.empty());
        if (c.keys.empty()) {
            int minimum = 0, natural = 0;
            pills.get_preferred_height(minimum, natural);
            EXPECT_EQ(natural, 0);  // takes no space
        }
    }
    CredentialPills both({.licensedDentist = true, .quorvaneTeam = true});
    auto* first = dynamic_cast<Gtk::FlowBoxChild*>(both.get_children().front())->get_child();
    const auto a11y = quorvane::uitest::accessibleOf(*first);
    EXPECT_EQ(a11y.name, "Licensed Dentist");
    CredentialPills compact({.licensedDentist = true, .compact = true});
    auto* small = dynamic_cast<Gtk::FlowBoxChild*>(compact.get_children().front())->get_child();
    EXPECT_TRUE(small->get_style_context()->has_class("compact"));
}

TEST_F(PillsTest, LeadershipTitlesGetTheFilledPillWithTheSchoolIcon) {
    struct Case {
        std::optional<std::string> title;
        bool shown;
        bool leadership;
    };
    const Case cases[] = {
        {std::nullopt, false, false},   {std::string("   "), false, false},
        {std::string("Dean"), true, true}, {std::string("  dEaN "), true, true},
        {std::string("Program Director"), true, true},
        {std::string("Professor"), true, false}, {std::string("Head of smiles"), true, false},
    };
    for (const Case& c : cases) {
        PositionPill pill(c.title);
        const std::string label = c.title.value_or("(none)");
        EXPECT_EQ(pill.shown(), c.shown) << label;
        EXPECT_EQ(pill.get_visible(), c.shown) << label;
        if (!c.shown) continue;
        EXPECT_EQ(pill.get_name(), "positionPill");
        EXPECT_EQ(pill.leadership(), c.leadership) << label;
        EXPECT_EQ(pill.get_style_context()->has_class("leadership"), c.leadership) << label;
        EXPECT_EQ(!quorvane::viewtest::findAll(&pill, "positionPill.leadershipIcon", false).empty(), c.leadership)
            << label;
        EXPECT_EQ(pill.text().get_ellipsize(), Pango::ELLIPSIZE_END);
    }
    PositionPill trimmed(std::string("  Dean  "));
    EXPECT_EQ(trimmed.text().get_text(), "Dean");
}

TEST_F(PillsTest, TheDetailLineJoinsRoleAndDetail) {
    struct Case {
        OrganizationRoleType role;
        std::string detail;
        std::string line;
    };
    const Case cases[] = {
        {OrganizationRoleType::faculty, "School of Dentistry", "Faculty · School of Dentistry"},
        {OrganizationRoleType::programDirector, "  Ortho  ", "Program Director · Ortho"},
        {OrganizationRoleType::locumTenens, "", "Locum Tenens"},
        {OrganizationRoleType::resident, "   ", "Resident"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MembershipPositionHeading::detailLine(membershipOf(c.role, std::nullopt), c.detail), c.line);
}

TEST_F(PillsTest, StudentsResidentsAndAlumniNeverLeadWithTheirTitle) {
    struct Case {
        OrganizationRoleType role;
        std::optional<std::string> title;
        bool leads;
    };
    const Case cases[] = {
        {OrganizationRoleType::resident, std::string("Chief Resident"), false},
        {OrganizationRoleType::student, std::string("Class President"), false},
        {OrganizationRoleType::alumni, std::string("Dean"), false},
        {OrganizationRoleType::faculty, std::string("Dean"), true},
        {OrganizationRoleType::owner, std::string("  "), false},
        {OrganizationRoleType::member, std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MembershipPositionHeading::leadsWithTitle(membershipOf(c.role, c.title)), c.leads)
            << c.title.value_or("(none)");
}

TEST_F(PillsTest, AHeadingWithABlankTitleShowsOnlyItsDetailLine) {
    MembershipPositionHeading blank(membershipOf(OrganizationRoleType::faculty, std::string("  ")), "Perio");
    EXPECT_FALSE(blank.pill().shown());
    ASSERT_NE(blank.detail(), nullptr);
    EXPECT_EQ(blank.detail()->get_name(), "membershipPositionHeading.detail");
    EXPECT_EQ(blank.detail()->get_text(), "Faculty · Perio");
    EXPECT_EQ(blank.detail()->get_lines(), 2);
    MembershipPositionHeading titled(membershipOf(OrganizationRoleType::faculty, std::string("Dean")), "");
    EXPECT_TRUE(titled.pill().leadership());
    EXPECT_EQ(titled.detail()->get_text(), "Faculty");
}

}  // namespace
