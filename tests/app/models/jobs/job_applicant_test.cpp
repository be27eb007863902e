// The poster's view of an interested member: the reader's rules, the name
// and position texts and the avatar's initial.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/jobs/job_applicant.h"
#include "app/utils/json_fields.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

TEST(JobApplicantRead, KeysOfTheWrongKindFailAndOptionalOnesMayBeAbsentOrNull) {
    struct Row {
        const char* what;
        Json json;
        bool reads;
    };
    const Row rows[] = {
        {"only the id", Json{{"userId", "u1"}}, true},
        {"nulls everywhere", Json{{"userId", "u1"}, {"firstName", nullptr}, {"isLicensedDentist", nullptr},
                                  {"interestedAt", nullptr}, {"handle", nullptr}}, true},
        {"no id", Json{{"firstName", "Dana"}}, false},
        {"a numeric id", Json{{"userId", 7}}, false},
        {"a numeric first name", Json{{"userId", "u1"}, {"firstName", 3}}, false},
        {"a text flag", Json{{"userId", "u1"}, {"isLicensedDentist", "yes"}}, false},
        {"a numeric handle", Json{{"userId", "u1"}, {"handle", 5}}, false},
        {"a numeric interest time", Json{{"userId", "u1"}, {"interestedAt", 1700000000}}, false},
        {"an unreadable interest time", Json{{"userId", "u1"}, {"interestedAt", "last week"}}, true},
        {"not an object", Json::array(), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.reads)
            EXPECT_NO_THROW(JobApplicant::fromJson(r.json));
        else
            EXPECT_THROW(JobApplicant::fromJson(r.json), json_fields::JsonTypeError);
    }
    const JobApplicant a = JobApplicant::fromJson(
        Json{{"userId", "u1"}, {"isLicensedDentist", true}, {"interestedAt", "2026-03-01T10:00:00Z"}, {"handle", "dr"}});
    EXPECT_TRUE(a.isLicensedDentist);
    ASSERT_TRUE(a.interestedAt.has_value());
    EXPECT_FALSE(JobApplicant::fromJson(Json{{"userId", "u1"}, {"interestedAt", "last week"}}).interestedAt);
    EXPECT_FALSE(JobApplicant::fromJson(Json{{"userId", "u1"}}).isLicensedDentist);
}

TEST(JobApplicantTexts, NamesPositionsAndInitials) {
    struct Row {
        Json json;
        const char* name;
        const char* position;
        const char* initial;
    };
    const Row rows[] = {
        {Json{{"firstName", "Dana"}, {"lastName", "Reyes"}}, "Dana Reyes", "", "D"},
        {Json{{"firstName", "Dana"}, {"preferredFirstName", "  "}, {"lastName", "Reyes"}}, "Dana Reyes", "", "D"},
        {Json{{"firstName", "Samuel"}, {"preferredFirstName", " Sam "}, {"lastName", " Okafor "}}, "Sam Okafor", "", "S"},
        {Json{{"lastName", "Okafor"}}, "Okafor", "", "O"},
        {Json::object(), "Quorvane member", "", "Q"},
        {Json{{"firstName", "  "}, {"lastName", ""}}, "Quorvane member", "", "Q"},
        {Json{{"firstName", "\u00c9lodie"}}, "\u00c9lodie", "", "\u00c9"},
        // A letter and its combining accent are one character.
        {Json{{"firstName", "E\u0301mile"}}, "E\u0301mile", "", "E\u0301"},
        {Json{{"jobPosition", "endodontist"}, {"credential", "DDS"}}, "Quorvane member", "Endodontist, DDS", "Q"},
        {Json{{"jobPosition", "endodontist"}, {"displaySpecialty", "periodontist"}}, "Quorvane member", "Periodontist", "Q"},
        {Json{{"jobPosition", "astronaut"}, {"credential", " DMD "}}, "Quorvane member", "DMD", "Q"},
        {Json{{"jobPosition", "oral surgeon"}}, "Quorvane member", "Oral and Maxillofacial Surgeon", "Q"},
        {Json{{"credential", "  "}}, "Quorvane member", "", "Q"},
    };
    for (const Row& r : rows) {
        Json json = r.json;
        json["userId"] = "u1";
        const JobApplicant a = JobApplicant::fromJson(json);
        SCOPED_TRACE(json.dump());
        EXPECT_EQ(a.displayName(), r.name);
        EXPECT_EQ(a.positionLine(), r.position);
        EXPECT_EQ(a.initial(), r.initial);
    }
}

TEST(JobApplicantEquality, TheMemberAndTheMomentOfInterest) {
    const JobApplicant a = JobApplicant::fromJson(Json{{"userId", "u1"}, {"firstName", "A"}});
    const JobApplicant b = JobApplicant::fromJson(Json{{"userId", "u1"}, {"firstName", "B"}});
    const JobApplicant c = JobApplicant::fromJson(Json{{"userId", "u1"}, {"interestedAt", "2026-03-01T10:00:00Z"}});
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a == c);
}

}  // namespace
}  // namespace quorvane
