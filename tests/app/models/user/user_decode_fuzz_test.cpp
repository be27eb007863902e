// Malformed member records: decoding either gives a record or fails with the
// decoder's own type error, never anything else and never a crash.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <random>

#include "app/models/user/user_model.h"
#include "app/utils/json_fields.h"

using namespace quorvane;
using Json = nlohmann::ordered_json;

namespace {

const Json& validRecord() {
    static const Json record = Json::parse(R"({
      "id": "u-1", "firstName": "ana", "lastName": "RUIZ", "preferredFirstName": "Ani",
      "email": "ana@quorvane.test", "phone": "+15550100", "resetPass": false, "role": "dentist",
      "npi": "1234567893", "position": "periodontist", "bio": "Perio.", "address": "1 Main St",
      "city": "Boston", "state": "MA", "country": "US", "zipcode": "02110", "dentalSchool": "Tufts",
      "dentalSchoolId": "s-1", "graduationYear": 2015, "residencyProgram": "Perio", "residencyGraduationYear": 2018,
      "additionalResidencyProgram": "Implants", "additionalResidencyGraduationYear": 2019,
      "isPracticeOwner": true, "isAssociate": false, "isProgramDirector": false, "isResearcher": true,
      "isFacultyMember": true, "practiceName": "Ruiz Perio", "npiLastValidated": "2024-01-02T03:04:05Z",
      "npiEnumerationDate": "2010-05-05", "npiLastUpdated": "2023-05-05", "npiIsActive": true,
      "dataSourceMetadata": {"npi": {"ok": true}},
      "npiTaxonomies": [{"code": "1223P0300X", "desc": "Dentist, Periodontics", "primary": true,
                         "state": "MA", "license": "D1", "specialty": "periodontist"}],
      "displaySpecialty": "periodontist", "displaySpecialtySource": "npi", "displaySpecialtyVerified": true,
      "secondarySpecialties": [{"specialty": "endodontist", "verified": false}],
      "isLicensedDentist": true, "isQuorvaneTeam": false, "credential": "DDS, MS",
      "organizationMemberships": [{"id": "m-1", "userId": "u-1", "organizationId": "o-1", "roleType": "owner",
                                   "membershipStatus": "active", "isCurrent": true, "isPrimary": true}],
      "secondaryEmail": "ana2@quorvane.test", "yearsInPractice": 9, "interests": ["implants"],
      "showScheduleOnProfile": true, "publicProfileEnabled": true, "networkDiscoverable": false,
      "professionalRoles": ["specialist", "practice_owner"], "goals": ["grow_practice"],
      "aboutYouCompletedAt": "2024-02-02T00:00:00Z", "aboutYouDismissedAt": null,
      "createdAt": "2020-01-01T00:00:00.000Z", "isInternal": false, "shareContactWithConnections": true,
      "sharePhoneWithConnections": false, "residencyYearsBasis": "pgy", "handle": "ana",
      "defaultWatermarkId": "w-1", "piiPledgeVersion": "2024-06",
      "photo": {"id": "p-1", "createdAt": "2024-01-01T00:00:00Z", "url": "/photos/p-1",
                "urls": {"thumb": "/t", "medium": null, "original": "/o"}, "parentId": "u-1",
                "isPrimary": true, "displayOrder": 0, "enhance": {"phi_redactions": 1}}
    })");
    return record;
}

// One value of every JSON kind, and a few awkward ones.
std::vector<Json> awkwardValues() {
    return {nullptr,
            true,
            false,
            0,
            -1,
            std::numeric_limits<std::int64_t>::max(),
            std::numeric_limits<std::uint64_t>::max(),
            1.5,
            -0.0,
            "",
            " ",
            "text",
            "true",
            "2024-13-45T99:99:99Z",
            "[{\"code\": 1}]",
            "\xF0\x9F\xA6\xB7",
            Json::array(),
            Json::array({nullptr}),
            Json::array({1, "a", true}),
            Json::array({Json::object()}),
            Json::array({Json{{"id", 1}}}),
            Json::object(),
            Json{{"id", nullptr}},
            Json{{"nested", Json{{"deeper", Json::array({1, 2})}}}}};
}

// Decodes and touches every derived value; true when it decoded.
bool decodeAndUse(const Json& json) {
    try {
        UserModel u = UserModel{}.userFromJson(json);
        (void)u.displayName();
        (void)u.displayNameWithCredential();
        (void)u.jobPositionLabel();
        (void)u.shownPositionLabel();
        (void)u.hasVerifiedNpi();
        (void)u.secondaryNpiTaxonomies();
        (void)u.practiceMemberships();
        (void)u.primaryOrganization();
        (void)u.isFacultyMemberComputed();
        (void)u.colleagueUIDs();
        (void)u.hashCode();
        EXPECT_EQ(u, u);
        return true;
    } catch (const json_fields::JsonTypeError&) {
        return false;
    }
}

}  // namespace

TEST(UserDecodeFuzz, TheValidRecordDecodes) {
    EXPECT_TRUE(decodeAndUse(validRecord()));
    UserModel u = UserModel{}.userFromJson(validRecord());
    EXPECT_EQ(u.displayName(), "Ani Ruiz");
    EXPECT_EQ(u.displayNameWithCredential(), "Ani Ruiz, DDS, MS");
    EXPECT_TRUE(u.hasVerifiedNpi());
    ASSERT_TRUE(u.photo);
    EXPECT_EQ(u.photo->thumbUrl, "/t");
}

TEST(UserDecodeFuzz, EveryKeyWithEveryKindOfValue) {
    std::vector<std::string> keys;
    for (const auto& item : validRecord().items()) keys.push_back(item.key());
    // The snake_case and alternative spellings too.
    for (const char* k : {"preferred_first_name", "jobPos", "graduation_year", "residency_program",
                          "residency_graduation_year", "additional_residency_program",
                          "additional_residency_graduation_year", "practiceOwner", "associate", "programDirector",
                          "researcher", "facultyMember", "licensedDentist", "secondary_email", "years_in_practice",
                          "show_schedule_on_profile", "public_profile_enabled", "network_discoverable",
                          "share_contact_with_connections", "share_phone_with_connections", "display_specialty",
                          "display_specialty_source", "display_specialty_verified", "secondary_specialties",
                          "professional_roles", "about_you_completed_at", "about_you_dismissed_at", "created_at",
                          "is_internal", "residency_years_basis", "default_watermark_id", "pii_pledge_version"}) {
        keys.emplace_back(k);
    }
    int decoded = 0;
    int refused = 0;
    for (const auto& key : keys) {
        for (const Json& value : awkwardValues()) {
            for (bool onValid : {true, false}) {
                Json json = onValid ? validRecord() : Json::object();
                json[key] = value;
                (decodeAndUse(json) ? decoded : refused) += 1;
            }
        }
    }
    // Both outcomes happen: tolerant fields accept odd values, typed ones refuse.
    EXPECT_GT(decoded, 0);
    EXPECT_GT(refused, 0);
}

TEST(UserDecodeFuzz, RandomMutationsOfAValidRecord) {
    std::mt19937 random(20240611);
    const auto values = awkwardValues();
    std::vector<std::string> keys;
    for (const auto& item : validRecord().items()) keys.push_back(item.key());

    // A random JSON value up to a small depth.
    std::function<Json(int)> randomValue = [&](int depth) -> Json {
        std::uniform_int_distribution<int> kind(0, depth > 0 ? 9 : 7);
        switch (kind(random)) {
            case 0: return nullptr;
            case 1: return static_cast<bool>(random() & 1);
            case 2: return static_cast<std::int64_t>(random()) - (1LL << 31);
            case 3: return std::uniform_real_distribution<double>(-1e6, 1e6)(random);
            case 4: return std::string(random() % 4, static_cast<char>('a' + random() % 26));
            case 5: return values[random() % values.size()];
            case 6: return keys[random() % keys.size()];
            case 7: return "2024-0" + std::to_string(random() % 10) + "-01";
            case 8: {
                Json list = Json::array();
                for (int i = 0, n = static_cast<int>(random() % 4); i < n; ++i) list.push_back(randomValue(depth - 1));
                return list;
            }
            default: {
                Json object = Json::object();
                for (int i = 0, n = static_cast<int>(random() % 4); i < n; ++i) {
                    object[i % 2 ? keys[random() % keys.size()] : std::string("id")] = randomValue(depth - 1);
                }
                return object;
            }
        }
    };

    for (int round = 0; round < 3000; ++round) {
        Json json = validRecord();
        for (int change = 0, n = 1 + static_cast<int>(random() % 5); change < n; ++change) {
            const std::string& key = keys[random() % keys.size()];
            switch (random() % 4) {
                case 0: json.erase(key); break;
                case 1: json[key] = nullptr; break;
                default: json[key] = randomValue(3); break;
            }
        }
        // Nested records get mutated too.
        if (round % 3 == 0 && json["photo"].is_object()) json["photo"][keys[random() % keys.size()]] = randomValue(2);
        auto& memberships = json["organizationMemberships"];
        if (round % 5 == 0 && memberships.is_array() && !memberships.empty() && memberships[0].is_object()) {
            memberships[0]["isCurrent"] = randomValue(1);
        }
        decodeAndUse(json);
    }
}
