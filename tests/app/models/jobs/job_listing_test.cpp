#include "app/models/jobs/job_listing.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "app/utils/json_fields.h"
#include "app/utils/json_values.h"
#include "platform/time/clock.h"
#include "platform/time/date_time.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using platform::DateTime;

const platform::FixedClock& readingClock() {
    static const platform::FixedClock clock(DateTime::utc(2026, 3, 4, 9, 30));
    return clock;
}

JobListing read(Json json) {
    if (!json.contains("id")) json["id"] = "job-1";
    return JobListing::fromJson(json, readingClock());
}

TEST(JobListing, AnObjectHoldingOnlyAnIdReadsAsAnOpenAssociateListing) {
    const JobListing l = read(Json::object());
    EXPECT_EQ(l.id, "job-1");
    EXPECT_EQ(l.status, "open");
    EXPECT_FALSE(l.isExpired);
    EXPECT_FALSE(l.isFeatured);
    EXPECT_EQ(l.role, JobRole::associate);
    EXPECT_EQ(l.employmentType, JobEmploymentType::fullTime);
    EXPECT_EQ(l.workplace, JobWorkplace::inPerson);
    EXPECT_EQ(l.applyMethod, JobApplyMethod::inApp);
    EXPECT_EQ(l.description, "");
    EXPECT_FALSE(l.compensationPeriod.has_value());
    EXPECT_TRUE(l.expiresAt.isAtSameMomentAs(readingClock().now()));
    EXPECT_TRUE(l.createdAt.isAtSameMomentAs(readingClock().now()));
    EXPECT_TRUE(l.isOpen());
    EXPECT_FALSE(l.isClosed());
    EXPECT_FALSE(l.isRemoved());
    EXPECT_EQ(l.statusLabel(), "Open");
    EXPECT_EQ(l.headline(), "Associate dentist");
    EXPECT_EQ(l.placeLabel(), "");
    EXPECT_FALSE(l.compensationLabel().has_value());
    EXPECT_FALSE(l.networkNearbyLabel().has_value());
    EXPECT_FALSE(l.viewerIsOwner || l.viewerCanModerate || l.viewerInterested);
    EXPECT_FALSE(l.interestCount || l.networkNearbyCount || l.networkNearbyFewerThan);
}

TEST(JobListing, ReadsEveryKeyInCamelCase) {
    const JobListing l = read(Json{{"id", "job-9"},
                                   {"posterId", "u-1"},
                                   {"posterName", "Marcus Chen"},
                                   {"spaceId", "s-1"},
                                   {"spaceName", "Reyes Dental"},
                                   {"practiceName", "Reyes Dental"},
                                   {"organizationName", "Reyes Group"},
                                   {"title", "Weekend hygienist"},
                                   {"role", "hygienist"},
                                   {"specialty", "periodontist"},
                                   {"workplace", "hybrid"},
                                   {"city", "Austin"},
                                   {"state", "TX"},
                                   {"metroKey", "austin-tx"},
                                   {"latitude", 30.27},
                                   {"longitude", -97.74},
                                   {"employmentType", "per_diem"},
                                   {"compensationMin", 45},
                                   {"compensationMax", 60},
                                   {"compensationPeriod", "hour"},
                                   {"description", "Saturdays."},
                                   {"applyMethod", "external"},
                                   {"applyUrl", "https://example.com/apply"},
                                   {"status", "closed"},
                                   {"isExpired", true},
                                   {"isFeatured", true},
                                   {"expiresAt", "2030-01-15T12:00:00Z"},
                                   {"createdAt", "2029-12-01T08:00:00"},
                                   {"viewerIsOwner", true},
                                   {"viewerCanModerate", true},
                                   {"viewerInterested", true},
                                   {"interestCount", 4},
                                   {"networkNearbyCount", 7},
                                   {"networkNearbyFewerThan", 10}});
    EXPECT_EQ(l.posterId, "u-1");
    EXPECT_EQ(l.posterName, "Marcus Chen");
    EXPECT_EQ(l.spaceId, "s-1");
    EXPECT_EQ(l.spaceName, "Reyes Dental");
    EXPECT_EQ(l.practiceName, "Reyes Dental");
    EXPECT_EQ(l.organizationName, "Reyes Group");
    EXPECT_EQ(l.role, JobRole::hygienist);
    EXPECT_EQ(l.specialty, std::optional<JobPosition>(JobPosition::periodontist));
    EXPECT_EQ(l.workplace, JobWorkplace::hybrid);
    EXPECT_EQ(l.metroKey, "austin-tx");
    EXPECT_DOUBLE_EQ(l.latitude.value_or(0), 30.27);
    EXPECT_DOUBLE_EQ(l.longitude.value_or(0), -97.74);
    EXPECT_EQ(l.employmentType, JobEmploymentType::perDiem);
    EXPECT_EQ(l.compensationPeriod, std::optional<JobPayPeriod>(JobPayPeriod::hour));
    EXPECT_EQ(l.description, "Saturdays.");
    EXPECT_EQ(l.applyMethod, JobApplyMethod::external);
    EXPECT_EQ(l.applyUrl, "https://example.com/apply");
    EXPECT_TRUE(l.isClosed());
    EXPECT_TRUE(l.isFeatured);
    EXPECT_TRUE(l.expiresAt.isAtSameMomentAs(DateTime::utc(2030, 1, 15, 12)));
    EXPECT_FALSE(l.expiresAt.isUtc());
    EXPECT_TRUE(l.createdAt.isAtSameMomentAs(DateTime::local(2029, 12, 1, 8)));
    EXPECT_TRUE(l.viewerIsOwner && l.viewerCanModerate && l.viewerInterested);
    EXPECT_EQ(l.interestCount, 4);
    EXPECT_EQ(l.networkNearbyCount, 7);
    EXPECT_EQ(l.networkNearbyFewerThan, 10);
    EXPECT_EQ(l.compensationLabel(), "$45 to $60 an hour");
    EXPECT_EQ(l.placeLabel(), "Austin, TX (hybrid)");
}

TEST(JobListing, SnakeCaseKeysAreNotRead) {
    const JobListing l = read(Json{{"employment_type", "part_time"}, {"compensation_min", 10}, {"is_expired", true}});
    EXPECT_EQ(l.employmentType, JobEmploymentType::fullTime);
    EXPECT_FALSE(l.compensationMin.has_value());
    EXPECT_FALSE(l.isExpired);
}

struct FailedReadCase {
    const char* name;
    Json json;
};

class JobListingFailedRead : public ::testing::TestWithParam<FailedReadCase> {};

TEST_P(JobListingFailedRead, FailsWithATypeError) {
    EXPECT_THROW(JobListing::fromJson(GetParam().json, readingClock()), json_fields::JsonTypeError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JobListingFailedRead,
    ::testing::Values(FailedReadCase{"NoId", Json{{"title", "x"}}},
                      FailedReadCase{"NumericId", Json{{"id", 7}}},
                      FailedReadCase{"NullId", Json{{"id", nullptr}}},
                      FailedReadCase{"NotAnObject", Json::array({Json{{"id", "a"}}})},
                      FailedReadCase{"TitleNotText", Json{{"id", "a"}, {"title", 5}}},
                      FailedReadCase{"PosterIdNotText", Json{{"id", "a"}, {"posterId", 5}}},
                      FailedReadCase{"SpaceNameNotText", Json{{"id", "a"}, {"spaceName", true}}},
                      FailedReadCase{"MetroKeyNotText", Json{{"id", "a"}, {"metroKey", Json::array()}}},
                      FailedReadCase{"RoleNotText", Json{{"id", "a"}, {"role", 1}}},
                      FailedReadCase{"StatusNotText", Json{{"id", "a"}, {"status", false}}},
                      FailedReadCase{"ExpiredNotAFlag", Json{{"id", "a"}, {"isExpired", "true"}}},
                      FailedReadCase{"InterestedNotAFlag", Json{{"id", "a"}, {"viewerInterested", 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JobListing, NumbersDatesAndSpecialtyOfTheWrongKindCountAsAbsent) {
    const JobListing l = read(Json{{"latitude", "30.2"},
                                   {"compensationMax", "60"},
                                   {"interestCount", true},
                                   {"expiresAt", 20300115},
                                   {"createdAt", "next tuesday"},
                                   {"specialty", 4}});
    EXPECT_FALSE(l.latitude.has_value());
    EXPECT_FALSE(l.compensationMax.has_value());
    EXPECT_FALSE(l.interestCount.has_value());
    EXPECT_FALSE(l.specialty.has_value());
    EXPECT_TRUE(l.expiresAt.isAtSameMomentAs(readingClock().now()));
    EXPECT_TRUE(l.createdAt.isAtSameMomentAs(readingClock().now()));
}

TEST(JobListing, AnUnknownSpecialtyTextIsThePositionsFallback) {
    EXPECT_EQ(read(Json{{"specialty", "astronaut"}}).specialty, std::optional<JobPosition>(JobPosition::other));
}

struct StatusCase {
    const char* status;
    bool expired;
    const char* label;
    bool open;
};

class JobListingStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(JobListingStatus, LabelAndOpenness) {
    const JobListing l = read(Json{{"status", GetParam().status}, {"isExpired", GetParam().expired}});
    EXPECT_EQ(l.statusLabel(), GetParam().label);
    EXPECT_EQ(l.isOpen(), GetParam().open);
}

INSTANTIATE_TEST_SUITE_P(Cases, JobListingStatus,
                         ::testing::Values(StatusCase{"removed", true, "Removed by Quorvane", false},
                                           StatusCase{"removed", false, "Removed by Quorvane", false},
                                           StatusCase{"closed", true, "Closed", false},
                                           StatusCase{"closed", false, "Closed", false},
                                           StatusCase{"open", true, "Expired", false},
                                           StatusCase{"open", false, "Open", true},
                                           StatusCase{"paused", false, "Open", false},
                                           StatusCase{"paused", true, "Expired", false}));

TEST(JobListing, KeepsAnUnknownStatusWordAsItCame) {
    EXPECT_EQ(read(Json{{"status", "paused"}}).status, "paused");
}

TEST(JobEnumerations, WireValuesAndLabelsInDeclaredOrder) {
    std::vector<std::pair<std::string, std::string>> roles;
    for (JobRole r : JobRole::values()) roles.emplace_back(r.wire(), r.label());
    EXPECT_EQ(roles, (std::vector<std::pair<std::string, std::string>>{{"associate", "Associate dentist"},
                                                                       {"specialist", "Specialist"},
                                                                       {"hygienist", "Hygienist"},
                                                                       {"assistant", "Dental assistant"},
                                                                       {"front_desk", "Front desk"},
                                                                       {"faculty", "Faculty"},
                                                                       {"residency", "Residency"}}));
    std::vector<std::pair<std::string, std::string>> types;
    for (JobEmploymentType t : JobEmploymentType::values()) types.emplace_back(t.wire(), t.label());
    EXPECT_EQ(types, (std::vector<std::pair<std::string, std::string>>{{"full_time", "Full time"},
                                                                       {"part_time", "Part time"},
                                                                       {"contract", "Contract"},
                                                                       {"per_diem", "Per diem"},
                                                                       {"temporary", "Temporary"}}));
    std::vector<std::pair<std::string, std::string>> places;
    for (JobWorkplace w : JobWorkplace::values()) places.emplace_back(w.wire(), w.label());
    EXPECT_EQ(places, (std::vector<std::pair<std::string, std::string>>{
                          {"in_person", "In person"}, {"hybrid", "Hybrid"}, {"remote", "Remote"}}));
    std::vector<std::pair<std::string, std::string>> periods;
    for (JobPayPeriod p : JobPayPeriod::values()) periods.emplace_back(p.wire(), p.label());
    EXPECT_EQ(periods, (std::vector<std::pair<std::string, std::string>>{
                           {"hour", "an hour"}, {"day", "a day"}, {"year", "a year"}}));
    std::vector<std::pair<std::string, std::string>> methods;
    for (JobApplyMethod m : JobApplyMethod::values()) methods.emplace_back(m.wire(), m.label());
    EXPECT_EQ(methods, (std::vector<std::pair<std::string, std::string>>{
                           {"in_app", "I'm interested (in Quorvane)"}, {"external", "On our website"}}));
}

TEST(JobEnumerations, FromWireMatchesExactlyAndFallsBack) {
    EXPECT_EQ(JobRole::fromWire("front_desk"), JobRole::frontDesk);
    EXPECT_EQ(JobRole::fromWire("FRONT_DESK"), JobRole::associate);
    EXPECT_EQ(JobRole::fromWire("Front_Desk"), JobRole::associate);
    EXPECT_EQ(JobRole::fromWire(std::nullopt), JobRole::associate);
    EXPECT_EQ(JobEmploymentType::fromWire("temporary"), JobEmploymentType::temporary);
    EXPECT_EQ(JobEmploymentType::fromWire("fulltime"), JobEmploymentType::fullTime);
    EXPECT_EQ(JobWorkplace::fromWire("remote"), JobWorkplace::remote);
    EXPECT_EQ(JobWorkplace::fromWire("onsite"), JobWorkplace::inPerson);
    EXPECT_EQ(JobApplyMethod::fromWire("external"), JobApplyMethod::external);
    EXPECT_EQ(JobApplyMethod::fromWire(""), JobApplyMethod::inApp);
    EXPECT_EQ(JobPayPeriod::fromWire("day"), std::optional<JobPayPeriod>(JobPayPeriod::day));
    EXPECT_FALSE(JobPayPeriod::fromWire("week").has_value());
    EXPECT_FALSE(JobPayPeriod::fromWire(std::nullopt).has_value());
}

struct HeadlineCase {
    const char* name;
    Json json;
    const char* headline;
};

class JobListingHeadline : public ::testing::TestWithParam<HeadlineCase> {};

TEST_P(JobListingHeadline, Reads) { EXPECT_EQ(read(GetParam().json).headline(), GetParam().headline); }

INSTANTIATE_TEST_SUITE_P(
    Cases, JobListingHeadline,
    ::testing::Values(
        HeadlineCase{"BlankTitleSpecialistWithSpecialty",
                     Json{{"title", "   "}, {"role", "specialist"}, {"specialty", "periodontist"}}, "Periodontist"},
        HeadlineCase{"BlankTitleSpecialistWithout", Json{{"title", "   "}, {"role", "specialist"}}, "Specialist"},
        HeadlineCase{"TitleTrimmed", Json{{"title", "  Lead hygienist \t"}, {"role", "hygienist"}},
                     "Lead hygienist"},
        HeadlineCase{"TitleBeatsSpecialty",
                     Json{{"title", "Ortho partner"}, {"role", "specialist"}, {"specialty", "orthodontist"}},
                     "Ortho partner"},
        HeadlineCase{"OralSurgeon", Json{{"role", "specialist"}, {"specialty", "oralSurgeon"}},
                     "Oral and Maxillofacial Surgeon"},
        HeadlineCase{"SpecialtyIgnoredForOtherRoles", Json{{"role", "faculty"}, {"specialty", "orthodontist"}},
                     "Faculty"},
        HeadlineCase{"RoleLabel", Json{{"role", "front_desk"}}, "Front desk"}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlaceCase {
    const char* name;
    std::optional<std::string> city;
    std::optional<std::string> state;
    const char* workplace;
    const char* place;
};

class JobListingPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(JobListingPlace, Reads) {
    Json json{{"workplace", GetParam().workplace}};
    if (GetParam().city) json["city"] = *GetParam().city;
    if (GetParam().state) json["state"] = *GetParam().state;
    EXPECT_EQ(read(json).placeLabel(), GetParam().place);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JobListingPlace,
    ::testing::Values(PlaceCase{"InPerson", "Austin", "TX", "in_person", "Austin, TX"},
                      PlaceCase{"Hybrid", "Austin", "TX", "hybrid", "Austin, TX (hybrid)"},
                      PlaceCase{"Remote", "Austin", "TX", "remote", "Remote (Austin, TX)"},
                      PlaceCase{"InPersonNowhere", std::nullopt, std::nullopt, "in_person", ""},
                      PlaceCase{"HybridNowhere", std::nullopt, std::nullopt, "hybrid", "Hybrid"},
                      PlaceCase{"RemoteNowhere", std::nullopt, std::nullopt, "remote", "Remote"},
                      PlaceCase{"StateOnly", std::nullopt, "TX", "in_person", "TX"},
                      PlaceCase{"CityOnlyRemote", "Austin", std::nullopt, "remote", "Remote (Austin)"},
                      PlaceCase{"EmptyCityKept", "", "TX", "in_person", ", TX"}),
    [](const auto& info) { return std::string(info.param.name); });

struct PayCase {
    const char* name;
    std::optional<std::int64_t> minimum;
    std::optional<std::int64_t> maximum;
    std::optional<JobPayPeriod> period;
    std::optional<std::string> text;
};

class FormatJobPay : public ::testing::TestWithParam<PayCase> {};

TEST_P(FormatJobPay, Reads) {
    EXPECT_EQ(formatJobPay(GetParam().minimum, GetParam().maximum, GetParam().period), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatJobPay,
    ::testing::Values(PayCase{"Hourly", 45, 60, JobPayPeriod::hour, "$45 to $60 an hour"},
                      PayCase{"OnlyMinimum", 120000, std::nullopt, std::nullopt, "From $120,000 a year"},
                      PayCase{"OnlyMaximum", std::nullopt, 400, JobPayPeriod::day, "Up to $400 a day"},
                      PayCase{"Equal", 85000, 85000, JobPayPeriod::year, "$85,000 a year"},
                      PayCase{"UnsortedKept", 90000, 80000, std::nullopt, "$90,000 to $80,000 a year"},
                      PayCase{"Millions", 1250000, std::nullopt, JobPayPeriod::year, "From $1,250,000 a year"},
                      PayCase{"None", std::nullopt, std::nullopt, JobPayPeriod::hour, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JobListing, PayReadsWholeDollarsAndDropsAnUnknownPeriod) {
    const JobListing truncated = read(Json{{"compensationMin", 52.9}});
    EXPECT_EQ(truncated.compensationMin, 52);
    EXPECT_EQ(truncated.compensationLabel(), "From $52 a year");
    const JobListing text = read(Json{{"compensationMin", "52"}});
    EXPECT_FALSE(text.compensationMin.has_value());
    EXPECT_FALSE(text.compensationLabel().has_value());
    const JobListing weekly = read(Json{{"compensationMax", 900}, {"compensationPeriod", "week"}});
    EXPECT_FALSE(weekly.compensationPeriod.has_value());
    EXPECT_EQ(weekly.compensationLabel(), "Up to $900 a year");
}

struct NearbyCase {
    const char* name;
    std::optional<std::int64_t> count;
    std::optional<std::int64_t> fewerThan;
    std::optional<std::string> line;
};

class JobListingNearby : public ::testing::TestWithParam<NearbyCase> {};

TEST_P(JobListingNearby, Reads) {
    Json json = Json::object();
    if (GetParam().count) json["networkNearbyCount"] = *GetParam().count;
    if (GetParam().fewerThan) json["networkNearbyFewerThan"] = *GetParam().fewerThan;
    EXPECT_EQ(read(json).networkNearbyLabel(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JobListingNearby,
    ::testing::Values(
        NearbyCase{"Twelve", 12, std::nullopt, "12 people in your network are near this job"},
        NearbyCase{"Three", 3, 5, "3 people in your network are near this job"},
        NearbyCase{"TwoWithoutBound", 2, std::nullopt, "Fewer than 3 people in your network are near this job"},
        NearbyCase{"ZeroWithBound", 0, 5, "Fewer than 5 people in your network are near this job"},
        NearbyCase{"OnlyBound", std::nullopt, 10, "Fewer than 10 people in your network are near this job"},
        NearbyCase{"Neither", std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JobListing, DatesWithAZoneReadAsThatInstantInLocalTime) {
    const JobListing z = read(Json{{"expiresAt", "2030-01-15T12:00:00Z"}});
    EXPECT_TRUE(z.expiresAt.isAtSameMomentAs(DateTime::utc(2030, 1, 15, 12)));
    EXPECT_FALSE(z.expiresAt.isUtc());
    const JobListing offset = read(Json{{"expiresAt", "2030-01-15T14:00:00+02:00"}});
    EXPECT_TRUE(offset.expiresAt.isAtSameMomentAs(DateTime::utc(2030, 1, 15, 12)));
    const JobListing notADate = read(Json{{"expiresAt", "soon"}});
    EXPECT_TRUE(notADate.expiresAt.isAtSameMomentAs(readingClock().now()));
}

TEST(JobListing, EqualityLooksAtTheFieldsScreensRebuildOn) {
    const Json base{{"id", "j"}, {"city", "Austin"}, {"expiresAt", "2030-01-15T12:00:00Z"}};
    Json otherCity = base;
    otherCity["city"] = "Dallas";
    EXPECT_EQ(read(base), read(otherCity));
    Json interested = base;
    interested["viewerInterested"] = true;
    EXPECT_NE(read(base), read(interested));
    Json otherTitle = base;
    otherTitle["title"] = "New";
    EXPECT_NE(read(base), read(otherTitle));
}

struct IntCase {
    const char* name;
    Json value;
    std::optional<std::int64_t> whole;
    std::optional<double> real;
};

class JsonValueReaders : public ::testing::TestWithParam<IntCase> {};

TEST_P(JsonValueReaders, Read) {
    EXPECT_EQ(json_fields::_int(&GetParam().value), GetParam().whole);
    EXPECT_EQ(json_fields::_double(&GetParam().value), GetParam().real);
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonValueReaders,
                         ::testing::Values(IntCase{"Whole", Json(52), 52, 52.0},
                                           IntCase{"RealTruncated", Json(52.9), 52, 52.9},
                                           IntCase{"NegativeTowardZero", Json(-3.7), -3, -3.7},
                                           IntCase{"Text", Json("52"), std::nullopt, std::nullopt},
                                           IntCase{"Flag", Json(true), std::nullopt, std::nullopt},
                                           IntCase{"Null", Json(nullptr), std::nullopt, std::nullopt},
                                           IntCase{"BeyondRange", Json(1e30), std::nullopt, 1e30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JsonValueReaders, AbsentIsNone) {
    EXPECT_FALSE(json_fields::_int(nullptr).has_value());
    EXPECT_FALSE(json_fields::_double(nullptr).has_value());
    EXPECT_FALSE(json_fields::_date(nullptr).has_value());
    const Json local("2030-01-15T12:00:00");
    ASSERT_TRUE(json_fields::_date(&local).has_value());
    EXPECT_TRUE(json_fields::_date(&local)->isAtSameMomentAs(DateTime::local(2030, 1, 15, 12)));
}

}  // namespace
}  // namespace quorvane
