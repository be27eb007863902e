#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unordered_set>

#include "app/models/user/canonical_user_field.h"
#include "app/models/user/user_model.h"

using namespace quorvane;
using Json = nlohmann::ordered_json;

namespace {

OrganizationMembershipModel membership(const std::string& id, const char* role, bool current = true,
                                       const char* status = "active", bool primary = false) {
    return OrganizationMembershipModel::fromJson(Json{{"id", id},
                                                      {"userId", "u1"},
                                                      {"organizationId", "o-" + id},
                                                      {"roleType", role},
                                                      {"membershipStatus", status},
                                                      {"isCurrent", current},
                                                      {"isPrimary", primary}});
}

FollowModel follow(const std::string& from, const std::string& to, FollowKind kind = FollowKind::user) {
    return FollowModel{from + ">" + to, from, to, kind};
}

}  // namespace

TEST(UserModelDisplayName, Table) {
    struct Case {
        UserModel user;
        const char* expected;
    };
    const Case cases[] = {
        // A preferred name that is not the start of the legal name is kept as typed.
        {UserModel{.firstName = "samantha jo", .lastName = "LEE", .preferredFirstName = "  sAm  "}, "sAm Lee"},
        // An all-capitals echo of the legal first word is title-cased.
        {UserModel{.firstName = "Anna Maria", .lastName = "smith", .preferredFirstName = "ANNA"}, "Anna Smith"},
        {UserModel{.firstName = "mary"}, "Mary"},
        {UserModel{.firstName = "mary", .preferredFirstName = "   "}, "Mary"},
        {UserModel{.lastName = "o'neil"}, "O'Neil"},
        {UserModel{.firstName = "McDonald", .lastName = "van Dyke"}, "McDonald van Dyke"},
        {UserModel{.email = "jdoe@quorvane.test"}, "jdoe"},
        {UserModel{.email = "no-at-sign"}, "no-at-sign"},
        {UserModel{}, "Unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.user.displayName(), c.expected);
    UserModel u{.firstName = "ana", .lastName = "ruiz", .credential = "dds,  ms; x, DDS"};
    EXPECT_EQ(u.displayNameWithCredential(), "Ana Ruiz, DDS, MS");
    EXPECT_EQ(u.resultName(), "Ana Ruiz");
    EXPECT_EQ(u.resultType(), SearchResultType::user);
}

TEST(UserModelPosition, LabelsFromTheFreeTextPosition) {
    struct Case {
        const char* jobPos;
        std::optional<std::string> label;
    };
    for (const Case& c : {Case{"  periodontist ", "Periodontist"}, Case{"General Dentist", "General Dentist"},
                          Case{"Other", std::nullopt}, Case{"", std::nullopt}, Case{"   ", std::nullopt},
                          Case{"Hygienist", "Hygienist"}}) {
        EXPECT_EQ(UserModel{.jobPos = c.jobPos}.jobPositionLabel(), c.label) << c.jobPos;
    }
    EXPECT_EQ(UserModel{.jobPos = "orthodontist"}.jobPosition(), JobPosition(JobPosition::orthodontist));
    UserModel shown{.jobPos = "dentist", .displaySpecialty = JobPosition::endodontist};
    EXPECT_EQ(shown.shownPositionLabel(), "Endodontist");
    EXPECT_EQ(UserModel{.jobPos = "dentist"}.shownPositionLabel(), "Dentist");
}

TEST(UserModelNpi, VerifiedNpiAndSecondaryTaxonomies) {
    EXPECT_TRUE((UserModel{.npi = "1234567893", .npiIsActive = true}).hasVerifiedNpi());
    EXPECT_FALSE((UserModel{.npi = "  ", .npiIsActive = true}).hasVerifiedNpi());
    EXPECT_FALSE((UserModel{.npi = "1234567893"}).hasVerifiedNpi());

    DentalTaxonomy a{.code = "a"}, b{.code = "b"}, c{.code = "c"};
    UserModel none{.npiTaxonomies = {a, b, c}};
    EXPECT_EQ(none.secondaryNpiTaxonomies(), (std::vector<DentalTaxonomy>{b, c}));
    DentalTaxonomy bPrimary = b;
    bPrimary.primary = true;
    UserModel second{.npiTaxonomies = {a, bPrimary, c}};
    EXPECT_EQ(second.secondaryNpiTaxonomies(), (std::vector<DentalTaxonomy>{a, c}));
    EXPECT_TRUE(UserModel{}.secondaryNpiTaxonomies().empty());
}

TEST(UserModelMemberships, CurrentFacultyPracticeAndPrimary) {
    UserModel u{.organizationMemberships = {membership("1", "faculty"), membership("2", "owner", false),
                                            membership("3", "associate", true, "pending"),
                                            membership("4", "member", true, "active", true),
                                            membership("5", "student", false, "active", true)}};
    auto ids = [](const std::vector<OrganizationMembershipModel>& list) {
        std::vector<std::string> out;
        for (const auto& m : list) out.push_back(m.id);
        return out;
    };
    EXPECT_EQ(ids(u.currentMemberships()), (std::vector<std::string>{"1", "4"}));
    EXPECT_EQ(ids(u.facultyMemberships()), (std::vector<std::string>{"1"}));
    EXPECT_EQ(ids(u.practiceMemberships()), (std::vector<std::string>{"4"}));
    ASSERT_TRUE(u.primaryOrganization());
    EXPECT_EQ(u.primaryOrganization()->id, "4");
    EXPECT_TRUE(u.isFacultyMemberComputed());
    EXPECT_TRUE((UserModel{.facultyMember = true}).isFacultyMemberComputed());
    EXPECT_FALSE(UserModel{}.isFacultyMemberComputed());
}

TEST(UserModelRelations, IdsFromTheFollowLists) {
    UserModel u{.id = "me",
                .connectRequests = {follow("x", "me", FollowKind::connect), follow("me", "y", FollowKind::connect),
                                    follow("z", "other", FollowKind::connect)},
                .followerModels = {follow("a", "me"), follow("b", "me"), follow("c", "me", FollowKind::post),
                                   follow("a", "me")},
                .followingModels = {follow("me", "b"), follow("me", "a"), follow("me", "c", FollowKind::chat)}};
    EXPECT_EQ(u.followerUIDs(), (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(u.followingUIDs(), (std::vector<std::string>{"b", "a"}));
    // Colleagues: once each, in follower order, only follows between members.
    EXPECT_EQ(u.colleagueUIDs(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(u.connectRequestReceivedUIDs(), std::vector<std::string>{"x"});
    EXPECT_EQ(u.connectRequestSentUIDs(), std::vector<std::string>{"y"});
    EXPECT_TRUE(UserModel{.connectRequests = u.connectRequests}.connectRequestSentUIDs().empty());
}

TEST(UserModelCopyWith, ReplacesOnlyWhatIsGivenAndNeverClears) {
    UserModel u{.id = "u1", .firstName = "Ana", .bio = "Bio", .handle = "ana", .handleKnown = true};
    UserModel c = u.copyWith({.bio = "New", .followerModels = std::vector<FollowModel>{follow("a", "u1")},
                              .graduationYear = 2020});
    EXPECT_EQ(c.bio, "New");
    EXPECT_EQ(c.graduationYear, 2020);
    EXPECT_EQ(c.followerModels.size(), 1u);
    EXPECT_EQ(c.firstName, "Ana");
    EXPECT_EQ(c.handle, "ana");
    EXPECT_TRUE(c.handleKnown);
    EXPECT_EQ(u.copyWith({}), u);
}

TEST(UserModelEquality, AllFieldsCountAndEqualRecordsHashAlike) {
    auto meta = [](int v) { return std::make_shared<const Json>(Json{{"v", v}}); };
    UserModel a{.id = "u1", .dataSourceMetadata = meta(1), .professionalRoles = {"faculty"}};
    UserModel b{.id = "u1", .dataSourceMetadata = meta(1), .professionalRoles = {"faculty"}};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hashCode(), b.hashCode());
    std::unordered_set<UserModel> set{a, b};
    EXPECT_EQ(set.size(), 1u);

    std::vector<UserModel> different = {
        a.copyWith({.dataSourceMetadata = meta(2)}),
        a.copyWith({.followingModels = std::vector<FollowModel>{follow("u1", "x")}}),
        UserModel{.id = "u1", .dataSourceMetadata = meta(1), .piiPledgeVersionKnown = true},
        UserModel{.id = "u1", .dataSourceMetadata = meta(1), .professionalRoles = {"faculty", "resident"}},
    };
    for (const auto& d : different) EXPECT_NE(a, d);
}

TEST(CanonicalUserFields, RegistryLookups) {
    EXPECT_EQ(CanonicalUserField::registry().size(), 27u);
    const CanonicalUserField* bio = fieldByZephName("bio");
    ASSERT_NE(bio, nullptr);
    EXPECT_EQ(bio->hint, "A short professional summary");
    EXPECT_EQ(bio->stage, FieldStage::profileEditOnly);
    const CanonicalUserField* email = fieldByZephName("email");
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(email->label, "Email");
    EXPECT_EQ(email->stage, FieldStage::requiredAtSignup);
    EXPECT_FALSE(email->hint);
    EXPECT_EQ(fieldByZephName("jobPosition")->label, "I am a\u2026");
    EXPECT_EQ(fieldByZephName("password")->wireKey, "pass");
    EXPECT_EQ(fieldByZephName("researcher")->stage, FieldStage::deprecated);
    int hints = 0;
    for (const auto& entry : CanonicalUserField::registry()) hints += entry.hint ? 1 : 0;
    EXPECT_EQ(hints, 1);
    EXPECT_EQ(fieldByZephName("Bio"), nullptr);
    EXPECT_EQ(fieldByZephName("first_name"), nullptr);
}
