// Place suggestions (the healthcare checks and the address parts), the
// search answer and the row's grouping key and summary.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/practice/unified_practice_item.h"
#include "app/utils/json_fields.h"

namespace {

using quorvane::GooglePlaceSuggestion;
using quorvane::PracticeSearchResults;
using quorvane::UnifiedPracticeItem;
using Json = nlohmann::ordered_json;

GooglePlaceSuggestion place(std::string name, std::vector<std::string> types = {}, std::string address = "") {
    return {"id", std::move(name), std::move(address), std::move(types)};
}

TEST(GooglePlaceSuggestionTest, HealthcareByTypeOrKeyword) {
    struct Case {
        GooglePlaceSuggestion s;
        bool byType;
        bool byKeyword;
    };
    const Case cases[] = {
        {place("Riverside Family Dentistry"), false, true},
        {place("Donut Shop", {"bakery"}), false, true},  // "do" inside a word
        {place("Corner Bakery", {"bakery"}), false, false},
        {place("Corner Bakery", {"bakery", "pharmacy"}), true, false},
        {place("Corner Bakery", {"Dentist"}), false, false},  // types compare exactly
        {place("CITY DMD"), false, true},
        {place("Sunrise Café", {"cafe"}), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s.name);
        EXPECT_EQ(c.s.isHealthcarePractice(), c.byType);
        EXPECT_EQ(c.s.hasHealthcareKeywords(), c.byKeyword);
        EXPECT_EQ(c.s.isLikelyHealthcare(), c.byType || c.byKeyword);
    }
}

TEST(GooglePlaceSuggestionTest, StateAndCityFromTheAddress) {
    struct Case {
        const char* address;
        std::optional<std::string> state;
        std::optional<std::string> city;
    };
    const Case cases[] = {
        {"12 Main St, Springfield, IL 62701, USA", "IL", "Springfield"},
        {"Springfield, IL", std::nullopt, std::nullopt},
        {"1 A St, Springfield, IL, USA", "IL", "Springfield"},
        {"1 A St, Springfield, il 62701, USA", std::nullopt, std::nullopt},
        {"1 A St, Springfield, IL 62701-1234, USA", std::nullopt, std::nullopt},
        {"TX, Austin, Main", std::nullopt, std::nullopt},  // the first part is never tested
        {"1 A St ,  Austin , TX  78701 , USA", "TX", "Austin"},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const GooglePlaceSuggestion s = place("x", {}, c.address);
        EXPECT_EQ(s.stateFromAddress(), c.state);
        EXPECT_EQ(s.cityFromAddress(), c.city);
    }
}

TEST(GooglePlaceSuggestionTest, AsAPracticeItCarriesTheCityStateAndCodeOfItsAddress) {
    struct Case {
        const char* address;
        std::optional<std::string> city, state, postalCode;
    };
    const Case cases[] = {
        {"9 Beacon St, Boston, MA 02108, USA", "Boston", "MA", "02108"},
        {"1 A St, Springfield, IL, USA", "Springfield", "IL", std::nullopt},
        {"Springfield, IL", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const PracticeModel p = place("Beacon Dental", {"dentist"}, c.address).asPractice();
        EXPECT_EQ(p.googlePlaceId, std::optional<std::string>("id"));
        EXPECT_EQ(p.practiceName, "Beacon Dental");
        EXPECT_EQ(p.formattedAddress, std::optional<std::string>(c.address));
        EXPECT_EQ(p.city, c.city);
        EXPECT_EQ(p.state, c.state);
        EXPECT_EQ(p.postalCode, c.postalCode);
        EXPECT_EQ(p.country, std::optional<std::string>("USA"));
    }
}

TEST(GooglePlaceSuggestionTest, ReadsSnakeCaseThenCamelCase) {
    const auto a = GooglePlaceSuggestion::fromJson(
        Json{{"place_id", "a"}, {"placeId", "b"}, {"name", "N"}, {"formattedAddress", "F"}, {"types", {"dentist"}}});
    EXPECT_EQ(a.placeId, "a");
    EXPECT_EQ(a.formattedAddress, "F");
    EXPECT_EQ(a.types, std::vector<std::string>{"dentist"});
    EXPECT_EQ(GooglePlaceSuggestion::fromJson(Json::object()), GooglePlaceSuggestion{});
    EXPECT_EQ(a.toJson().dump(), R"({"place_id":"a","name":"N","formatted_address":"F","types":["dentist"]})");
    EXPECT_THROW(GooglePlaceSuggestion::fromJson(Json{{"name", 3}}), quorvane::json_fields::JsonTypeError);
    EXPECT_THROW(GooglePlaceSuggestion::fromJson(Json{{"types", "dentist"}}), quorvane::json_fields::JsonTypeError);
}

TEST(PracticeSearchResultsTest, ReadsTheAnswerUnderData) {
    EXPECT_EQ(PracticeSearchResults::fromApiResponse(Json{{"success", true}}), PracticeSearchResults::empty());
    EXPECT_FALSE(PracticeSearchResults::fromApiResponse(Json{{"data", nullptr}}).hasResults());
    const auto r = PracticeSearchResults::fromApiResponse(Json{
        {"data",
         {{"practices", {{{"id", "p1"}, {"practice_name", "A"}}, {{"id", "p2"}, {"practice_name", "B"}}}},
          {"google_suggestions", {{{"place_id", "g1"}, {"name", "C"}}}}}}});
    ASSERT_EQ(r.practices.size(), 2u);
    EXPECT_EQ(r.practices[1].id, "p2");
    ASSERT_EQ(r.googleSuggestions.size(), 1u);
    EXPECT_TRUE(r.hasResults());
    EXPECT_TRUE(PracticeSearchResults::fromApiResponse(Json{{"data", {{"practices", Json::array()}}}}).practices.empty());
}

TEST(UnifiedPracticeItemTest, GroupingKeyAndSummary) {
    struct Case {
        UnifiedPracticeItem row;
        const char* key;
        const char* summary;
    };
    const Case cases[] = {
        {{.name = "Smile", .formattedAddress = "1 A St, Austin, TX 78701, USA"}, "Smile|TX", "1 A St, Austin, TX 78701, USA"},
        {{.name = "Smile"}, "Smile", ""},
        {{.name = "Smile", .state = "CA", .formattedAddress = "1 A St, Austin, TX 78701, USA"}, "Smile|CA", "CA"},
        {{.name = " Smile ", .city = "", .state = "TX"}, " Smile |TX", ", TX"},
        {{.name = "Smile", .city = "Austin"}, "Smile", "Austin"},
        {{.name = "Smile", .formattedAddress = ""}, "Smile", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.row.groupingKey(), c.key);
        EXPECT_EQ(c.row.locationSummary(), c.summary);
    }
}

}  // namespace
