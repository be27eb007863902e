// The practice record: snake_case reads only, numbers as reals, defaults
// for missing keys, lenient lists, maps and dates, type errors, equality
// over every field, and the derived texts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/practice/practice_model.h"
#include "app/utils/json_fields.h"

namespace {

using quorvane::PracticeModel;
using Json = nlohmann::ordered_json;

Json minimal() { return Json{{"id", "p1"}, {"practice_name", "Smile Co"}}; }

Json with(const char* key, Json value) {
    Json j = minimal();
    j[key] = std::move(value);
    return j;
}

TEST(PracticeModelTest, OnlyIdAndNameReadWithEveryDefault) {
    const PracticeModel p = PracticeModel::fromDatabase(minimal());
    EXPECT_EQ(p.id, "p1");
    EXPECT_EQ(p.practiceName, "Smile Co");
    EXPECT_EQ(p.country, "USA");
    EXPECT_EQ(p.numberOfLocations, 1);
    EXPECT_TRUE(p.isPublic);
    EXPECT_TRUE(p.isActive);
    EXPECT_FALSE(p.isHiring || p.temporarilyClosed || p.permanentlyClosed || p.isVerified || p.acceptsMedicaid ||
                 p.acceptsMedicare);
    EXPECT_FALSE(p.city || p.latitude || p.businessHours || p.insuranceAccepted || p.createdAt);
    EXPECT_EQ(p.resultType(), quorvane::SearchResultType::practice);
    PracticeModel built;
    built.id = "p1";
    built.practiceName = "Smile Co";
    EXPECT_EQ(p, built);
}

TEST(PracticeModelTest, ReadsSnakeCaseKeysOnly) {
    Json j = minimal();
    j["practiceType"] = "dental";
    j["postalCode"] = "78701";
    j["isPublic"] = false;
    j["numberOfLocations"] = 4;
    const PracticeModel p = PracticeModel::fromDatabase(j);
    EXPECT_FALSE(p.practiceType);
    EXPECT_FALSE(p.postalCode);
    EXPECT_TRUE(p.isPublic);
    EXPECT_EQ(p.numberOfLocations, 1);
    // Written back under the field names, which the reader does not know.
    const Json written = p.toJson();
    EXPECT_TRUE(written.contains("practiceName"));
    EXPECT_FALSE(written.contains("practice_name"));
    EXPECT_EQ(written.size(), 68u);
    EXPECT_THROW(PracticeModel::fromDatabase(written), quorvane::json_fields::JsonTypeError);
}

TEST(PracticeModelTest, ValuesReadLeniently) {
    struct Case {
        const char* name;
        Json json;
        std::function<void(const PracticeModel&)> check;
    };
    const std::vector<Case> cases = {
        {"empty country stays", with("country", ""), [](const PracticeModel& p) { EXPECT_EQ(p.country, ""); }},
        {"null country is USA", with("country", nullptr), [](const PracticeModel& p) { EXPECT_EQ(p.country, "USA"); }},
        {"integer latitude is a real", with("latitude", 30),
         [](const PracticeModel& p) { EXPECT_DOUBLE_EQ(*p.latitude, 30.0); }},
        {"rating as a fraction", with("google_rating", 4.5),
         [](const PracticeModel& p) { EXPECT_DOUBLE_EQ(*p.googleRating, 4.5); }},
        {"null locations count is 1", with("number_of_locations", nullptr),
         [](const PracticeModel& p) { EXPECT_EQ(p.numberOfLocations, 1); }},
        {"list as array", with("insurance_accepted", Json::array({"Delta", "Aetna"})),
         [](const PracticeModel& p) { EXPECT_EQ(*p.insuranceAccepted, (PracticeModel::Texts{"Delta", "Aetna"})); }},
        {"list as JSON text", with("insurance_accepted", "[\"Delta\",\"Aetna\"]"),
         [](const PracticeModel& p) { EXPECT_EQ(*p.insuranceAccepted, (PracticeModel::Texts{"Delta", "Aetna"})); }},
        {"list as other text", with("insurance_accepted", "Delta, Aetna"),
         [](const PracticeModel& p) { EXPECT_FALSE(p.insuranceAccepted); }},
        {"list as JSON object text", with("amenities", "{\"a\":1}"),
         [](const PracticeModel& p) { EXPECT_FALSE(p.amenities); }},
        {"list as a number", with("amenities", 3), [](const PracticeModel& p) { EXPECT_FALSE(p.amenities); }},
        {"hours as object", with("business_hours", Json{{"monday", "8-5"}}),
         [](const PracticeModel& p) { EXPECT_EQ((*p.businessHours)["monday"], "8-5"); }},
        {"hours as object text", with("business_hours", "{\"monday\":\"8-5\"}"),
         [](const PracticeModel& p) { EXPECT_EQ((*p.businessHours)["monday"], "8-5"); }},
        {"hours as array text", with("business_hours", "[1,2]"),
         [](const PracticeModel& p) { EXPECT_FALSE(p.businessHours); }},
        {"hours as broken text", with("business_hours", "{"), [](const PracticeModel& p) { EXPECT_FALSE(p.businessHours); }},
        {"date that parses", with("verification_date", "2024-05-01T10:00:00Z"),
         [](const PracticeModel& p) { EXPECT_EQ(p.verificationDate->year(), 2024); }},
        {"date that does not", with("verification_date", "last spring"),
         [](const PracticeModel& p) { EXPECT_FALSE(p.verificationDate); }},
        {"null bool keeps default", with("is_public", nullptr), [](const PracticeModel& p) { EXPECT_TRUE(p.isPublic); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(PracticeModel::fromDatabase(c.json));
    }
}

TEST(PracticeModelTest, WrongTypesFail) {
    const std::vector<std::pair<const char*, Json>> cases = {
        {"missing id", Json{{"practice_name", "A"}}},
        {"missing name", Json{{"id", "p"}}},
        {"numeric id", Json{{"id", 5}, {"practice_name", "A"}}},
        {"number for text", with("city", 12)},
        {"text for bool", with("is_public", "yes")},
        {"text for integer", with("year_established", "1999")},
        {"fraction for integer", with("number_of_providers", 2.5)},
        {"text for real", with("latitude", "30.2")},
    };
    for (const auto& [name, json] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(PracticeModel::fromDatabase(json), quorvane::json_fields::JsonTypeError);
    }
}

TEST(PracticeModelTest, EqualityCoversEveryField) {
    const PracticeModel base = PracticeModel::fromDatabase(minimal());
    std::vector<std::function<void(PracticeModel&)>> changes = {
        [](PracticeModel& p) { p.syncStatus = "done"; },
        [](PracticeModel& p) { p.lastSyncDate = platform::DateTime::utc(2024); },
        [](PracticeModel& p) { p.businessHours = Json{{"x", 1}}; },
        [](PracticeModel& p) { p.googlePhotos = PracticeModel::Texts{"a"}; },
        [](PracticeModel& p) { p.numberOfLocations = 2; },
        [](PracticeModel& p) { p.permanentlyClosed = true; },
        [](PracticeModel& p) { p.longitude = 1.0; },
        [](PracticeModel& p) { p.country = std::nullopt; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        PracticeModel other = base;
        changes[i](other);
        EXPECT_NE(base, other);
    }
}

TEST(PracticeModelTest, DerivedTexts) {
    struct Case {
        Json json;
        bool multi;
        const char* summary;
        const char* display;
    };
    const Case cases[] = {
        {with("parent_organization_id", "chain"), true, "Location not specified", "Smile Co"},
        {with("number_of_locations", 3), true, "Location not specified", "Smile Co"},
        {Json{{"id", "p"}, {"practice_name", "Smile Co"}, {"city", "Austin"}, {"state", "TX"}, {"parent_organization_id", "c"},
              {"location_identifier", ""}},
         true, "Austin, TX", "Smile Co - Austin"},
        {Json{{"id", "p"}, {"practice_name", "Smile Co"}, {"city", "Austin"}}, false, "Austin", "Smile Co"},
        {Json{{"id", "p"}, {"practice_name", "Smile Co"}, {"city", ""}, {"state", "TX"}, {"parent_organization_id", "c"}},
         true, "TX", "Smile Co - "},
        {Json{{"id", "p"}, {"practice_name", "Smile Co"}, {"location_identifier", "Downtown"}}, false,
         "Location not specified", "Smile Co - Downtown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.dump());
        const PracticeModel p = PracticeModel::fromDatabase(c.json);
        EXPECT_EQ(p.supportsMultiLocationMembership(), c.multi);
        EXPECT_EQ(p.locationSummary(), c.summary);
        EXPECT_EQ(p.displayNameWithLocation(), c.display);
    }
}

}  // namespace
