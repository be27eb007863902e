// The career rules: work history stints, the career timeline's merging,
// locum tenens clusters and order, the range and duration texts, and the
// map's pins.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/views/profile/utils/career_timeline.h"
#include "app/views/profile/utils/work_history.h"
#include "app/views/profile/widgets/career/career_map_pins.h"
#include "platform/time/clock.h"
#include "platform/ui/map/map_view.h"

using namespace quorvane;
using platform::DateTime;
using Json = nlohmann::ordered_json;

namespace {

using OptDate = std::optional<DateTime>;

OptDate day(const char* iso) { return DateTime::parse(iso); }

struct M {
    std::string id;
    std::string org;
    OrganizationRoleType role = OrganizationRoleType::associate;
    const char* start = nullptr;
    const char* end = nullptr;
    std::optional<std::string> title = std::nullopt;
    bool current = false;
};

OrganizationMembershipModel membership(const M& m) {
    OrganizationMembershipModel out;
    out.id = m.id;
    out.userId = "u";
    out.organizationId = m.org;
    out.roleType = m.role;
    if (m.start) out.startDate = day(m.start);
    if (m.end) out.endDate = day(m.end);
    out.title = m.title;
    out.isCurrent = m.current;
    return out;
}

CareerPlace place(const std::string& id, const std::string& name, std::optional<std::string> parent = std::nullopt,
                  std::optional<std::string> state = std::nullopt, std::optional<double> lat = std::nullopt,
                  std::optional<double> lng = std::nullopt, std::optional<std::string> city = std::nullopt) {
    return CareerPlace{id, name, std::move(parent), std::move(city), std::move(state), lat, lng};
}

CareerPlaces placesOf(std::initializer_list<CareerPlace> list) {
    CareerPlaces out;
    for (const auto& p : list) out[p.id] = p;
    return out;
}

const platform::FixedClock kJune2021(DateTime::local(2021, 6, 15, 12));

std::vector<std::string> ids(const std::vector<OrganizationMembershipModel>& ms) {
    std::vector<std::string> out;
    for (const auto& m : ms) out.push_back(m.id);
    return out;
}

// ---- Work history --------------------------------------------------------

TEST(WorkHistory, StintsFoldOnExactRoleDatesAndTitle) {
    struct Case {
        const char* name;
        std::vector<M> memberships;
        std::size_t stints;
        std::optional<std::string> firstLabel;
    };
    const std::vector<Case> cases{
        {"empty", {}, 0, std::nullopt},
        {"same position at two locations",
         {{"a", "l1", OrganizationRoleType::associate, "2019-03-01", "2021-06-01", "Associate"},
          {"b", "l2", OrganizationRoleType::associate, "2019-03-01", "2021-06-01", "Associate"}},
         1, "2 locations"},
        {"titles differ in case",
         {{"a", "l1", OrganizationRoleType::associate, "2019-03-01", nullptr, "Associate"},
          {"b", "l2", OrganizationRoleType::associate, "2019-03-01", nullptr, "associate"}},
         2, std::nullopt},
        {"titles differ by a trailing blank",
         {{"a", "l1", OrganizationRoleType::associate, "2019-03-01", nullptr, "Associate"},
          {"b", "l2", OrganizationRoleType::associate, "2019-03-01", nullptr, "Associate "}},
         2, std::nullopt},
        {"same day, another time of day",
         {{"a", "l1", OrganizationRoleType::associate, "2019-03-01T08:00:00Z"},
          {"b", "l2", OrganizationRoleType::associate, "2019-03-01T09:00:00Z"}},
         2, std::nullopt},
        {"another role", {{"a", "l1", OrganizationRoleType::associate}, {"b", "l2", OrganizationRoleType::owner}}, 2,
         std::nullopt},
    };
    for (const auto& c : cases) {
        std::vector<OrganizationMembershipModel> ms;
        for (const auto& m : c.memberships) ms.push_back(membership(m));
        const auto stints = groupWorkHistory(ms);
        EXPECT_EQ(stints.size(), c.stints) << c.name;
        if (!stints.empty()) EXPECT_EQ(stints.front().locationLabel(), c.firstLabel) << c.name;
    }
}

TEST(WorkHistory, TheBroadestScopeLeadsAndInheritedLocationsStandForTheirMembership) {
    auto all = membership({"all", "head"});
    all.membershipScope = MembershipScope::allLocations;
    auto single = membership({"single", "l1"});
    auto stints = groupWorkHistory({single, all});
    ASSERT_EQ(stints.size(), 1u);
    EXPECT_EQ(stints[0].primaryMembership().id, "all");
    EXPECT_EQ(stints[0].scope, MembershipScope::allLocations);
    EXPECT_TRUE(stints[0].locationIds.empty());
    EXPECT_EQ(stints[0].locationLabel(), "All locations");

    auto selected = membership({"sel", "head"});
    selected.membershipScope = MembershipScope::selectedLocations;
    selected.customFields = Json{{"inherited_locations", {"l2", "l3"}}};
    stints = groupWorkHistory({single, selected});
    ASSERT_EQ(stints.size(), 1u);
    EXPECT_EQ(stints[0].primaryMembership().id, "sel");
    EXPECT_EQ(stints[0].locationIds, (std::vector<std::string>{"l2", "l3", "l1"}));

    selected.customFields = Json{{"inherited_locations", Json::array()}};
    stints = groupWorkHistory({selected});
    EXPECT_EQ(stints[0].locationIds, std::vector<std::string>{"head"});
    EXPECT_EQ(stints[0].locationLabel(), std::nullopt);
}

TEST(WorkHistory, CurrencyNeedsAnActiveStatusAndOrdersTheStints) {
    auto flaggedButSuspended = membership({"s", "l1", OrganizationRoleType::associate, "2020-01-01", "2020-06-01"});
    flaggedButSuspended.isCurrent = true;
    flaggedButSuspended.status = MembershipStatus::suspended;
    auto stints = groupWorkHistory({flaggedButSuspended});
    EXPECT_FALSE(stints[0].isCurrent);
    EXPECT_EQ(stints[0].endDate, day("2020-06-01"));

    const auto current2015 = membership({"c", "l1", OrganizationRoleType::owner, "2015-01-01", nullptr, {}, true});
    const auto past2022 = membership({"p", "l1", OrganizationRoleType::associate, "2022-01-01", "2023-01-01"});
    const auto undated = membership({"u", "l1", OrganizationRoleType::partner});
    const auto past2018 = membership({"q", "l1", OrganizationRoleType::admin, "2018-01-01", "2019-01-01"});
    stints = groupWorkHistory({undated, past2018, past2022, current2015});
    std::vector<std::string> order;
    for (const auto& s : stints) order.push_back(s.primaryMembership().id);
    EXPECT_EQ(order, (std::vector<std::string>{"c", "p", "q", "u"}));
    // Current: no end date; not current, no end dates: none either.
    EXPECT_EQ(stints[0].endDate, std::nullopt);
    EXPECT_EQ(stints[3].endDate, std::nullopt);
}

TEST(WorkHistory, DateRangeText) {
    struct Case {
        OptDate start, end;
        const char* text;
    };
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, "Start date unknown"},
        {std::nullopt, day("2021-06-01"), "Start date unknown"},
        {day("2019-03-01"), std::nullopt, "Mar 2019 - Present"},
        {day("2019-03-01"), day("2021-12-31"), "Mar 2019 - Dec 2021"},
        {day("2020-01-15"), day("2020-01-20"), "Jan 2020 - Jan 2020"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatWorkHistoryDateRange(c.start, c.end), c.text);
}

// ---- Career timeline ------------------------------------------------------

TEST(CareerTimeline, EmptyAndHiddenOnly) {
    auto t = buildCareerTimeline({}, {}, kJune2021);
    EXPECT_TRUE(t.isEmpty());
    EXPECT_TRUE(t.hiddenMemberships.empty());
    auto hidden = membership({"h", "o1"});
    hidden.displayOnProfileExtended = false;
    t = buildCareerTimeline({hidden}, {}, kJune2021);
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(ids(t.hiddenMemberships), std::vector<std::string>{"h"});
}

TEST(CareerTimeline, PositionsMergeByCalendarDayTrimmedTitleAndCompany) {
    const auto places = placesOf({place("chain", "Smile Chain"), place("l1", "Smile North", "chain"),
                                  place("l2", "Smile South", "chain"), place("other", "Other Dental")});
    struct Case {
        const char* name;
        std::vector<M> memberships;
        std::size_t entries;
        std::size_t positionsInFirst;
        std::size_t locationsInFirstPosition;
    };
    const std::vector<Case> cases{
        {"same days at other times, title in other case and blanks",
         {{"a", "l1", OrganizationRoleType::associate, "2019-03-01T08:00:00", "2021-06-01T08:00:00", "Associate"},
          {"b", "l2", OrganizationRoleType::associate, "2019-03-01T17:30:00", "2021-06-01T18:00:00", "  associate "}},
         1, 1, 2},
        {"another start day",
         {{"a", "l1", OrganizationRoleType::associate, "2019-03-01", "2021-06-01", "Associate"},
          {"b", "l2", OrganizationRoleType::associate, "2019-03-02", "2021-06-01", "Associate"}},
         1, 2, 1},
        {"another company",
         {{"a", "l1", OrganizationRoleType::associate, "2019-03-01", "2021-06-01", "Associate"},
          {"b", "other", OrganizationRoleType::associate, "2019-03-01", "2021-06-01", "Associate"}},
         2, 1, 1},
    };
    for (const auto& c : cases) {
        std::vector<OrganizationMembershipModel> ms;
        for (const auto& m : c.memberships) ms.push_back(membership(m));
        const auto t = buildCareerTimeline(ms, places, kJune2021);
        ASSERT_EQ(t.entries.size(), c.entries) << c.name;
        EXPECT_EQ(t.entries[0].positions.size(), c.positionsInFirst) << c.name;
        EXPECT_EQ(t.entries[0].positions[0].organizationIds().size(), c.locationsInFirstPosition) << c.name;
        EXPECT_EQ(t.entries[0].kind, CareerEntryKind::organization) << c.name;
    }
    // The company of a merged position is the parent, and names the entry.
    const auto t = buildCareerTimeline({membership({"a", "l1"})}, places, kJune2021);
    EXPECT_EQ(t.entries[0].organizationId, "chain");
    EXPECT_EQ(t.entries[0].label, "Smile Chain");
    const auto unknown = buildCareerTimeline({membership({"a", "gone"})}, places, kJune2021);
    EXPECT_EQ(unknown.entries[0].label, "Organization");
    EXPECT_EQ(unknown.entries[0].organizationId, "gone");
}

TEST(CareerTimeline, AHiddenMembershipNeverJoinsAShownOneOfTheSamePosition) {
    auto shown = membership({"s", "l1", OrganizationRoleType::associate, "2019-03-01"});
    auto hidden = membership({"h", "l2", OrganizationRoleType::associate, "2019-03-01"});
    hidden.displayOnProfileExtended = false;
    const auto t = buildCareerTimeline({shown, hidden}, placesOf({place("l1", "A", "c"), place("l2", "B", "c")}),
                                       kJune2021);
    ASSERT_EQ(t.entries.size(), 1u);
    EXPECT_EQ(ids(t.entries[0].positions[0].memberships), std::vector<std::string>{"s"});
    EXPECT_EQ(ids(t.hiddenMemberships), std::vector<std::string>{"h"});
}

TEST(CareerTimeline, LocumTenensClustersCloseAtGapsOverThirtyOneDays) {
    const auto places = placesOf({place("p1", "One", std::nullopt, "TX"), place("p2", "Two", std::nullopt, "TX"),
                                  place("p3", "Three", std::nullopt, "TX")});
    const auto locum = OrganizationRoleType::locumTenens;
    struct Case {
        const char* name;
        const char* secondStart;
        std::size_t groups;
    };
    // The first position ends on March 31.
    const std::vector<Case> cases{
        {"10 days", "2020-04-10", 1},
        {"exactly 31 days", "2020-05-01", 1},
        {"32 days", "2020-05-02", 0},
    };
    for (const auto& c : cases) {
        const auto t = buildCareerTimeline({membership({"a", "p1", locum, "2020-01-01", "2020-03-31"}),
                                            membership({"b", "p2", locum, c.secondStart, "2020-06-30"})},
                                           places, kJune2021);
        std::size_t groups = 0;
        for (const auto& e : t.entries) groups += e.kind == CareerEntryKind::collapsedGroup;
        EXPECT_EQ(groups, c.groups) << c.name;
        EXPECT_EQ(t.entries.size(), c.groups == 1 ? 1u : 2u) << c.name;
    }
    // Jan to Mar, Apr to Jun ten days later, Aug to Sep 45 days later.
    const auto t = buildCareerTimeline({membership({"a", "p1", locum, "2020-01-01", "2020-03-31"}),
                                        membership({"b", "p2", locum, "2020-04-10", "2020-06-30"}),
                                        membership({"c", "p3", locum, "2020-08-14", "2020-09-30"})},
                                       places, kJune2021);
    ASSERT_EQ(t.entries.size(), 2u);
    EXPECT_EQ(t.entries[0].kind, CareerEntryKind::organization);
    EXPECT_EQ(t.entries[0].label, "Three");
    EXPECT_EQ(t.entries[1].kind, CareerEntryKind::collapsedGroup);
    EXPECT_EQ(t.entries[1].label, "Locum tenens, 2 practices in TX");
    EXPECT_EQ(t.entries[1].organizationId, std::nullopt);
    EXPECT_EQ(t.entries[1].positions.size(), 2u);
    EXPECT_EQ(t.entries[1].positions[0].memberships[0].id, "b");
}

TEST(CareerTimeline, ACurrentLocumKeepsItsClusterOpenAndShowSeparatelyOrOneCompanyStaysApart) {
    const platform::FixedClock now(DateTime::local(2024, 6, 1, 9));
    const auto places = placesOf({place("p1", "One"), place("p2", "Two"), place("chain", "Chain"),
                                  place("c1", "Chain A", "chain"), place("c2", "Chain B", "chain")});
    const auto locum = OrganizationRoleType::locumTenens;
    auto t = buildCareerTimeline({membership({"a", "p1", locum, "2020-01-01", nullptr, {}, true}),
                                  membership({"b", "p2", locum, "2024-06-01"})},
                                 places, now);
    ASSERT_EQ(t.entries.size(), 1u);
    EXPECT_EQ(t.entries[0].kind, CareerEntryKind::collapsedGroup);
    EXPECT_TRUE(t.entries[0].isCurrent);

    auto apart = membership({"b", "p2", locum, "2024-06-01"});
    apart.customFields = Json{{"timeline_show_separately", true}};
    t = buildCareerTimeline({membership({"a", "p1", locum, "2020-01-01", nullptr, {}, true}), apart}, places, now);
    ASSERT_EQ(t.entries.size(), 2u);
    for (const auto& e : t.entries) EXPECT_EQ(e.kind, CareerEntryKind::organization);

    t = buildCareerTimeline({membership({"a", "c1", locum, "2023-01-01", "2023-03-01"}),
                             membership({"b", "c2", locum, "2023-03-05", "2023-05-01"})},
                            places, now);
    ASSERT_EQ(t.entries.size(), 1u);
    EXPECT_EQ(t.entries[0].kind, CareerEntryKind::organization);
    EXPECT_EQ(t.entries[0].positions.size(), 2u);

    // Undated locum positions are never grouped.
    t = buildCareerTimeline({membership({"a", "p1", locum}), membership({"b", "p2", locum})}, places, now);
    EXPECT_EQ(t.entries.size(), 2u);
}

TEST(CareerTimeline, GroupLabelNamesTheStateOnlyWhenEveryLocationGivesTheSameOne) {
    const auto locum = OrganizationRoleType::locumTenens;
    auto positionAt = [](const std::string& company, std::vector<std::string> orgs) {
        CareerPosition p;
        p.companyId = company;
        p.roleType = OrganizationRoleType::locumTenens;
        for (const auto& o : orgs) p.memberships.push_back(membership({"m" + o, o}));
        return p;
    };
    struct Case {
        const char* name;
        CareerPlaces places;
        const char* label;
    };
    const std::vector<Case> cases{
        {"all TX", placesOf({place("a", "A", {}, " TX "), place("b", "B", {}, "TX"), place("c", "C", {}, "TX")}),
         "Locum tenens, 3 practices in TX"},
        {"one without a state", placesOf({place("a", "A", {}, "TX"), place("b", "B", {}, "TX"), place("c", "C")}),
         "Locum tenens, 3 practices"},
        {"a state from the parent",
         placesOf({place("a", "A", {}, "TX"), place("b", "B", {}, "TX"), place("c", "C", "head"),
                   place("head", "Head", {}, "TX")}),
         "Locum tenens, 3 practices in TX"},
        {"an empty state does not fall back",
         placesOf({place("a", "A", {}, "TX"), place("b", "B", {}, "TX"), place("c", "C", "head", " "),
                   place("head", "Head", {}, "TX")}),
         "Locum tenens, 3 practices"},
        {"two states", placesOf({place("a", "A", {}, "TX"), place("b", "B", {}, "NM"), place("c", "C", {}, "TX")}),
         "Locum tenens, 3 practices"},
        {"a missing place", placesOf({place("a", "A", {}, "TX"), place("b", "B", {}, "TX")}),
         "Locum tenens, 3 practices"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(careerGroupLabel(locum, {positionAt("a", {"a"}), positionAt("b", {"b"}), positionAt("c", {"c"})},
                                   c.places),
                  c.label)
            << c.name;
    EXPECT_EQ(careerGroupLabel(locum, {positionAt("a", {"a"})}, cases[0].places), "Locum tenens, 1 practice in TX");
}

TEST(CareerTimeline, EntriesOrderCurrentFirstThenByEndThenByLatestStart) {
    const platform::FixedClock now(DateTime::local(2024, 6, 1));
    const auto t = buildCareerTimeline(
        {membership({"noEnd", "o1", OrganizationRoleType::owner, "2023-01-01"}),
         membership({"lastMonth", "o2", OrganizationRoleType::owner, "2020-01-01", "2024-05-01"}),
         membership({"older", "o3", OrganizationRoleType::owner, "2019-01-01", "2021-05-01"}),
         membership({"current", "o4", OrganizationRoleType::owner, "2010-01-01", nullptr, {}, true})},
        {}, now);
    std::vector<std::string> order;
    for (const auto& e : t.entries) order.push_back(*e.organizationId);
    EXPECT_EQ(order, (std::vector<std::string>{"o4", "o2", "o3", "o1"}));
    EXPECT_EQ(t.entries[0].endDate, std::nullopt);

    // Within an entry: current position first, then latest start.
    const auto one = buildCareerTimeline(
        {membership({"a", "o1", OrganizationRoleType::associate, "2014-01-01", "2016-01-01"}),
         membership({"b", "o1", OrganizationRoleType::partner, "2016-01-01", "2019-01-01"}),
         membership({"c", "o1", OrganizationRoleType::owner, "2012-01-01", nullptr, {}, true})},
        {}, now);
    ASSERT_EQ(one.entries.size(), 1u);
    std::vector<std::string> positions;
    for (const auto& p : one.entries[0].positions) positions.push_back(p.memberships[0].id);
    EXPECT_EQ(positions, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_TRUE(one.entries[0].isCurrent);
    EXPECT_EQ(one.entries[0].startDate, day("2012-01-01"));
}

TEST(CareerTimeline, RangeTexts) {
    struct Case {
        OptDate start, end;
        bool current;
        const char* months;
        const char* years;
    };
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, true, "Present", "Present"},
        {std::nullopt, std::nullopt, false, "", ""},
        {std::nullopt, day("2021-06-10"), false, "Until Jun 2021", "Until 2021"},
        {std::nullopt, day("2021-06-10"), true, "Until Jun 2021", "Until 2021"},
        {day("2019-03-01"), std::nullopt, true, "Mar 2019 to present", "2019 to present"},
        {day("2019-03-01"), day("2021-06-01"), true, "Mar 2019 to present", "2019 to present"},
        {day("2019-03-01"), day("2021-06-01"), false, "Mar 2019 to Jun 2021", "2019 to 2021"},
        {day("2019-03-01"), day("2019-03-20"), false, "Mar 2019 to Mar 2019", "2019"},
        {day("2019-03-01"), std::nullopt, false, "From Mar 2019", "2019"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(careerMonthRange(c.start, c.end, c.current), c.months);
        EXPECT_EQ(careerYearRange(c.start, c.end, c.current), c.years);
    }
}

TEST(CareerTimeline, DurationCountsTheFirstAndLastMonth) {
    struct Case {
        OptDate start, end;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases{
        {std::nullopt, day("2021-01-01"), std::nullopt},
        {day("2019-03-01"), std::nullopt, "2 yrs 4 mos"},
        {day("2020-01-01"), day("2020-01-31"), "1 mo"},
        {day("2020-01-01"), day("2020-12-01"), "1 yr"},
        {day("2020-01-01"), day("2021-01-01"), "1 yr 1 mo"},
        {day("2020-01-01"), day("2020-05-01"), "5 mos"},
        {day("2021-05-01"), day("2020-01-01"), "1 mo"},
    };
    for (const auto& c : cases) EXPECT_EQ(careerDuration(c.start, c.end, kJune2021), c.text);
}

TEST(CareerTimeline, RoleLabelsAreSentenceCase) {
    EXPECT_EQ(careerRoleLabel(OrganizationRoleType::locumTenens), "Locum tenens");
    EXPECT_EQ(careerRoleLabel(OrganizationRoleType::programDirector), "Program director");
    EXPECT_EQ(careerRoleLabel(OrganizationRoleType::owner), "Owner");
}

TEST(CareerTimeline, PlacesCityLabelAndHeading) {
    EXPECT_EQ(place("a", "A", {}, " TX ", {}, {}, " Austin ").cityLabel(), "Austin, TX");
    EXPECT_EQ(place("a", "A", {}, " ", {}, {}, "Austin").cityLabel(), "Austin");
    EXPECT_EQ(place("a", "A", {}, " ").cityLabel(), std::nullopt);
    CareerPosition p;
    p.roleType = OrganizationRoleType::locumTenens;
    p.title = "  ";
    EXPECT_EQ(p.heading(), "Locum tenens");
    p.title = " Locum Periodontist ";
    EXPECT_EQ(p.heading(), "Locum Periodontist");
}

// ---- Map pins ------------------------------------------------------------

TEST(CareerMapPins, ParentFallbackCoarseningUnmappedCountAndCurrentLast) {
    const auto places = placesOf({place("nyc", "Manhattan Smiles", {}, "NY", 40.7128, -74.0060, "New York"),
                                  place("chain", "Chain HQ", {}, "TX", 29.45, -98.55, "San Antonio"),
                                  place("loc", "Chain Stone Oak", "chain", "TX"),
                                  place("nowhere", "No Coordinates"), place("half", "Half", {}, {}, 30.0)});
    const auto t = buildCareerTimeline(
        {membership({"a", "nyc", OrganizationRoleType::associate, "2019-03-01", nullptr, "Associate Dentist", true}),
         membership({"b", "loc", OrganizationRoleType::owner, "2015-01-01", "2018-01-01"}),
         membership({"c", "nowhere", OrganizationRoleType::partner, "2012-01-01", "2013-01-01"}),
         membership({"d", "half", OrganizationRoleType::admin, "2011-01-01", "2012-01-01"}),
         membership({"e", "gone", OrganizationRoleType::guest, "2010-01-01", "2011-01-01"})},
        places, kJune2021);
    auto exact = careerMapPins(t.entries, places, false);
    ASSERT_EQ(exact.pins.size(), 2u);
    EXPECT_EQ(exact.unmappedCount, 3u);
    EXPECT_FALSE(exact.pins[0].isCurrent);
    EXPECT_EQ(exact.pins[0].placeId, "chain");
    EXPECT_EQ(exact.pins[0].name, "Chain HQ");
    EXPECT_EQ(exact.pins[0].cityLabel, "San Antonio, TX");
    EXPECT_TRUE(exact.pins[1].isCurrent);
    EXPECT_DOUBLE_EQ(exact.pins[1].latitude, 40.7128);
    EXPECT_DOUBLE_EQ(exact.pins[1].longitude, -74.0060);
    EXPECT_EQ(exact.pins[1].lines, std::vector<std::string>{"Associate Dentist, Mar 2019 to present"});

    const auto coarse = careerMapPins(t.entries, places, true);
    EXPECT_DOUBLE_EQ(coarse.pins[1].latitude, 40.7);
    EXPECT_DOUBLE_EQ(coarse.pins[1].longitude, -74.0);
    // Halves go away from zero.
    EXPECT_DOUBLE_EQ(coarse.pins[0].latitude, 29.5);
    EXPECT_DOUBLE_EQ(coarse.pins[0].longitude, -98.6);
}

TEST(CareerMapPins, OnePlaceGathersItsPositionsAndIsCurrentWhenAnyIs) {
    const auto places = placesOf({place("chain", "Chain", {}, "TX", 29.4, -98.5), place("l1", "L1", "chain"),
                                  place("l2", "L2", "chain")});
    const auto t = buildCareerTimeline(
        {membership({"a", "l1", OrganizationRoleType::associate, "2019-03-01", nullptr, {}, true}),
         membership({"b", "l2", OrganizationRoleType::associate, "2019-03-01", nullptr, {}, true}),
         membership({"c", "l1", OrganizationRoleType::owner, "2012-01-01", "2015-02-01"})},
        places, kJune2021);
    const auto pins = careerMapPins(t.entries, places, false);
    ASSERT_EQ(pins.pins.size(), 1u);
    EXPECT_TRUE(pins.pins[0].isCurrent);
    // The merged position counts once for each of its two locations.
    EXPECT_EQ(pins.pins[0].lines, (std::vector<std::string>{"Associate, Mar 2019 to present",
                                                            "Associate, Mar 2019 to present",
                                                            "Owner, Jan 2012 to Feb 2015"}));
    EXPECT_EQ(pins.unmappedCount, 0u);
    EXPECT_TRUE(careerMapPins({}, places, false).pins.empty());
}

// ---- Map camera ----------------------------------------------------------

TEST(MapCamera, TwoPointsFitInsideTheMarginAndZoomStaysWithinItsBounds) {
    namespace pm = platform::map;
    struct Case {
        pm::LatLng a, b;
        bool capped;
    };
    const std::vector<Case> cases{
        {{40.7128, -74.0060}, {29.7604, -95.3698}, false},  // New York and Houston
        {{29.4260, -98.4951}, {29.4300, -98.4900}, true},   // a few streets apart
        {{-33.87, 151.21}, {51.51, -0.13}, false},          // Sydney and London
    };
    const int w = 600, h = 260, margin = 36;
    for (const auto& c : cases) {
        const pm::Camera cam = pm::fitCamera({c.a, c.b}, w, h, margin, 0, 11);
        EXPECT_LE(cam.zoom, 11.0);
        EXPECT_GE(cam.zoom, 0.0);
        if (c.capped) EXPECT_DOUBLE_EQ(cam.zoom, 11.0);
        const double cx = pm::worldX(cam.centre.longitude, cam.zoom), cy = pm::worldY(cam.centre.latitude, cam.zoom);
        double tightest = 1e9;
        for (const auto& p : {c.a, c.b}) {
            const double x = pm::worldX(p.longitude, cam.zoom) - cx + w / 2.0;
            const double y = pm::worldY(p.latitude, cam.zoom) - cy + h / 2.0;
            EXPECT_GE(x, margin - 1e-6);
            EXPECT_LE(x, w - margin + 1e-6);
            EXPECT_GE(y, margin - 1e-6);
            EXPECT_LE(y, h - margin + 1e-6);
            tightest = std::min({tightest, x - margin, w - margin - x, y - margin, h - margin - y});
        }
        // Not capped: one side touches the margin exactly.
        if (!c.capped) EXPECT_NEAR(tightest, 0.0, 1e-6);
    }
    // One place (or one point) gets the highest zoom allowed.
    EXPECT_DOUBLE_EQ(pm::fitCamera({{30, -97}}, w, h, margin, 0, 10).zoom, 10.0);
}

TEST(MapCamera, ProjectionRoundTripsAndTileUrlsFillTheTemplate) {
    namespace pm = platform::map;
    for (double zoom : {0.0, 3.5, 10.0, 17.25}) {
        const pm::LatLng back = pm::fromWorld(pm::worldX(-74.006, zoom), pm::worldY(40.7128, zoom), zoom);
        EXPECT_NEAR(back.latitude, 40.7128, 1e-9);
        EXPECT_NEAR(back.longitude, -74.006, 1e-9);
    }
    EXPECT_DOUBLE_EQ(pm::worldX(0, 0), 128);
    EXPECT_DOUBLE_EQ(pm::worldY(0, 1), 256);
    EXPECT_EQ(pm::tileUrl("http://127.0.0.1:1/tiles/{z}/{x}/{y}.png", 3, 2, 5), "http://127.0.0.1:1/tiles/3/2/5.png");
}

}  // namespace
