// The roster's query: read from the route, written back, and what the list
// request sends.
#include <gtest/gtest.h>

#include <unordered_set>

#include "app/config/router/records/network.h"

using namespace quorvane;

namespace {

struct RouteCase {
    const char* name;
    std::map<std::string, std::string> parameters;
    std::optional<std::string> location;  // none: no query
};

TEST(NetworkQueryTest, RouteParametersGiveAQueryOrNone) {
    const RouteCase cases[] = {
        {"blank value", {{"attribute", "school"}, {"value", "  "}}, std::nullopt},
        {"no value", {{"attribute", "school"}}, std::nullopt},
        {"city without state", {{"attribute", "city"}, {"value", "Austin"}}, std::nullopt},
        {"city with blank state", {{"attribute", "city"}, {"value", "Austin"}, {"state", " "}}, std::nullopt},
        {"capitalised attribute", {{"attribute", "School"}, {"value", "s1"}}, std::nullopt},
        {"unknown attribute", {{"attribute", "planet"}, {"value", "Mars"}}, std::nullopt},
        {"non-decimal year", {{"attribute", "school"}, {"value", "s1"}, {"year", "20x"}},
         "/people?attribute=school&value=s1"},
        {"decimal year", {{"attribute", "school"}, {"value", "s1"}, {"year", "2019"}},
         "/people?attribute=school&value=s1&year=2019"},
        {"trimmed value and state", {{"attribute", "city"}, {"value", " Austin "}, {"state", " TX "}},
         "/people?attribute=city&value=Austin&state=TX"},
        {"empty state dropped", {{"attribute", "school"}, {"value", "s1"}, {"state", ""}},
         "/people?attribute=school&value=s1"},
        {"label kept as given", {{"attribute", "residency"}, {"value", "gprUCSF"}, {"label", " GPR "}},
         "/people?attribute=residency&value=gprUCSF&label=%20GPR%20"},
        {"every field in order",
         {{"title", "Endodontist"}, {"attribute", "specialty"}, {"value", "endodontist"}, {"label", "Endo"}, {"year", "2018"}},
         "/people?attribute=specialty&value=endodontist&label=Endo&year=2018&title=Endodontist"},
    };
    for (const RouteCase& c : cases) {
        auto q = NetworkQuery::fromQueryParameters(c.parameters);
        ASSERT_EQ(q.has_value(), c.location.has_value()) << c.name;
        if (q) EXPECT_EQ(q->toLocation(), *c.location) << c.name;
    }
}

TEST(NetworkQueryTest, TheNamedConstructorsFillTheirFields) {
    auto residency = NetworkQuery::residency(ResidencyProgram::fromJson("gprUCSF").value(), 2026);
    EXPECT_EQ(residency.attribute, NetworkAttribute::residency);
    EXPECT_EQ(residency.value, "gprUCSF");
    EXPECT_EQ(residency.label, std::string(ResidencyProgram::fromJson("gprUCSF")->label()));
    EXPECT_EQ(residency.year, 2026);

    auto school = NetworkQuery::school("s1", "UCSF School of Dentistry", 2027);
    EXPECT_EQ(school.toLocation(), "/people?attribute=school&value=s1&label=UCSF%20School%20of%20Dentistry&year=2027");

    // A specialty list is filtered by its label too.
    auto specialty = NetworkQuery::specialty(JobPosition::endodontist);
    EXPECT_EQ(specialty.value, "endodontist");
    EXPECT_EQ(specialty.label, std::string(JobPosition(JobPosition::endodontist).label()));
    EXPECT_EQ(specialty.title, specialty.label);

    auto city = NetworkQuery::city("Austin", "TX");
    EXPECT_EQ(city.label, "Austin, TX");
    EXPECT_EQ(city.state, "TX");

    auto org = NetworkQuery::organization("Harbor Family Dental", "org-1");
    EXPECT_EQ(org.value, "org-1");
    EXPECT_EQ(org.label, "Harbor Family Dental");
}

TEST(NetworkQueryTest, TheDisplayLabelFallsBackByAttribute) {
    const std::pair<NetworkQuery, std::string> cases[] = {
        {NetworkQuery{.attribute = NetworkAttribute::school, .value = "s1", .label = "  Michigan  "}, "Michigan"},
        {NetworkQuery{.attribute = NetworkAttribute::school, .value = "s1", .label = "   "}, "this school"},
        {NetworkQuery{.attribute = NetworkAttribute::residency, .value = "no-such-programme"}, "this program"},
        {NetworkQuery{.attribute = NetworkAttribute::residency, .value = "gprUCSF"},
         std::string(ResidencyProgram::fromJson("gprUCSF")->label())},
        {NetworkQuery{.attribute = NetworkAttribute::specialty, .value = "periodontist"},
         std::string(JobPosition(JobPosition::periodontist).label())},
        {NetworkQuery{.attribute = NetworkAttribute::city, .value = "Austin", .state = "TX"}, "Austin, TX"},
        {NetworkQuery{.attribute = NetworkAttribute::city, .value = "Austin"}, "Austin"},
        {NetworkQuery{.attribute = NetworkAttribute::organization, .value = "o1"}, "this organization"},
    };
    for (const auto& [q, shown] : cases) EXPECT_EQ(q.displayLabel(), shown) << q.toLocation();
}

TEST(NetworkQueryTest, TheListRequestSendsNoLabel) {
    auto q = NetworkQuery::specialty(JobPosition::endodontist);
    q.year = 2018;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"attribute", "specialty"}, {"value", "endodontist"}, {"year", "2018"},
        {"title", std::string(JobPosition(JobPosition::endodontist).label())}, {"limit", "20"}, {"offset", "40"}};
    EXPECT_EQ(q.toApiParameters(40), expected);
    auto city = NetworkQuery::city("Austin", "TX").toApiParameters(0);
    EXPECT_EQ(city[2], (std::pair<std::string, std::string>{"state", "TX"}));
}

TEST(NetworkQueryTest, QueriesThatDifferOnlyInTheirLabelAreOne) {
    auto a = NetworkQuery::school("s1", "Michigan", 2027);
    auto b = NetworkQuery::school("s1", "University of Michigan", 2027);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_FALSE(a < b || b < a);
    std::unordered_set<NetworkQuery> set{a, b};
    EXPECT_EQ(set.size(), 1u);
    for (const NetworkQuery& other : {NetworkQuery::school("s1", "Michigan", 2026), NetworkQuery::school("s2", "Michigan", 2027),
                                      NetworkQuery::residency(ResidencyProgram::fromJson("gprUCSF").value(), 2027)}) {
        EXPECT_NE(a, other) << other.toLocation();
        EXPECT_TRUE(a < other || other < a) << other.toLocation();
    }
}

TEST(NetworkQueryTest, OnlySpecialtiesFormCohorts) {
    for (JobPosition p : JobPosition::values()) {
        const bool apart = p == JobPosition::other || p == JobPosition::dentalStudent ||
                           p == JobPosition::dentalResident || p == JobPosition::dentalStaff ||
                           p == JobPosition::aiDentalAssistant;
        EXPECT_EQ(NetworkQuery::isSpecialtyCohort(p), !apart) << p.name();
    }
}

}  // namespace
