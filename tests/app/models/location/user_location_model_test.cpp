// The member's location record: lenient types, strict values, the wire
// form of every key, the one-line address and what equality ignores.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/location/user_location_model.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

Json stored() {
    return Json{{"id", "loc-1"},
                {"user_id", "member-1"},
                {"location_type", "practice"},
                {"address_line1", "123 MAIN ST"},
                {"address_line2", nullptr},
                {"city", "AUSTIN"},
                {"state", "tx"},
                {"postal_code", "78701"},
                {"country", "USA"},
                {"latitude", 30},
                {"longitude", -97.7428},
                {"google_place_id", "place-1"},
                {"is_primary", nullptr},
                {"practice_name", "Main Street Dental"},
                {"practice_phone", nullptr},
                {"practice_website", nullptr},
                {"created_at", "2026-03-04T15:20:00.000Z"},
                {"updated_at", nullptr}};
}

TEST(UserLocationModelTest, TypesAreReadLeniently) {
    const std::pair<const char*, LocationType> rows[] = {
        {"home", LocationType::home},
        {"Work", LocationType::practice},
        {"TEMPORARY", LocationType::event},
        {"Job_Search_Area", LocationType::jobSearchLocation},
        {"jobsearchlocation", LocationType::jobSearchLocation},
        {"job_search_location", LocationType::jobSearchLocation},
        {"preferred", LocationType::jobSearchLocation},
        {"office", LocationType::practice},
        {"", LocationType::practice},
        {" home", LocationType::practice},
    };
    for (const auto& [text, type] : rows) EXPECT_EQ(LocationType::fromString(text), type) << text;
    EXPECT_EQ(LocationType(LocationType::jobSearchLocation).toString(), "LocationType.jobSearchLocation");
}

TEST(UserLocationModelTest, ReadsIntegerCoordinatesAndAbsentFlags) {
    const UserLocationModel m = UserLocationModel::fromJson(stored());
    ASSERT_TRUE(m.latitude);
    EXPECT_DOUBLE_EQ(*m.latitude, 30.0);
    EXPECT_FALSE(m.isPrimary);
    EXPECT_FALSE(m.isPublic);
    EXPECT_FALSE(m.updatedAt);
    ASSERT_TRUE(m.createdAt);
    EXPECT_EQ(m.createdAt->toIso8601(), "2026-03-04T15:20:00.000Z");
    EXPECT_FALSE(m.addressLine2);
}

TEST(UserLocationModelTest, RefusesWrongTypesMissingValuesAndBadTimes) {
    const std::pair<const char*, Json> rows[] = {
        {"city", nullptr},          {"state", 5},          {"country", nullptr},   {"location_type", nullptr},
        {"latitude", "30.1"},       {"is_public", "true"}, {"id", 7},              {"created_at", "yesterday"},
        {"practice_phone", false},
    };
    for (const auto& [key, value] : rows) {
        Json j = stored();
        j[key] = value;
        EXPECT_THROW(UserLocationModel::fromJson(j), std::invalid_argument) << key;
    }
    Json missing = stored();
    missing.erase("city");
    EXPECT_THROW(UserLocationModel::fromJson(missing), std::invalid_argument);
    EXPECT_THROW(UserLocationModel::fromJson(Json::array()), std::invalid_argument);
}

TEST(UserLocationModelTest, WritesEveryKeyInOrderAndReadsBackEqual) {
    UserLocationModel m = UserLocationModel::fromJson(stored());
    m.locationType = LocationType::jobSearchLocation;
    const Json out = m.toJson();
    std::vector<std::string> keys;
    for (auto it = out.begin(); it != out.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "user_id", "location_type", "address_line1", "address_line2",
                                              "city", "state", "postal_code", "country", "latitude", "longitude",
                                              "google_place_id", "is_primary", "is_public", "practice_name",
                                              "practice_phone", "practice_website", "created_at", "updated_at"}));
    EXPECT_EQ(out["location_type"], "job_search_area");
    EXPECT_TRUE(out["practice_phone"].is_null());
    const UserLocationModel back = UserLocationModel::fromJson(out);
    EXPECT_EQ(back, m);
    EXPECT_EQ(back.locationType, LocationType::jobSearchLocation);
    EXPECT_EQ(back.createdAt, m.createdAt);
}

TEST(UserLocationModelTest, CopyKeepsWhatIsNotGiven) {
    UserLocationModel m = UserLocationModel::fromJson(stored());
    m.isPrimary = true;
    const UserLocationModel off = m.copyWith({.isPrimary = false});
    EXPECT_FALSE(off.isPrimary);
    const UserLocationModel same = m.copyWith({.googlePlaceId = std::nullopt, .latitude = 31.5});
    EXPECT_EQ(same.googlePlaceId, "place-1");
    EXPECT_DOUBLE_EQ(*same.latitude, 31.5);
    EXPECT_EQ(same.practiceName, m.practiceName);
}

TEST(UserLocationModelTest, EqualityIgnoresThePlaceIdAndTheTimes) {
    const UserLocationModel a = UserLocationModel::fromJson(stored());
    UserLocationModel b = a;
    b.googlePlaceId = "another";
    b.createdAt.reset();
    b.updatedAt = platform::DateTime::utc(2027, 1, 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hashCode(), b.hashCode());
    b.latitude = 31.0;
    EXPECT_NE(a, b);
}

TEST(UserLocationModelTest, FormattedAddressTitleCasesAndSkipsEmptyParts) {
    const UserLocationModel m = UserLocationModel::fromJson(stored());
    EXPECT_EQ(m.formattedAddress(), "123 Main St, Austin, TX, 78701, USA");
    UserLocationModel mixed = m;
    mixed.city = "McAllen";
    mixed.addressLine1 = "12  ELM   ST";
    EXPECT_EQ(mixed.formattedAddress(), "12  Elm   St, McAllen, TX, 78701, USA");
    UserLocationModel sparse = m;
    sparse.addressLine1 = "";
    sparse.addressLine2.reset();
    sparse.city = "";
    EXPECT_EQ(sparse.formattedAddress(), "TX, 78701, USA");
    UserLocationModel none;
    EXPECT_EQ(none.formattedAddress(), "");
    EXPECT_EQ(m.toString(),
              "UserLocationModel(id: loc-1, type: LocationType.practice, address: 123 Main St, Austin, TX, 78701, USA, "
              "isPrimary: false, isPublic: false)");
}

}  // namespace
}  // namespace quorvane
