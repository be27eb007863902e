// Merging known practices with place suggestions, dropping duplicates,
// grouping by name and state, and what a group shows and sends.
#include <gtest/gtest.h>

#include "app/widgets/practice/practice_search_rows.h"

namespace {

using namespace quorvane;

PracticeModel practice(std::string id, std::string name, std::optional<std::string> city,
                       std::optional<std::string> state = std::nullopt) {
    PracticeModel p;
    p.id = std::move(id);
    p.practiceName = std::move(name);
    p.city = std::move(city);
    p.state = std::move(state);
    return p;
}

GooglePlaceSuggestion suggestion(std::string id, std::string name, std::string address) {
    return {std::move(id), std::move(name), std::move(address), {"dentist"}};
}

OrganizationMembershipModel membership(std::string id, std::string organization, bool current = true) {
    OrganizationMembershipModel m;
    m.id = std::move(id);
    m.userId = "u";
    m.organizationId = std::move(organization);
    m.roleType = OrganizationRoleType::associate;
    m.isCurrent = current;
    return m;
}

std::vector<std::string> idsOf(const std::vector<UnifiedPracticeItem>& rows) {
    std::vector<std::string> ids;
    for (const auto& r : rows) ids.push_back(r.id);
    return ids;
}

TEST(PracticeSearchRowsTest, SuggestionsThatDuplicateAPracticeAreDropped) {
    struct Case {
        const char* name;
        PracticeModel known;
        GooglePlaceSuggestion place;
        bool kept;
    };
    PracticeModel withPlace = practice("p1", "Smile Co", "Austin", "TX");
    withPlace.googlePlaceId = "g1";
    const Case cases[] = {
        {"same place id", withPlace, suggestion("g1", "Other Name", "1 A St, Dallas, TX 75201, USA"), false},
        {"same name and city, case ignored", practice("p1", "Smile Co", "Austin", "TX"),
         suggestion("g2", "SMILE co", "1 A St, austin, TX 78701, USA"), false},
        {"no city on both sides", practice("p1", "Smile Co", std::nullopt),
         suggestion("g2", "Smile Co", "Smile Co, somewhere"), false},
        {"same name, other city", practice("p1", "Smile Co", "Austin", "TX"),
         suggestion("g2", "Smile Co", "1 A St, Dallas, TX 75201, USA"), true},
        {"city on one side only", practice("p1", "Smile Co", std::nullopt),
         suggestion("g2", "Smile Co", "1 A St, Dallas, TX 75201, USA"), true},
        {"empty city is not a missing one", practice("p1", "Smile Co", ""),
         suggestion("g2", "Smile Co", "Smile Co, somewhere"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = mergePracticeRows({{c.known}, {c.place}}, {});
        EXPECT_EQ(rows.size(), c.kept ? 2u : 1u);
        EXPECT_TRUE(rows[0].isExistingPractice);
        if (c.kept) {
            EXPECT_FALSE(rows[1].isExistingPractice);
            EXPECT_EQ(rows[1].id, c.place.placeId);
            EXPECT_TRUE(rows[1].googleSuggestion);
        }
    }
}

TEST(PracticeSearchRowsTest, PracticesFirstThenPlacesWithTheirMembership) {
    PracticeSearchResults answer{{practice("p1", "A", "Austin", "TX"), practice("p2", "B", "Austin", "TX")},
                                 {suggestion("g1", "C Dental", "1 A St, Reno, NV 89501, USA")}};
    const auto rows = mergePracticeRows(answer, {membership("m9", "other"), membership("m2", "p2"), membership("m3", "p2")});
    EXPECT_EQ(idsOf(rows), (std::vector<std::string>{"p1", "p2", "g1"}));
    EXPECT_FALSE(rows[0].existingRelationship);
    EXPECT_EQ(rows[1].existingRelationship->id, "m2");  // the first that matches
    EXPECT_EQ(rows[2].city, "Reno");
    EXPECT_EQ(rows[2].state, "NV");
}

TEST(PracticeSearchRowsTest, GroupsByNameAndStateInFirstOrder) {
    PracticeSearchResults answer{{practice("a1", "Lone Star", "Austin", "TX"), practice("b", "Bright", "Reno", "NV"),
                                  practice("a2", "Lone Star", "Houston", "TX"), practice("a3", "Lone Star", "Austin", "CA"),
                                  practice("n", "Nowhere", std::nullopt)},
                                 {}};
    const auto rows = mergePracticeRows(answer, {});
    EXPECT_EQ(practiceResultsHeader(rows.size()), "5 results");
    EXPECT_EQ(practiceResultsHeader(1), "1 result");
    const auto groups = groupPracticeRows(rows);
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].name, "Lone Star");
    EXPECT_EQ(groups[0].state, "TX");
    EXPECT_EQ(idsOf(groups[0].rows), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(groups[2].state, "CA");
    EXPECT_EQ(groups[3].name, "Nowhere");
    EXPECT_FALSE(groups[3].state);
}

PracticeRowGroup chainGroup(std::vector<std::optional<OrganizationMembershipModel>> relations, int headLocations = 3) {
    PracticeRowGroup g{"Lakeside", "MI", {}};
    for (std::size_t i = 0; i < relations.size(); ++i) {
        PracticeModel p = practice("loc" + std::to_string(i), "Lakeside", "City", "MI");
        if (i == 0) p.numberOfLocations = headLocations;
        else p.parentOrganizationId = "loc0";
        UnifiedPracticeItem row{.id = p.id, .name = p.practiceName, .isExistingPractice = true};
        row.practice = p;
        row.existingRelationship = relations[i];
        g.rows.push_back(row);
    }
    return g;
}

TEST(PracticeSearchRowsTest, TheTrailingControlAndSubtitleOfAGroup) {
    struct Case {
        const char* name;
        PracticeRowGroup group;
        PracticeGroupControl control;
        const char* subtitle;
    };
    auto past = membership("m", "loc1", false);
    const Case cases[] = {
        {"chain without relations", chainGroup({std::nullopt, std::nullopt}), PracticeGroupControl::addAll,
         "2 locations in MI"},
        {"chain with one of two related", chainGroup({std::nullopt, membership("m", "loc1")}),
         PracticeGroupControl::applyToAll, "Associate at 1 location, 1 additional"},
        {"past membership", chainGroup({std::nullopt, past, std::nullopt}), PracticeGroupControl::applyToAll,
         "Past Associate at 1 location, 2 additional"},
        {"two related of three", chainGroup({membership("a", "loc0"), membership("b", "loc1"), std::nullopt}),
         PracticeGroupControl::applyToAll, "Associate at 2 locations, 1 additional"},
        {"every row related", chainGroup({membership("a", "loc0"), membership("b", "loc1")}),
         PracticeGroupControl::expand, "2 locations in MI"},
        {"no chain practice", chainGroup({std::nullopt, membership("m", "loc1")}, 1), PracticeGroupControl::expand,
         "Associate at 1 location, 1 additional"},
        {"no chain, no relation", chainGroup({std::nullopt, std::nullopt}, 1), PracticeGroupControl::expand,
         "2 locations in MI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PracticeGroupSummary s = summarizePracticeGroup(c.group);
        EXPECT_EQ(s.control, c.control);
        EXPECT_EQ(s.subtitle, c.subtitle);
    }
    PracticeRowGroup stateless = chainGroup({std::nullopt, std::nullopt});
    stateless.state.reset();
    EXPECT_EQ(summarizePracticeGroup(stateless).subtitle, "2 locations");
}

TEST(PracticeSearchRowsTest, ApplyToAllSendsPracticeIdsOnly) {
    PracticeRowGroup g = chainGroup({std::nullopt, membership("m", "loc1"), std::nullopt});
    UnifiedPracticeItem placeRow{.id = "g-place", .name = "Lakeside"};
    placeRow.googleSuggestion = suggestion("g-place", "Lakeside", "");
    g.rows.push_back(placeRow);
    const PracticeGroupSummary s = summarizePracticeGroup(g);
    ASSERT_TRUE(s.chainPractice);
    EXPECT_EQ(s.chainPractice->id, "loc0");
    // The membership's own location is not the chain: it goes last.
    EXPECT_EQ(applyToAllLocationIds(g, *s.chainPractice, *s.firstMembership),
              (std::vector<std::string>{"loc0", "loc2", "loc1"}));
    // A membership already on the chain sends only the unrelated rows.
    PracticeRowGroup onChain = chainGroup({membership("m", "loc0"), std::nullopt, std::nullopt});
    const PracticeGroupSummary t = summarizePracticeGroup(onChain);
    EXPECT_EQ(applyToAllLocationIds(onChain, *t.chainPractice, *t.firstMembership),
              (std::vector<std::string>{"loc1", "loc2"}));
}

TEST(PracticeSearchRowsTest, RelationAndDateLines) {
    auto current = membership("m", "p");
    current.startDate = platform::DateTime::local(2021, 3, 15);
    EXPECT_EQ(membershipRelationLine(current), "Current: Associate");
    EXPECT_EQ(membershipDateLine(current), "Since 3/2021");
    auto past = current;
    past.isCurrent = false;
    EXPECT_EQ(membershipRelationLine(past), "Past: Associate");
    EXPECT_EQ(membershipDateLine(past), "3/2021 - Present");
    past.endDate = platform::DateTime::local(2023, 11, 2);
    EXPECT_EQ(membershipDateLine(past), "3/2021 - 11/2023");
    auto inactive = current;
    inactive.status = MembershipStatus::inactive;
    EXPECT_EQ(membershipRelationLine(inactive), "Past: Associate");
    current.startDate.reset();
    EXPECT_FALSE(membershipDateLine(current));
}

}  // namespace
