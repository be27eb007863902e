// The navigation model: which entries each member sees, in which sections,
// what the me hub lists, and the texts of the badges.
#include <gtest/gtest.h>

#include <algorithm>

#include <unordered_set>

#include "app/views/main/nav/nav_model.h"

using namespace quorvane;

namespace {

std::vector<std::string> keys(const std::vector<NavEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(navIdKey(e.id));
    return out;
}

NavContext everything() {
    NavContext c;
    c.canGrade = c.hasCalibrationRounds = c.isStudent = c.isAdmin = true;
    c.filesEnabled = c.jobsEnabled = c.mapEnabled = true;
    return c;
}

}  // namespace

TEST(NavModelTest, EntriesFollowTheContext) {
    struct Case {
        const char* name;
        NavContext context;
        std::vector<std::string> rail;
        std::vector<std::string> hub;
    };
    NavContext plain;
    NavContext filesAndJobs;
    filesAndJobs.filesEnabled = filesAndJobs.jobsEnabled = true;
    NavContext grader;
    grader.canGrade = true;
    NavContext admin;
    admin.isAdmin = true;
    NavContext mapOn;
    mapOn.mapEnabled = true;
    const std::vector<Case> cases = {
        {"nothing on", plain, {"feed", "spaces", "messages", "credentials", "personal", "colleagues"},
         {"personal", "colleagues"}},
        {"files and jobs on",
         filesAndJobs,
         {"feed", "spaces", "messages", "credentials", "personal", "jobs", "files", "colleagues"},
         {"personal", "jobs", "files", "colleagues"}},
        {"a grader", grader, {"feed", "spaces", "messages", "credentials", "personal", "to-grade", "colleagues"},
         {"personal", "to-grade", "colleagues"}},
        {"an administrator", admin, {"feed", "spaces", "messages", "credentials", "personal", "colleagues", "admin"},
         {"personal", "colleagues", "admin"}},
        {"the map on", mapOn, {"feed", "spaces", "messages", "credentials", "personal", "colleagues", "map"},
         {"personal", "colleagues", "map"}},
        {"everything",
         everything(),
         {"feed", "spaces", "messages", "credentials", "personal", "my-progress", "to-grade", "calibration", "jobs",
          "files", "colleagues", "map", "admin"},
         {"personal", "my-progress", "to-grade", "calibration", "jobs", "files", "colleagues", "map", "admin"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keys(navEntriesFor(c.context)), c.rail) << c.name;
        EXPECT_EQ(keys(meEntriesFor(c.context)), c.hub) << c.name;
    }
}

TEST(NavModelTest, SectionsKeepTheGroupOrderAndLeaveEmptyGroupsOut) {
    NavContext filesAndJobs;
    filesAndJobs.filesEnabled = filesAndJobs.jobsEnabled = true;
    auto sections = navSections(navEntriesFor(filesAndJobs));
    ASSERT_EQ(sections.size(), 3u);  // no staff tools
    EXPECT_EQ(sections[0].first, NavGroup::core);
    EXPECT_EQ(keys(sections[0].second), (std::vector<std::string>{"feed", "spaces", "messages", "credentials"}));
    EXPECT_EQ(sections[1].first, NavGroup::work);
    EXPECT_EQ(keys(sections[1].second), (std::vector<std::string>{"personal", "jobs", "files"}));
    EXPECT_EQ(sections[2].first, NavGroup::network);
    EXPECT_EQ(navGroupTitle(NavGroup::core), std::nullopt);
    EXPECT_EQ(*navGroupTitle(NavGroup::staff), "Staff tools");

    auto hub = navSections(meEntriesFor(everything()));
    ASSERT_EQ(hub.size(), 3u);
    EXPECT_EQ(hub[0].first, NavGroup::work);
    EXPECT_EQ(hub[2].first, NavGroup::staff);
    EXPECT_EQ(keys(hub[2].second), std::vector<std::string>{"admin"});
}

TEST(NavModelTest, EntriesCarryTheirLocationsLabelsAndBadges) {
    auto all = navEntriesFor(everything());
    ASSERT_EQ(all.size(), 13u);
    auto find = [&](NavId id) { return *std::find_if(all.begin(), all.end(), [id](auto& e) { return e.id == id; }); };
    EXPECT_EQ(find(NavId::feed).route, "/?tab=feed");
    EXPECT_EQ(find(NavId::admin).route, "/?tab=admin");
    EXPECT_EQ(find(NavId::credentials).route, "/settings/credentials");
    EXPECT_EQ(find(NavId::credentials).label, "Credentials & CE");
    EXPECT_EQ(find(NavId::credentials).group, NavGroup::core);
    EXPECT_FALSE(find(NavId::credentials).tab);
    EXPECT_EQ(find(NavId::myProgress).route, "/me/progress");
    EXPECT_EQ(find(NavId::toGrade).route, "/grading");
    EXPECT_EQ(find(NavId::toGrade).badge, NavBadge::toGrade);
    EXPECT_EQ(find(NavId::messages).badge, NavBadge::unreadMessages);
    EXPECT_EQ(find(NavId::map).tab, MainTab::map);
    EXPECT_EQ(find(NavId::jobs).toString(), "NavEntry(jobs)");
    // Entries are equal by id and group alone.
    NavEntry relabelled = find(NavId::jobs);
    relabelled.label = "Work";
    EXPECT_EQ(relabelled, find(NavId::jobs));
}

TEST(NavModelTest, ContextsAreEqualAndHashedOverAllNineFields) {
    NavContext a;
    a.professionalRoles = {"dentist"};
    NavContext b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    std::vector<NavContext> variants(10, a);
    variants[0].professionalRoles = {"dentist", "owner"};
    variants[1].goals = {"learn"};
    variants[2].canGrade = true;
    variants[3].hasCalibrationRounds = true;
    variants[4].isStudent = true;
    variants[5].isAdmin = true;
    variants[6].filesEnabled = true;
    variants[7].jobsEnabled = true;
    variants[8].mapEnabled = true;
    variants[9].professionalRoles = {};
    std::unordered_set<NavContext, NavContextHash> seen{a};
    for (const auto& v : variants) {
        EXPECT_NE(v, a);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 11u);
}

TEST(NavModelTest, BadgeTextsAndLabels) {
    struct Case {
        int count;
        std::string text;
        std::string label;
    };
    for (const Case& c : std::vector<Case>{{0, "0", "Messages"},
                                           {7, "7", "Messages, 7 unread"},
                                           {99, "99", "Messages, 99 unread"},
                                           {100, "99+", "Messages, 100 unread"},
                                           {2500, "99+", "Messages, 2500 unread"}}) {
        EXPECT_EQ(navBadgeText(c.count), c.text) << c.count;
        EXPECT_EQ(navBadgeAccessibleLabel("Messages", c.count), c.label) << c.count;
    }
}

TEST(NavModelTest, ThePhoneBarsFiveDestinations) {
    const auto& all = phoneNavDestinations();
    ASSERT_EQ(all.size(), 5u);
    std::vector<std::string> ids, crumbs;
    for (const auto& d : all) {
        ids.push_back(d.id);
        crumbs.push_back(d.breadcrumb);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"feed", "spaces", "messages", "ce", "me"}));
    EXPECT_EQ(crumbs, (std::vector<std::string>{"FeedPageTabPressed", "SpacesPageTabPressed", "ChatPageTabPressed",
                                                "CETabPressed", "MeTabPressed"}));
    EXPECT_FALSE(phoneNavDestination(PhoneNavDestination::ce).tab);
    EXPECT_EQ(phoneNavDestination(PhoneNavDestination::me).tab, MainTab::me);
    EXPECT_NE(phoneNavDestination(PhoneNavDestination::ce).icon, phoneNavDestination(PhoneNavDestination::me).icon);
}
