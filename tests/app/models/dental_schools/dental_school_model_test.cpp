// The dental school record from the directory's JSON and from the
// reference service's message (presence decides), its location line, its
// institution types and its JSON form.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/dental_schools/dental_school_model.h"
#include "vorn/v1/dental_schools.pb.h"

namespace {

using quorvane::DentalSchoolModel;
using quorvane::InstitutionType;
using Json = nlohmann::ordered_json;

Json fullSchool() {
    return Json::parse(R"({"id": "s1", "name": "Lakes School of Dentistry", "short_name": "LSD", "city": "Duluth",
        "state": "MN", "country": "Canada", "website": "https://lsd.example", "address": "1 Lake St",
        "institution_type": "private", "established_year": 1931, "accreditation_body": "CODA",
        "accreditation_status": "accredited", "is_active": false, "created_at": "2024-01-15T09:00:00Z",
        "updated_at": "2025-06-01T12:00:00Z", "latitude": 46.78, "longitude": -92.1, "place_id": "p-9",
        "geocoded_at": "2025-06-02T08:30:00Z", "geocoding_status": "ok"})");
}

TEST(DentalSchoolModelJson, ReadsEveryFieldAndWritesThemBackInOrder) {
    const DentalSchoolModel s = DentalSchoolModel::fromJson(fullSchool());
    EXPECT_EQ(s.shortName, "LSD");
    EXPECT_EQ(s.country, "Canada");
    EXPECT_EQ(s.institutionType, InstitutionType(InstitutionType::private_));
    EXPECT_EQ(s.establishedYear, 1931);
    EXPECT_FALSE(s.isActive);
    EXPECT_EQ(s.createdAt.toIso8601(), "2024-01-15T09:00:00Z");
    ASSERT_TRUE(s.geocodedAt);
    EXPECT_EQ(s.latitude, 46.78);
    const Json written = s.toJson();
    std::vector<std::string> keys;
    for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "short_name", "city", "state", "country", "website",
                                              "address", "institution_type", "established_year", "accreditation_body",
                                              "accreditation_status", "is_active", "created_at", "updated_at",
                                              "latitude", "longitude", "place_id", "geocoded_at", "geocoding_status"}));
    EXPECT_EQ(written["institution_type"], "private");
    EXPECT_EQ(DentalSchoolModel::fromJson(written), s);
}

TEST(DentalSchoolModelJson, AbsentAndNullFieldsTakeTheirDefaults) {
    struct Case {
        const char* change;
        std::function<void(const DentalSchoolModel&)> check;
    };
    const std::vector<Case> cases = {
        {R"({"country": null})", [](const auto& s) { EXPECT_EQ(s.country, "United States"); }},
        {R"({"institution_type": null})", [](const auto& s) { EXPECT_FALSE(s.institutionType); }},
        {R"({"institution_type": "Private"})",
         [](const auto& s) { EXPECT_EQ(s.institutionType, InstitutionType(InstitutionType::public_)); }},
        {R"({"is_active": null})", [](const auto& s) { EXPECT_TRUE(s.isActive); }},
        {R"({"geocoded_at": null, "latitude": null})", [](const auto& s) {
             EXPECT_FALSE(s.geocodedAt);
             EXPECT_FALSE(s.latitude);
         }},
        {R"({"short_name": null})", [](const auto& s) { EXPECT_FALSE(s.shortName); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        Json j = fullSchool();
        j.merge_patch(Json::parse(c.change));
        // merge_patch drops null keys, which is how "absent" reads as well.
        c.check(DentalSchoolModel::fromJson(j));
        Json withNull = fullSchool();
        const Json change = Json::parse(c.change);
        for (auto& [key, value] : change.items()) withNull[key] = value;
        c.check(DentalSchoolModel::fromJson(withNull));
    }
}

TEST(DentalSchoolModelJson, AMissingOrMistypedRequiredFieldFails) {
    for (const char* key : {"id", "name", "city", "state", "created_at", "updated_at"}) {
        Json j = fullSchool();
        j.erase(key);
        EXPECT_ANY_THROW(DentalSchoolModel::fromJson(j)) << key;
    }
    for (const char* bad : {R"({"name": 7})", R"({"is_active": "yes"})", R"({"latitude": "north"})",
                            R"({"created_at": "yesterday"})", R"({"established_year": 19.5})"}) {
        Json j = fullSchool();
        const Json change = Json::parse(bad);
        for (auto& [key, value] : change.items()) j[key] = value;
        EXPECT_ANY_THROW(DentalSchoolModel::fromJson(j)) << bad;
    }
}

TEST(DentalSchoolModelProto, PresenceDecidesEachField) {
    vorn::v1::DentalSchool wire;
    wire.set_id("g1");
    wire.set_name("Gulf Dental");
    DentalSchoolModel bare = DentalSchoolModel::fromProto(wire);
    EXPECT_EQ(bare.city, "");
    EXPECT_EQ(bare.state, "");
    EXPECT_EQ(bare.country, "United States");
    EXPECT_FALSE(bare.shortName);
    EXPECT_FALSE(bare.institutionType);
    EXPECT_TRUE(bare.isActive);
    EXPECT_EQ(bare.createdAt.microsecondsSinceEpoch(), 0);
    EXPECT_EQ(bare.updatedAt.microsecondsSinceEpoch(), 0);
    EXPECT_FALSE(bare.geocodedAt);
    EXPECT_EQ(bare.locationString(), "Location not available");

    wire.set_city("Mobile");
    wire.set_country("");
    wire.set_institution_type("charter");
    wire.set_is_active(false);
    wire.mutable_created_at()->set_seconds(1700000000);
    wire.mutable_geocoded_at()->set_seconds(1700000100);
    wire.set_latitude(30.7);
    const DentalSchoolModel set = DentalSchoolModel::fromProto(wire);
    EXPECT_EQ(set.city, "Mobile");
    EXPECT_EQ(set.country, "");
    EXPECT_EQ(set.institutionType, InstitutionType(InstitutionType::public_));
    EXPECT_FALSE(set.isActive);
    EXPECT_EQ(set.createdAt.microsecondsSinceEpoch(), 1700000000LL * 1000000);
    ASSERT_TRUE(set.geocodedAt);
    EXPECT_EQ(set.latitude, 30.7);
    EXPECT_FALSE(set.longitude);
}

TEST(DentalSchoolModelText, LocationStringAndInstitutionTypes) {
    struct Case {
        const char* city;
        const char* state;
        const char* shown;
    };
    for (const Case& c : {Case{"Ann Arbor", "MI", "Ann Arbor, MI"}, Case{" Boston ", "", "Boston"},
                          Case{"", " TX ", "TX"}, Case{"", "", "Location not available"},
                          Case{"  ", "\t", "Location not available"}}) {
        DentalSchoolModel s;
        s.city = c.city;
        s.state = c.state;
        EXPECT_EQ(s.locationString(), c.shown) << c.city << "|" << c.state;
    }
    EXPECT_EQ(InstitutionType(InstitutionType::public_).toString(), "InstitutionType.public");
    EXPECT_EQ(InstitutionType::fromString("private").display(), "Private");
    EXPECT_EQ(InstitutionType::fromString("").wire(), "public");
}

}  // namespace
