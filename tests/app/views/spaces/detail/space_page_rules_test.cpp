// The rules and words of a space's page, as tables: who gets the member
// view, the tabs by space kind and role, the initials, terms, counts and
// kinds, the directions link, who may leave, the locked panel, the order
// of a school's courses, and the description's forms and limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/views/spaces/detail/space_description.h"
#include "app/views/spaces/detail/space_detail_rules.h"
#include "app/views/spaces/detail/space_labels.h"
#include "platform/http/vexo_exception.h"

namespace quorvane {
namespace {

SpaceModel makeSpace(const std::string& id = "s1") {
    SpaceModel s;
    s.id = id;
    s.name = "Space " + id;
    s.ownerId = "owner";
    return s;
}

SpaceMemberModel memberEntry(const std::string& id, SpaceRole role, bool active = true) {
    SpaceMemberModel m;
    m.userId = id;
    m.role = role;
    m.isActive = active;
    return m;
}

platform::DateTime day(int y, int m, int d) { return platform::DateTime::utc(y, m, d); }

TEST(SpacePageRulesTest, ShowsSpaceContentFollowsLockReadabilityAndMembership) {
    struct Case {
        const char* what;
        bool locked;
        std::optional<bool> readable;
        std::string visibility;
        std::optional<SpaceRole> role;
        bool admin;
        std::optional<std::string> viewer;
        bool expected;
    };
    const std::vector<Case> cases{
        {"locked, even for the owner", true, std::nullopt, "public", SpaceRole::owner, false, "owner", false},
        {"a member by the inline list", false, std::nullopt, "private", std::nullopt, false, "m1", true},
        {"the owner by id", false, std::nullopt, "private", std::nullopt, false, "owner", true},
        {"a role alone", false, std::nullopt, "private", SpaceRole::member, false, std::nullopt, true},
        {"the platform administrator", false, std::nullopt, "private", std::nullopt, true, "x", true},
        {"a stranger", false, std::nullopt, "public", std::nullopt, false, "x", false},
        {"no viewer", false, std::nullopt, "public", std::nullopt, false, std::nullopt, false},
        {"readable public, stranger", false, true, "public", std::nullopt, false, "x", false},
        {"readable organization, stranger", false, true, "organization", std::nullopt, false, "x", true},
        {"readable public, member", false, true, "public", SpaceRole::member, false, "x", true},
        {"unreadable, member", false, false, "organization", SpaceRole::member, false, "m1", false},
    };
    for (const Case& c : cases) {
        SpaceModel s = makeSpace();
        s.contentLocked = c.locked;
        s.contentReadable = c.readable;
        s.visibility = c.visibility;
        s.currentUserRole = c.role;
        s.isQuorvaneAdmin = c.admin;
        s.members = {memberEntry("m1", SpaceRole::member), memberEntry("gone", SpaceRole::member, false)};
        EXPECT_EQ(showsSpaceContent(s, c.viewer), c.expected) << c.what;
    }
    SpaceModel s = makeSpace();
    s.members = {memberEntry("gone", SpaceRole::member, false)};
    EXPECT_FALSE(showsSpaceContent(s, std::string("gone"))) << "an inactive entry is no member";
}

TEST(SpacePageRulesTest, TabsFollowTheSpaceKindAndTheViewersRole) {
    struct Case {
        const char* what;
        std::optional<std::string> templateId;
        SpaceType type;
        std::optional<SubspaceKind> kind;
        std::optional<SpaceRole> role;
        bool admin;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"a study club member", "study_club", SpaceType::public_, std::nullopt, SpaceRole::member, false,
         {"Posts", "Members"}},
        {"a course run by an admin", "dental_school", SpaceType::dentalSchool, SubspaceKind::course, SpaceRole::admin,
         false, {"Posts", "Assignments", "Students", "Members"}},
        {"a course's plain member", "dental_school", SpaceType::dentalSchool, SubspaceKind::course, SpaceRole::member,
         false, {"Posts", "Members"}},
        {"a school root's owner", "dental_school", SpaceType::dentalSchool, std::nullopt, SpaceRole::owner, false,
         {"Posts", "Students", "Members"}},
        {"a school's practice location", "dental_school", SpaceType::dentalSchool, SubspaceKind::practiceLocation,
         SpaceRole::owner, false, {"Posts", "Members"}},
        {"the platform administrator in a school", "dental_school", SpaceType::dentalSchool, std::nullopt, std::nullopt,
         true, {"Posts", "Members"}},
        {"a school by type alone", std::nullopt, SpaceType::dentalSchool, std::nullopt, SpaceRole::admin, false,
         {"Posts", "Students", "Members"}},
        {"a template wins over the type", "study_club", SpaceType::dentalSchool, std::nullopt, SpaceRole::admin, false,
         {"Posts", "Members"}},
        {"a course without a school, managed by the administrator", "study_club", SpaceType::public_,
         SubspaceKind::course, std::nullopt, true, {"Posts", "Assignments", "Members"}},
    };
    for (const Case& c : cases) {
        SpaceModel s = makeSpace();
        s.templateId = c.templateId;
        s.type = c.type;
        s.subspaceKind = c.kind;
        s.currentUserRole = c.role;
        s.isQuorvaneAdmin = c.admin;
        std::vector<std::string> labels;
        for (SpaceDetailTab t : spaceDetailTabs(s)) labels.push_back(spaceDetailTabLabel(t));
        EXPECT_EQ(labels, c.expected) << c.what;
    }
}

TEST(SpacePageRulesTest, NotFoundIsA404AnswerOrItsText) {
    platform::Response answer;
    answer.statusCode = 404;
    platform::RequestOptions options;
    EXPECT_TRUE(isSpaceNotFoundError(std::make_exception_ptr(platform::VexoException::badResponse(options, answer))));
    answer.statusCode = 500;
    EXPECT_FALSE(isSpaceNotFoundError(std::make_exception_ptr(platform::VexoException::badResponse(options, answer))));
    EXPECT_TRUE(isSpaceNotFoundError(std::make_exception_ptr(std::runtime_error("Exception: status: 404 missing"))));
    EXPECT_FALSE(isSpaceNotFoundError(std::make_exception_ptr(std::runtime_error("status: 500"))));
    EXPECT_FALSE(isSpaceNotFoundError(std::make_exception_ptr(42)));
    EXPECT_FALSE(isSpaceNotFoundError(nullptr));
}

TEST(SpacePageRulesTest, InitialsTermsCountsAndKinds) {
    const std::vector<std::pair<std::string, std::string>> initials{
        {"", "?"}, {"   ", "?"}, {"#general", "?"}, {"42 Dental", "4D"}, {"dental", "D"},
        {"dental study club", "DS"}, {"~x Ortho", "O"}, {"  a\t\tb  ", "AB"}};
    for (const auto& [name, expected] : initials) EXPECT_EQ(spaceInitials(name), expected) << "'" << name << "'";

    struct Term {
        std::optional<platform::DateTime> start, end;
        std::optional<std::string> expected;
    };
    const std::vector<Term> terms{
        {std::nullopt, day(2026, 5, 1), std::nullopt},
        {day(2026, 3, 1), std::nullopt, "Spring 2026"},
        {day(2025, 6, 15), std::nullopt, "Summer 2025"},
        {day(2025, 8, 25), day(2026, 5, 15), "2025-26"},
        {day(2026, 1, 10), day(2026, 12, 20), "2026"},
        {day(2025, 8, 25), day(2025, 12, 20), "Fall 2025"},
        {day(2026, 9, 1), day(2026, 1, 1), "Fall 2026"},
        {day(2099, 1, 1), day(2100, 6, 1), "2099-00"},
        {day(2025, 5, 31), std::nullopt, "Spring 2025"},
        {day(2025, 7, 31), std::nullopt, "Summer 2025"},
    };
    for (const Term& t : terms) EXPECT_EQ(courseTermLabel(t.start, t.end), t.expected);

    SpaceModel s = makeSpace();
    s.memberCount = 0;
    s.members = {memberEntry("a", SpaceRole::member), memberEntry("b", SpaceRole::member),
                 memberEntry("c", SpaceRole::admin)};
    EXPECT_EQ(spaceMemberCount(s), 3);
    s.memberCount = 12;
    EXPECT_EQ(spaceMemberCount(s), 12);
    s.memberCount = 0;
    s.members.clear();
    EXPECT_EQ(spaceMemberCount(s), std::nullopt);

    struct Kind {
        std::optional<SubspaceKind> kind;
        std::optional<std::string> templateName, templateId;
        SpaceType type;
        std::optional<std::string> expected;
    };
    const std::vector<Kind> kinds{
        {SubspaceKind::course, "Ignored", "study_club", SpaceType::public_, "Course"},
        {SubspaceKind::practiceLocation, std::nullopt, std::nullopt, SpaceType::public_, "Practice Location"},
        {std::nullopt, "  Study Group  ", "study_club", SpaceType::public_, "Study Group"},
        {std::nullopt, "   ", "study_club", SpaceType::public_, "Study Club"},
        {std::nullopt, std::nullopt, "org_root", SpaceType::public_, "Organization"},
        {std::nullopt, std::nullopt, std::nullopt, SpaceType::dentalSchool, "Dental School"},
        {std::nullopt, std::nullopt, std::nullopt, SpaceType::privatePractice, "Private Practice"},
        {std::nullopt, std::nullopt, std::string(), SpaceType::public_, std::nullopt},
    };
    for (const Kind& k : kinds) {
        SpaceModel space = makeSpace();
        space.subspaceKind = k.kind;
        space.templateName = k.templateName;
        space.templateId = k.templateId;
        space.type = k.type;
        EXPECT_EQ(spaceKindLabel(space), k.expected) << k.expected.value_or("(none)");
    }
}

TEST(SpacePageRulesTest, TheMetaLineShowsCountsOnlyWithPrivateDetailsAndTheBreakdownToManagers) {
    SpaceModel school = makeSpace();
    school.templateId = "dental_school";
    school.members = {memberEntry("f1", SpaceRole::owner), memberEntry("f2", SpaceRole::admin),
                      memberEntry("s1", SpaceRole::member), memberEntry("v", SpaceRole::viewer),
                      memberEntry("old", SpaceRole::member, false)};
    school.currentUserRole = SpaceRole::owner;
    auto texts = [](const std::vector<SpaceMetaItem>& items) {
        std::vector<std::string> out;
        for (const auto& i : items) out.push_back(i.text);
        return out;
    };
    EXPECT_EQ(texts(spaceMetaItems(school, true)), (std::vector<std::string>{"Dental School", "2 faculty", "1 student"}));
    EXPECT_EQ(spaceMetaLineLabel(spaceMetaItems(school, true)), "Dental School, 2 faculty, 1 student");
    school.currentUserRole = SpaceRole::member;
    EXPECT_EQ(texts(spaceMetaItems(school, true)), (std::vector<std::string>{"Dental School", "5 members"}));
    EXPECT_EQ(texts(spaceMetaItems(school, false)), (std::vector<std::string>{"Dental School"}));
    SpaceModel course = makeSpace();
    course.subspaceKind = SubspaceKind::course;
    course.startsAt = day(2025, 8, 25);
    course.endsAt = day(2025, 12, 20);
    course.memberCount = 1;
    EXPECT_EQ(texts(spaceMetaItems(course, true)), (std::vector<std::string>{"Course \u00b7 Fall 2025", "1 member"}));
    EXPECT_EQ(spaceMetaItems(course, false).front().icon, std::optional<std::string>("menu_book"));
    EXPECT_EQ((SpaceMetaItem{"a", std::nullopt}).toString(), "SpaceMetaItem(a)");

    SpaceModel hidden = makeSpace();
    hidden.isPrivate = true;
    EXPECT_FALSE(spaceShowsPrivateDetails(hidden, std::string("x")));
    EXPECT_FALSE(spaceShowsPrivateDetails(hidden, std::nullopt));
    EXPECT_TRUE(spaceShowsPrivateDetails(hidden, std::string("owner")));
    hidden.isPrivate = false;
    EXPECT_TRUE(spaceShowsPrivateDetails(hidden, std::nullopt));
}

TEST(SpacePageRulesTest, DirectionsCarryTheAddressEncoded) {
    EXPECT_EQ(directionsUri("1 Main St, Springfield"),
              "https://www.google.com/maps/dir/?api=1&destination=1%20Main%20St%2C%20Springfield");
    EXPECT_EQ(directionsUri("a&b=c?#", "maps.example.test"),
              "https://maps.example.test/maps/dir/?api=1&destination=a%26b%3Dc%3F%23");
}

TEST(SpacePageRulesTest, LeavingIsForMembersWhoDoNotOwnItAndNotForSchools) {
    struct Case {
        const char* what;
        std::string viewer;
        std::optional<std::string> templateId;
        SpaceType type;
        bool expected;
    };
    const std::vector<Case> cases{
        {"a member", "m1", "study_club", SpaceType::public_, true},
        {"no viewer", "", "study_club", SpaceType::public_, false},
        {"the owner", "owner", "study_club", SpaceType::public_, false},
        {"a stranger", "x", "study_club", SpaceType::public_, false},
        {"a school by template", "m1", "dental_school", SpaceType::public_, false},
        {"a school by type", "m1", std::nullopt, SpaceType::dentalSchool, false},
        {"the type does not count under a template", "m1", "dso", SpaceType::dentalSchool, true},
    };
    for (const Case& c : cases) {
        SpaceModel s = makeSpace();
        s.templateId = c.templateId;
        s.type = c.type;
        s.members = {memberEntry("m1", SpaceRole::member)};
        EXPECT_EQ(canSelfLeave(s, c.viewer), c.expected) << c.what;
    }
}

TEST(SpacePageRulesTest, TheLockedPanelByListingAndPolicy) {
    struct Case {
        bool isPrivate;
        std::string visibility;
        std::string title, body;
        bool canRequest;
    };
    const std::vector<Case> cases{
        {false, "organization", "Members only", "Request to join and an admin will review.", true},
        {false, "private", "Members only", "Request to join and an admin will review.", true},
        {true, "private", "This is a private space", "You need an invite to join.", false},
        {true, "organization", "Membership is approved by the organizers",
         "Send a request and an organizer will review it.", true},
        {true, "odd", "Membership is approved by the organizers", "Send a request and an organizer will review it.",
         true},
    };
    for (const Case& c : cases) {
        SpaceModel s = makeSpace();
        s.isPrivate = c.isPrivate;
        s.visibility = c.visibility;
        EXPECT_EQ(nonMemberLockedTitle(s), c.title) << c.visibility;
        EXPECT_EQ(nonMemberLockedBody(s), c.body) << c.visibility;
        EXPECT_EQ(nonMemberCanRequestToJoin(s), c.canRequest) << c.visibility;
    }
    EXPECT_EQ(requestJoinLabel(true, true), "Request pending");
    EXPECT_EQ(requestJoinLabel(false, true), "Sending\u2026");
    EXPECT_EQ(requestJoinLabel(false, false), "Request to Join");
    SpaceModel course = makeSpace();
    course.subspaceKind = SubspaceKind::course;
    EXPECT_EQ(openJoinLabel(course, false), "Request to Join");
    EXPECT_EQ(openJoinLabel(makeSpace(), false), "Join Space");
    EXPECT_EQ(openJoinLabel(makeSpace(), true), "Request pending");
    SpaceModel described = makeSpace();
    described.description = "  ";
    described.isPrivate = false;
    EXPECT_FALSE(nonMemberShowsDescription(described));
    described.description = "Monthly reviews.";
    EXPECT_TRUE(nonMemberShowsDescription(described));
    described.isPrivate = true;
    described.visibility = "organization";
    EXPECT_FALSE(nonMemberShowsDescription(described));
    described.visibility = "public";
    EXPECT_TRUE(nonMemberShowsDescription(described));
}

TEST(SpacePageRulesTest, SchoolCoursesAreDatedFirstThenByNameIgnoringCase) {
    auto course = [](const std::string& id, const std::string& name, std::optional<platform::DateTime> start) {
        SpaceModel s = makeSpace(id);
        s.name = name;
        s.subspaceKind = SubspaceKind::course;
        s.startsAt = start;
        return s;
    };
    SpaceModel location = makeSpace("loc");
    location.subspaceKind = SubspaceKind::practiceLocation;
    const std::vector<SpaceModel> spaces{course("undated", "Anatomy", std::nullopt),
                                         course("jan", "Zeta", day(2025, 1, 10)),
                                         location,
                                         course("sep", "Omega", day(2024, 9, 2)),
                                         course("same-b", "beta", day(2026, 1, 1)),
                                         course("same-a", "Alpha", day(2026, 1, 1)),
                                         course("undated-b", "anatomy II", std::nullopt)};
    std::vector<std::string> ids;
    for (const SpaceModel& s : schoolCourses(spaces)) ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"sep", "jan", "same-a", "same-b", "undated", "undated-b"}));
    EXPECT_TRUE(schoolCourses({location}).empty());
    SpaceModel one = course("c", "C", day(2025, 8, 25));
    one.endsAt = day(2025, 12, 20);
    one.memberCount = 1;
    EXPECT_EQ(schoolCourseSubtitle(one), "Fall 2025 \u00b7 1 member");
    SpaceModel bare = course("b", "B", std::nullopt);
    EXPECT_EQ(schoolCourseSubtitle(bare), "");
    bare.members = {memberEntry("a", SpaceRole::member), memberEntry("b", SpaceRole::member)};
    EXPECT_EQ(schoolCourseSubtitle(bare), "2 members");
}

TEST(SpacePageRulesTest, DescriptionFormsAndLimits) {
    struct Case {
        const char* what;
        std::string text;
        std::string intro;
        std::optional<std::string> heading;
        std::vector<std::string> items;
    };
    const std::vector<Case> cases{
        {"empty", "", "", std::nullopt, {}},
        {"white space", "  \n\t ", "", std::nullopt, {}},
        {"one dashed line stays text", "Intro\n- one point", "Intro\n- one point", std::nullopt, {}},
        {"two dashed lines", "Intro\n- First\n- Second", "Intro", std::nullopt, {"First", "Second"}},
        {"numbers with . and )", "1. One\n2) Two", "", std::nullopt, {"One", "Two"}},
        {"a wrapped line joins its item", "- First\n  goes on\n\n- Second", "", std::nullopt,
         {"First goes on", "Second"}},
        {"bullets of every kind", "\u2022 a\n* b\n\u2023 c\n\u25aa d", "", std::nullopt, {"a", "b", "c", "d"}},
        {"inline capitalised", "Topics - Implants - Perio - Endo", "Topics", std::nullopt, {"Implants", "Perio", "Endo"}},
        {"inline lower case stays text", "Topics - implants - perio - endo", "Topics - implants - perio - endo",
         std::nullopt, {}},
        {"three pieces make a list", "We cover - Implants - Perio", "We cover", std::nullopt, {"Implants", "Perio"}},
        {"two pieces stay text", "We cover - Implants", "We cover - Implants", std::nullopt, {}},
        {"leading bullet form", "- Implants - perio", "", std::nullopt, {"Implants", "perio"}},
        {"trailing label", "We meet monthly. What we cover:\n- Cases\n- Papers", "We meet monthly.", "What we cover",
         {"Cases", "Papers"}},
        {"a label alone", "Topics:\n- Cases\n- Papers", "", "Topics", {"Cases", "Papers"}},
        {"a label of 42 stays", std::string(41, 'a') + ":\n- Cases\n- Papers", std::string(41, 'a') + ":",
         std::nullopt, {"Cases", "Papers"}},
        {"a label of 41 is a heading", std::string(40, 'a') + ":\n- Cases\n- Papers", "", std::string(40, 'a'),
         {"Cases", "Papers"}},
        {"item ends", "- Wait...\n- Done.\n- Semi;\n- Comma, ", "", std::nullopt, {"Wait...", "Done", "Semi", "Comma"}},
        {"CR LF", "Intro\r\n- First\r\n- Second\r\n", "Intro", std::nullopt, {"First", "Second"}},
        {"no list, no heading", "Just text:", "Just text:", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        const SpaceDescription d = parseSpaceDescription(c.text);
        EXPECT_EQ(d.intro, c.intro) << c.what;
        EXPECT_EQ(d.listHeading, c.heading) << c.what;
        EXPECT_EQ(d.items, c.items) << c.what;
    }
    EXPECT_TRUE(parseSpaceDescription("  ").isEmpty());
    SpaceDescription headingOnly;
    headingOnly.listHeading = "x";
    EXPECT_TRUE(headingOnly.isEmpty()) << "a heading alone is empty";
    EXPECT_TRUE(parseSpaceDescription("- a\n- b").hasList());
}

}  // namespace
}  // namespace quorvane
