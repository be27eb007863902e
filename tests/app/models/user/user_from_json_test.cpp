#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/user/user_model.h"
#include "app/utils/json_fields.h"
#include "platform/async/test_event_loop.h"
#include "platform/sentry/sentry.h"
#include "tests/app/repositories/scripted_answers.h"

using namespace quorvane;
using Json = nlohmann::ordered_json;

namespace {

UserModel decode(const Json& json, const UserModel& onto = UserModel{}) { return onto.userFromJson(json); }

PhotoModel photo(const std::string& id) {
    PhotoModel p;
    p.id = id;
    return p;
}

}  // namespace

TEST(UserFromJson, EmptyObjectOnDefaultGivesTheDefaultRecord) {
    UserModel u = decode(Json::object());
    EXPECT_EQ(u, UserModel{});
    EXPECT_EQ(u.role, UserRole::disabled);
    EXPECT_EQ(u.jobPos, "other");
    EXPECT_TRUE(u.npiTaxonomies.empty());
    EXPECT_TRUE(u.professionalRoles.empty());
    EXPECT_FALSE(u.handleKnown);
    EXPECT_FALSE(u.defaultWatermarkIdKnown);
    EXPECT_FALSE(u.piiPledgeVersionKnown);
    EXPECT_FALSE(u.resetPass);
    EXPECT_FALSE(u.isInternal);
}

TEST(UserFromJson, RoleIsTheExactNameAndNeverMerged) {
    struct Case {
        Json value;
        bool present;
        UserRole expected;
    };
    for (const Case& c : {Case{"admin", true, UserRole::admin}, Case{"student", true, UserRole::student},
                          Case{"Admin", true, UserRole::disabled}, Case{1, true, UserRole::disabled},
                          Case{nullptr, true, UserRole::disabled}, Case{nullptr, false, UserRole::disabled}}) {
        Json json = Json::object();
        if (c.present) json["role"] = c.value;
        UserModel onto{.role = UserRole::dentist};
        EXPECT_EQ(decode(json, onto).role, c.expected) << json.dump();
    }
}

TEST(UserFromJson, StraightFieldsAreClearedWhenAbsentWhileMergedFieldsKeepTheRecordsValue) {
    UserModel onto{.id = "u1", .firstName = "Ana", .email = "a@x.test", .resetPass = true, .bio = "Old bio",
                   .city = "Boston"};
    UserModel u = decode(Json{{"city", nullptr}}, onto);
    EXPECT_EQ(u.id, std::nullopt);
    EXPECT_EQ(u.firstName, std::nullopt);
    EXPECT_EQ(u.email, std::nullopt);
    EXPECT_FALSE(u.resetPass);
    EXPECT_EQ(u.bio, "Old bio");
    EXPECT_EQ(u.city, "Boston");  // an explicit null behaves as absent
}

TEST(UserFromJson, CamelCaseKeyWinsAndSnakeCaseIsTheFallback) {
    UserModel u = decode(Json{{"position", "periodontist"},
                              {"jobPos", "dentist"},
                              {"preferred_first_name", "Sam"},
                              {"graduationYear", nullptr},
                              {"graduation_year", 2019},
                              {"isPracticeOwner", nullptr},
                              {"practiceOwner", true},
                              {"secondaryEmail", "a@b.test"},
                              {"secondary_email", "ignored@b.test"}});
    EXPECT_EQ(u.jobPos, "periodontist");
    EXPECT_EQ(u.preferredFirstName, "Sam");
    EXPECT_EQ(u.graduationYear, 2019);
    EXPECT_EQ(u.practiceOwner, true);
    EXPECT_EQ(u.secondaryEmail, "a@b.test");

    UserModel kept = decode(Json::object(), UserModel{.practiceOwner = false});
    EXPECT_EQ(kept.practiceOwner, false);
}

TEST(UserFromJson, HandleNullKeepsTheOldHandleWhileTheWatermarkIdIsCleared) {
    UserModel onto{.handle = "ana", .defaultWatermarkId = "w1", .piiPledgeVersion = "v1"};
    UserModel u = decode(Json{{"handle", nullptr}, {"defaultWatermarkId", nullptr}}, onto);
    EXPECT_EQ(u.handle, "ana");
    EXPECT_TRUE(u.handleKnown);
    EXPECT_EQ(u.defaultWatermarkId, std::nullopt);
    EXPECT_TRUE(u.defaultWatermarkIdKnown);
    EXPECT_EQ(u.piiPledgeVersion, "v1");
    EXPECT_FALSE(u.piiPledgeVersionKnown);

    UserModel v = decode(Json{{"pii_pledge_version", "2024-06"}, {"handle", "bo"}});
    EXPECT_EQ(v.piiPledgeVersion, "2024-06");
    EXPECT_TRUE(v.piiPledgeVersionKnown);
    EXPECT_EQ(v.handle, "bo");
}

TEST(UserFromJson, DisplaySpecialtyIsVerifiedOnlyByTheJsonTrue) {
    UserModel text = decode(Json{{"displaySpecialty", " Periodontist "}, {"displaySpecialtyVerified", "true"}});
    EXPECT_EQ(text.displaySpecialty, JobPosition(JobPosition::periodontist));
    EXPECT_FALSE(text.displaySpecialtyVerified);

    UserModel snake = decode(
        Json{{"display_specialty", "orthodontist"}, {"display_specialty_source", "npi"}, {"display_specialty_verified", true}});
    EXPECT_EQ(snake.displaySpecialty, JobPosition(JobPosition::orthodontist));
    EXPECT_EQ(snake.displaySpecialtySource, "npi");
    EXPECT_TRUE(snake.displaySpecialtyVerified);

    // Neither key: all three keep the record's values; a key with null clears.
    UserModel onto{.displaySpecialty = JobPosition::endodontist, .displaySpecialtySource = "self",
                   .displaySpecialtyVerified = true};
    EXPECT_EQ(decode(Json::object(), onto).displaySpecialty, JobPosition(JobPosition::endodontist));
    UserModel cleared = decode(Json{{"displaySpecialty", nullptr}}, onto);
    EXPECT_EQ(cleared.displaySpecialty, std::nullopt);
    EXPECT_EQ(cleared.displaySpecialtySource, std::nullopt);
    EXPECT_FALSE(cleared.displaySpecialtyVerified);
}

TEST(UserFromJson, TolerantDatesGiveNoneForEmptyTextAndNumbers) {
    auto when = platform::DateTime::parse("2024-03-01T10:00:00Z");
    UserModel onto{.createdAt = when};
    EXPECT_EQ(decode(Json{{"createdAt", ""}}, onto).createdAt, std::nullopt);
    EXPECT_EQ(decode(Json{{"createdAt", 1700000000}}, onto).createdAt, std::nullopt);
    EXPECT_EQ(decode(Json{{"created_at", "not a date"}}, onto).createdAt, std::nullopt);
    EXPECT_EQ(decode(Json{{"created_at", "2024-03-01T10:00:00Z"}}).createdAt, when);
    EXPECT_EQ(decode(Json::object(), onto).createdAt, when);
    EXPECT_EQ(decode(Json{{"aboutYouCompletedAt", nullptr}, {"about_you_completed_at", "2024-03-01T10:00:00Z"}})
                  .aboutYouCompletedAt,
              when);
}

TEST(UserFromJson, NpiLastValidatedMustBeText) {
    EXPECT_EQ(decode(Json{{"npiLastValidated", "2023-01-02T03:04:05Z"}}).npiLastValidated,
              platform::DateTime::parse("2023-01-02T03:04:05Z"));
    EXPECT_EQ(decode(Json{{"npiLastValidated", "garbage"}}).npiLastValidated, std::nullopt);
    EXPECT_THROW(decode(Json{{"npiLastValidated", 5}}), json_fields::JsonTypeError);
}

TEST(UserFromJson, APhotoThatCannotBeReadKeepsTheRecordsPhoto) {
    UserModel onto{.photo = photo("p-old")};
    EXPECT_EQ(decode(Json{{"photo", "https://x.test/a.jpg"}}, onto).photo->id, "p-old");
    EXPECT_EQ(decode(Json{{"photo", Json{{"url", "no id"}}}}, onto).photo->id, "p-old");
    EXPECT_EQ(decode(Json{{"photo", nullptr}}, onto).photo->id, "p-old");
    auto read = decode(Json{{"photo", Json{{"id", "p-new"}, {"url", "https://x.test/b.jpg"}, {"body", "aGk="}}}});
    ASSERT_TRUE(read.photo);
    EXPECT_EQ(read.photo->id, "p-new");
    EXPECT_EQ(read.photo->signedUrl, "https://x.test/b.jpg");
    EXPECT_EQ(read.photo->bodyBase64, "aGk=");
}

TEST(UserFromJson, AWronglyTypedTextIntegerOrFlagFailsTheWholeDecode) {
    for (const Json& json : {Json{{"graduationYear", "2020"}}, Json{{"id", 42}}, Json{{"bio", true}},
                             Json{{"npiIsActive", "yes"}}, Json{{"resetPass", 1}}, Json{{"handle", 3}},
                             Json{{"interests", "dental"}}, Json{{"interests", Json::array({"a", 1})}},
                             Json{{"organizationMemberships", Json::object()}},
                             Json{{"dataSourceMetadata", "text"}}, Json{{"yearsInPractice", 2.5}}}) {
        EXPECT_THROW(decode(json), json_fields::JsonTypeError) << json.dump();
    }
    EXPECT_THROW(decode(Json::array()), json_fields::JsonTypeError);
    EXPECT_THROW(decode(Json("text")), json_fields::JsonTypeError);
}

TEST(UserFromJson, TokenListsAreReadByPresence) {
    UserModel onto{.professionalRoles = {"faculty"}, .goals = {"find_mentors"}};
    UserModel roles = decode(Json{{"professional_roles", Json::array({"dental_student", "bogus", "dental_student"})}},
                             onto);
    EXPECT_EQ(roles.professionalRoles, std::vector<std::string>{"dental_student"});
    EXPECT_EQ(roles.goals, onto.goals);
    UserModel cleared = decode(Json{{"professionalRoles", nullptr}, {"goals", "not a list"}}, onto);
    EXPECT_TRUE(cleared.professionalRoles.empty());
    EXPECT_TRUE(cleared.goals.empty());
}

TEST(UserFromJson, InternalFlagAndResidencyYearsBasis) {
    UserModel onto{.isInternal = true, .residencyYearsBasis = "pgy"};
    EXPECT_TRUE(decode(Json::object(), onto).isInternal);
    EXPECT_FALSE(decode(Json{{"isInternal", "true"}}, onto).isInternal);
    EXPECT_TRUE(decode(Json{{"is_internal", true}}).isInternal);
    EXPECT_EQ(decode(Json::object(), onto).residencyYearsBasis, "pgy");
    EXPECT_EQ(decode(Json{{"residencyYearsBasis", nullptr}, {"residency_years_basis", "calendar"}}, onto)
                  .residencyYearsBasis,
              std::nullopt);
    EXPECT_EQ(decode(Json{{"residency_years_basis", "calendar"}}, onto).residencyYearsBasis, "calendar");
}

TEST(UserFromJson, ListsAndMapsFromTheirOwnReaders) {
    Json taxonomies = Json::array({Json{{"code", "1223P0300X"}, {"desc", "Dentist, Periodontics"}, {"isPrimary", true}},
                                   Json{{"code", "1223G0001X"}, {"description", "General"}}});
    UserModel u = decode(Json{{"npiTaxonomies", taxonomies.dump()},
                              {"secondary_specialties", Json::array({"orthodontist", "orthodontist", "periodontist"})},
                              {"organizationMemberships",
                               Json::array({Json{{"id", "m1"}, {"user_id", "u1"}, {"organizationId", "o1"},
                                                 {"roleType", "faculty"}, {"is_primary", true}}})},
                              {"interests", Json::array({"implants", "ortho"})},
                              {"dataSourceMetadata", Json{{"npi", Json{{"fetchedAt", "x"}}}}}});
    ASSERT_EQ(u.npiTaxonomies.size(), 2u);
    EXPECT_TRUE(u.npiTaxonomies[0].primary);
    EXPECT_EQ(u.npiTaxonomies[1].desc, "General");
    ASSERT_EQ(u.secondarySpecialties.size(), 2u);
    EXPECT_EQ(u.secondarySpecialties[1].specialty, JobPosition(JobPosition::periodontist));
    ASSERT_EQ(u.organizationMemberships.size(), 1u);
    EXPECT_EQ(u.organizationMemberships[0].roleType, OrganizationRoleType(OrganizationRoleType::faculty));
    EXPECT_TRUE(u.organizationMemberships[0].isPrimary);
    EXPECT_EQ(u.interests, (std::vector<std::string>{"implants", "ortho"}));
    ASSERT_TRUE(u.dataSourceMetadata);
    EXPECT_EQ((*u.dataSourceMetadata)["npi"]["fetchedAt"], "x");

    // The list itself of the wrong type still fails the decode.
    EXPECT_THROW(decode(Json{{"organizationMemberships", "m1"}}), json_fields::JsonTypeError);
    // Taxonomies never fail: undecodable text is an empty list.
    EXPECT_TRUE(decode(Json{{"npiTaxonomies", "[{"}}).npiTaxonomies.empty());
}

// Reports as the error-reporting service receives them, by their hint.
class RecordedMembershipReports {
public:
    RecordedMembershipReports() {
        platform::sentry::Sentry::init([this](platform::sentry::SentryOptions& o) {
            o.dsn = "https://public@127.0.0.1:9/1";
            o.transport = std::make_shared<repository_test::NoTransport>();
            o.beforeSend = [this](platform::sentry::SentryEvent event, platform::sentry::Hint& hint)
                -> std::optional<platform::sentry::SentryEvent> {
                auto text = [&](const char* key) {
                    const auto* v = hint.get(key);
                    return v && v->string() ? *v->string() : std::string();
                };
                std::lock_guard lock(mutex_);
                seen_.push_back({text("function"), text("dropped"), text("key"), event.exceptions.empty() ? "" : "x"});
                return std::nullopt;
            };
        }).ignore();
    }
    ~RecordedMembershipReports() { platform::sentry::Sentry::close(); }
    std::vector<std::vector<std::string>> all() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    std::mutex mutex_;
    std::vector<std::vector<std::string>> seen_;
};

TEST(UserFromJson, AnUndecodableMembershipIsDroppedAndTheMemberStillLoads) {
    platform::TestEventLoop loop;
    RecordedMembershipReports reports;
    const Json good{{"id", "m1"}, {"userId", "u1"}, {"organizationId", "o1"}, {"roleType", "faculty"}};
    const Json textFlag{{"id", "m2"}, {"userId", "u1"}, {"organizationId", "o2"}, {"is_primary", "true"}};
    const Json noOrganization{{"id", "m3"}, {"userId", "u1"}};
    UserModel u = decode(Json{{"id", "u1"},
                              {"firstName", "Dana"},
                              {"organizationMemberships", Json::array({good, textFlag, noOrganization})}});
    EXPECT_EQ(u.firstName, "Dana");
    ASSERT_EQ(u.organizationMemberships.size(), 1u);
    EXPECT_EQ(u.organizationMemberships[0].id, "m1");
    // Reported once for the record, with the count and a key name; no values.
    const auto seen = reports.all();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0][0], "organizationMemberships");
    EXPECT_EQ(seen[0][1], "2");
    EXPECT_EQ(seen[0][2], "is_primary");
}

TEST(UserFromJson, FollowListsAreNeverReadFromJson) {
    FollowModel f{"f1", "a", "b", FollowKind::user};
    UserModel onto{.followerModels = {f}};
    UserModel u = decode(Json{{"followerModels", Json::array()}, {"connectRequests", Json::array({f.toJson()})}}, onto);
    EXPECT_EQ(u.followerModels, std::vector<FollowModel>{f});
    EXPECT_TRUE(u.connectRequests.empty());
}
