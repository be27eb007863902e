// The rules of the profile's sections: the bio cut, a membership's dates
// and length, the roles text, the contact rows and hint, the summary
// figures, the completeness items, the header's positions and the groups
// each section keeps, and the locations and schedules they show.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/organization/organization_membership_group.h"
#include "app/models/schedule/organization_location.h"
#include "app/models/schedule/schedule_pattern.h"
#include "app/models/user/user_model.h"
#include "app/views/profile/view/profile_page/profile_facts.h"
#include "app/views/schedule/widgets/smart_schedule_display.h"

using namespace quorvane;
using Json = nlohmann::ordered_json;

namespace {

OrganizationMembershipModel seat(const std::string& id, const std::string& role, bool current = true,
                                 const std::string& status = "active", bool primary = false,
                                 std::optional<std::string> title = std::nullopt) {
    Json j{{"id", id},         {"userId", "u-1"},        {"organizationId", "org-" + id},
           {"roleType", role}, {"isCurrent", current},   {"isPrimary", primary},
           {"membershipStatus", status}};
    if (title) j["title"] = *title;
    return OrganizationMembershipModel::fromJson(j);
}

OrganizationMembershipGroup group(std::vector<OrganizationMembershipModel> all) {
    OrganizationMembershipGroup g;
    g.organizationId = all.front().organizationId;
    for (auto& m : all) {
        if (!g.currentMembership && m.isCurrentAndActive()) g.currentMembership = m;
        else g.otherMemberships.push_back(m);
    }
    return g;
}

platform::DateTime day(int y, int m, int d) { return platform::DateTime::utc(y, m, d); }

}  // namespace

TEST(ProfileSectionsRules, DurationByDays) {
    const platform::DateTime start = day(2020, 1, 1);
    struct Case {
        int days;
        const char* text;
    };
    const Case cases[] = {
        {0, "< 1 mo"},      {29, "< 1 mo"},       {30, "1 mo"},         {60, "2 mos"},
        {359, "11 mos"},    {360, "11 mos"},      {364, "11 mos"},      {365, "1 yr"},
        {400, "1 yr 1 mo"}, {729, "1 yr 11 mos"}, {730, "2 yrs"},       {1096, "3 yrs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(profileCalculateDuration(start, start.addDays(c.days), day(2030, 1, 1)), std::optional<std::string>(c.text));
    }
    EXPECT_EQ(profileCalculateDuration(std::nullopt, start, start), std::nullopt);
    // No end: up to now.
    EXPECT_EQ(profileCalculateDuration(start, std::nullopt, start.addDays(60)), std::optional<std::string>("2 mos"));
    // An end before the start gives no length at all.
    EXPECT_EQ(profileCalculateDuration(start, start.addDays(-40), start), std::nullopt);
}

TEST(ProfileSectionsRules, DateRange) {
    EXPECT_EQ(profileFormatDateRange(std::nullopt, std::nullopt), "Start date unknown");
    EXPECT_EQ(profileFormatDateRange(day(2020, 3, 15), std::nullopt), "Mar 2020 - Present");
    EXPECT_EQ(profileFormatDateRange(day(2019, 12, 1), day(2023, 1, 1)), "Dec 2019 - Jan 2023");
}

TEST(ProfileSectionsRules, BioCutAtThreeHundredUnits) {
    const std::string exact(300, 'a');
    EXPECT_EQ(profileBioShown(exact).text, exact);
    EXPECT_FALSE(profileBioShown(exact).cut);
    const std::string longer(301, 'a');
    EXPECT_EQ(profileBioShown(longer).text, exact + "…");
    EXPECT_TRUE(profileBioShown(longer).cut);
    // White space after the 300th unit is dropped before the ellipsis.
    EXPECT_EQ(profileBioShown(std::string(297, 'a') + "   tail").text, std::string(297, 'a') + "…");
    // An emoji (two units) across unit 300 is left out whole: the text stays valid UTF-8.
    const std::string emoji = "\xF0\x9F\x98\x80";
    const std::string across = std::string(299, 'a') + emoji + "b";
    EXPECT_EQ(profileUtf16Length(across), 302u);
    EXPECT_EQ(profileBioShown(across).text, std::string(299, 'a') + "…");
    EXPECT_TRUE(g_utf8_validate(profileBioShown(across).text.c_str(), -1, nullptr));
    // Ending exactly at unit 300 keeps it.
    const std::string fits = std::string(298, 'a') + emoji;
    EXPECT_EQ(profileBioShown(fits).text, fits);
    // Accented letters count one unit each, though two bytes long.
    const std::string accents = [] {
        std::string s;
        for (int i = 0; i < 300; ++i) s += "\xC3\xA9";
        return s;
    }();
    EXPECT_FALSE(profileBioShown(accents).cut);
}

TEST(ProfileSectionsRules, RolesAndRoleNames) {
    UserModel flags;
    flags.practiceOwner = true;
    flags.researcher = true;
    EXPECT_TRUE(profileHasProfessionalRoles(flags));
    EXPECT_EQ(profileBuildProfessionalRoles(flags), "Practice Owner • Researcher");
    UserModel none;
    EXPECT_FALSE(profileHasProfessionalRoles(none));
    EXPECT_FALSE(profileHasProfessionalInfo(none));
    none.npi = "1234567893";
    EXPECT_TRUE(profileHasProfessionalInfo(none));

    EXPECT_EQ(profileMembershipRoleDisplay(seat("s", "student", true, "active", false, "D3")), "D3");
    EXPECT_EQ(profileMembershipRoleDisplay(seat("s", "student")), "Student");
    EXPECT_EQ(profileMembershipRoleDisplay(seat("f", "faculty", true, "active", false, "Dean")), "Faculty");

    UserModel members;
    members.organizationMemberships = {seat("a", "resident", true, "active", false, "PGY-2"), seat("b", "owner")};
    EXPECT_EQ(profileBuildProfessionalRoles(members), "PGY-2 • Owner");

    OrganizationModel o;
    o.city = "Austin";
    EXPECT_EQ(profileFormatOrganizationLocation(o), "Austin");
    o.state = "TX";
    EXPECT_EQ(profileFormatOrganizationLocation(o), "Austin, TX");
}

TEST(ProfileSectionsRules, AnotherMembersPlaceNeverCarriesTheStreet) {
    UserModel m;
    m.address = "12 ELM ST";
    m.city = "PORTLAND";
    m.state = "OR";
    m.zipcode = "97201";
    EXPECT_TRUE(profileHasFullAddress(&m));
    const std::string own = profileBuildFullAddress(m);
    EXPECT_NE(own.find("97201"), std::string::npos);
    const std::string shown = profileBuildPublicPlace(m);
    EXPECT_EQ(shown.find("97201"), std::string::npos);
    EXPECT_EQ(shown.find("Elm"), std::string::npos);
    EXPECT_EQ(shown, "Portland, OR");
    UserModel streetOnly;
    streetOnly.address = "12 Elm St";
    EXPECT_FALSE(profileHasPublicPlace(&streetOnly));
    EXPECT_FALSE(profileHasFullAddress(nullptr));
}

TEST(ProfileSectionsRules, ContactRowsAndHints) {
    EXPECT_TRUE(profileContactRows(std::string("  "), std::nullopt).empty());
    const auto rows = profileContactRows(std::string("+1 555"), std::string("a@b.test"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].label, "Phone");
    EXPECT_EQ(rows[0].copyNoun, "Phone number");
    EXPECT_EQ(rows[1].label, "Email");

    struct Case {
        ProfileContactView view;
        bool sharing, loaded, any;
        const char* key;  // nullptr: no hint
    };
    const Case cases[] = {
        {ProfileContactView::owner, true, false, true, "profile_contact_owner_audience"},
        {ProfileContactView::owner, false, false, true, "profile_contact_owner_audience"},
        {ProfileContactView::colleague, true, true, false, "profile_contact_not_shared"},
        {ProfileContactView::colleague, true, true, true, nullptr},
        {ProfileContactView::colleague, true, false, false, nullptr},
        {ProfileContactView::other, true, false, false, "profile_contact_connections_only"},
    };
    for (const auto& c : cases) {
        const auto hint = profileContactHint(c.view, c.sharing, c.loaded, c.any);
        if (!c.key) {
            EXPECT_FALSE(hint.has_value());
            continue;
        }
        ASSERT_TRUE(hint.has_value());
        EXPECT_EQ(hint->key, c.key);
    }
    EXPECT_EQ(profileContactHint(ProfileContactView::other, true, false, false)->text,
              "Email and phone are shared only with colleagues.");
    EXPECT_EQ(profileContactHint(ProfileContactView::owner, false, false, false)->icon, "lock");
}

TEST(ProfileSectionsRules, SummaryPills) {
    struct Case {
        int practice, faculty;
        const char* value;
        const char* label;
    };
    const Case cases[] = {{0, 0, "0", "Positions"}, {1, 0, "1", "Practice"},    {2, 0, "2", "Practices"},
                          {0, 1, "1", "Faculty"},   {1, 1, "1 · 1", "Practice · Faculty"}};
    for (const auto& c : cases) {
        const auto [value, label] = profilePositionsPill(c.practice, c.faculty);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(label, c.label);
    }
    EXPECT_EQ(profileMembershipsPillLabel(1), "Membership");
    EXPECT_EQ(profileMembershipsPillLabel(3), "Memberships");
    const auto counts = profileSummaryCounts({group({seat("a", "owner")}), group({seat("b", "locum_tenens")}),
                                              group({seat("c", "program_director")}), group({seat("d", "guest")}),
                                              group({seat("e", "student")}), group({seat("f", "owner", false)})});
    EXPECT_EQ(counts.practice, 2);
    EXPECT_EQ(counts.faculty, 1);
    EXPECT_EQ(counts.memberships, 1);
}

TEST(ProfileSectionsRules, CompletenessItemsAndTabs) {
    UserModel m;
    m.jobPos = "generalDentist";
    m.dentalSchool = "UCSF";
    m.npi = "1234567893";
    const std::vector<OrganizationMembershipGroup> none;
    auto items = profileCompletenessItems(m, &none);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], std::make_pair(std::string("Education"), true));
    EXPECT_EQ(items[1], std::make_pair(std::string("Residency"), true));
    EXPECT_EQ(items[2], std::make_pair(std::string("NPI"), true));
    EXPECT_EQ(items[3], std::make_pair(std::string("Practice"), false));
    EXPECT_EQ(profileCompletenessItems(m, nullptr).size(), 3u);

    UserModel specialist;
    specialist.jobPos = "orthodontist";
    EXPECT_FALSE(profileCompletenessItems(specialist, &none)[1].second);
    UserModel student;
    student.jobPos = "dentalStudent";
    EXPECT_TRUE(profileCompletenessItems(student, &none)[2].second);

    EXPECT_EQ(profileCompletenessTab("Practice"), 4);
    EXPECT_EQ(profileCompletenessTab("Education"), 2);
    EXPECT_EQ(profileCompletenessTab("Residency"), 2);
    EXPECT_EQ(profileCompletenessTab("NPI"), 0);

    // A past practice membership inside a group whose current one is not a practice role:
    // the banner's item is done, the empty state's stricter test is not.
    const std::vector<OrganizationMembershipGroup> mixed{group({seat("g", "guest"), seat("o", "owner", false)})};
    EXPECT_TRUE(profileCompletenessItems(m, &mixed)[3].second);
    EXPECT_FALSE(profileHasCurrentPractice(mixed));
    EXPECT_TRUE(profileHasCurrentPractice({group({seat("o", "owner")})}));

    UserModel yearOnly;
    yearOnly.graduationYear = 2010;
    EXPECT_TRUE(profileHasEducation(yearOnly));
    EXPECT_FALSE(profileHasEducation(UserModel{}));
}

TEST(ProfileSectionsRules, HeaderPositionsAndKeptGroups) {
    const auto onlyFaculty = profileHeaderPositions({group({seat("f", "faculty")})});
    EXPECT_FALSE(onlyFaculty.clinical);
    ASSERT_TRUE(onlyFaculty.academic);
    const auto primaryLater = profileHeaderPositions(
        {group({seat("a", "associate")}), group({seat("b", "owner", true, "active", true)}), group({seat("m", "member")})});
    ASSERT_TRUE(primaryLater.clinical);
    EXPECT_EQ(primaryLater.clinical->id, "b");
    EXPECT_EQ(profileHeaderPositions({group({seat("m", "member")})}).clinical->id, "m");

    const std::vector<OrganizationMembershipGroup> groups{
        group({seat("m", "member")}), group({seat("p", "member", true, "pending")}), group({seat("o", "owner")}),
        group({seat("r", "researcher")}), group({seat("x", "associate", false)})};
    EXPECT_EQ(profileProfessionalBodyGroups(groups).size(), 1u);
    ASSERT_EQ(profilePracticeGroups(groups).size(), 1u);
    EXPECT_EQ(profilePracticeGroups(groups)[0].organizationId, "org-o");
    ASSERT_EQ(profileAcademicGroups(groups).size(), 1u);
    EXPECT_EQ(profileAcademicGroups(groups)[0].organizationId, "org-r");
}

TEST(ProfileSectionsRules, LocationsAndSchedules) {
    const auto l = OrganizationLocationModel::fromJson(Json{{"id", "l1"},
                                                            {"organizationId", "o1"},
                                                            {"name", "North"},
                                                            {"locationType", "satellite"},
                                                            {"addressLine1", "1 Main St"},
                                                            {"city", "Austin"},
                                                            {"state", "TX"},
                                                            {"postalCode", "78701"},
                                                            {"isActive", false}});
    EXPECT_EQ(l.shortAddress(), "Austin, TX");
    EXPECT_EQ(l.fullAddress(), "1 Main St, Austin, TX, 78701");
    EXPECT_FALSE(l.isActive);
    EXPECT_EQ(l.locationType->label(), "Satellite Office");
    EXPECT_EQ(OrganizationLocationModel::fromJson(Json{{"id", "l2"}, {"organization_id", "o1"}, {"name", "Bare"}}).fullAddress(), "");
    EXPECT_THROW(OrganizationLocationModel::fromJson(Json{{"name", "No id"}}), std::invalid_argument);
    EXPECT_THROW(OrganizationLocationModel::fromJson(Json{{"id", "x"}, {"organization_id", "o1"}, {"name", "n"}, {"isActive", "yes"}}),
                 std::invalid_argument);

    const auto p = SchedulePatternModel::fromJson(
        Json{{"id", "p1"},
             {"membership_id", "m1"},
             {"days",
              {{{"day_of_week", 5}, {"start_time", "08:00"}, {"end_time", "17:00"}},
               {{"day_of_week", 1}, {"start_time", "08:00"}, {"end_time", "17:00"}},
               {{"day_of_week", 3}, {"start_time", "08:00"}, {"end_time", "17:00"}}}}});
    EXPECT_EQ(p.scheduleSummary(), "Mon, Wed, Fri, 8:00 AM - 5:00 PM");
    EXPECT_THROW(SchedulePatternModel::fromJson(Json{{"id", "p"}, {"membership_id", "m1"}, {"days", {9}}}),
                 std::invalid_argument);

    const auto weekly = WorkScheduleModel::fromJson(Json{
        {"days",
         {{"1", {{"is_open", true}, {"open_time", "08:00"}, {"close_time", "17:00"}}},
          {"2", {{"is_open", true}, {"open_time", "08:00"}, {"close_time", "17:00"}}},
          {"3", {{"is_open", true}, {"open_time", "08:00"}, {"close_time", "17:00"}}},
          {"5", {{"is_open", true}, {"open_time", "09:00"}, {"close_time", "13:00"}}},
          {"0", {{"is_open", false}}}}}});
    EXPECT_EQ(workScheduleLine(weekly, true), "Mon-Wed 8am-5pm, Fri 9am-1pm");
    EXPECT_EQ(workScheduleLine(WorkScheduleModel{}, true), "");
    EXPECT_EQ(workScheduleLine(std::nullopt, false), "No schedule set");
    WorkScheduleModel hidden = weekly;
    hidden.isVisible = false;
    EXPECT_EQ(workScheduleLine(hidden, false), "");
}
