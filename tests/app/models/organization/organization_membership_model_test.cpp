#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/models/organization/organization_membership_model.h"
#include "app/utils/json_fields.h"

using namespace quorvane;
using Json = nlohmann::ordered_json;

TEST(OrganizationMembership, DefaultsAndSpellings) {
    auto m = OrganizationMembershipModel::fromJson(Json{{"id", "m"}, {"user_id", "u"}, {"organization_id", 7}});
    EXPECT_EQ(m.organizationId, "7");
    EXPECT_EQ(m.roleType, OrganizationRoleType(OrganizationRoleType::member));
    EXPECT_EQ(m.status, MembershipStatus(MembershipStatus::active));
    EXPECT_TRUE(m.isCurrent);
    EXPECT_FALSE(m.isPrimary);

    auto n = OrganizationMembershipModel::fromJson(Json{{"id", "m"},
                                                        {"userId", "u"},
                                                        {"organizationId", "o"},
                                                        {"role_type", "program_director"},
                                                        {"membership_status", "suspended"},
                                                        {"is_current", false},
                                                        {"isPrimary", true}});
    EXPECT_EQ(n.roleType, OrganizationRoleType(OrganizationRoleType::programDirector));
    EXPECT_EQ(n.status, MembershipStatus(MembershipStatus::suspended));
    EXPECT_FALSE(n.isCurrent);
    EXPECT_TRUE(n.isPrimary);
    EXPECT_EQ(OrganizationRoleType::fromValue("Owner"), OrganizationRoleType(OrganizationRoleType::member));
    EXPECT_EQ(MembershipStatus::fromValue("gone"), MembershipStatus(MembershipStatus::active));
}

TEST(OrganizationMembership, RequiredIdsAndBooleanFlags) {
    Json ok{{"id", "m"}, {"userId", "u"}, {"organizationId", "o"}};
    for (const char* key : {"id", "userId", "organizationId"}) {
        Json missing = ok;
        missing.erase(key);
        EXPECT_THROW(OrganizationMembershipModel::fromJson(missing), json_fields::JsonTypeError) << key;
        Json empty = ok;
        empty[key] = "";
        EXPECT_THROW(OrganizationMembershipModel::fromJson(empty), json_fields::JsonTypeError) << key;
    }
    Json badFlag = ok;
    badFlag["isCurrent"] = "yes";
    EXPECT_THROW(OrganizationMembershipModel::fromJson(badFlag), json_fields::JsonTypeError);
    EXPECT_THROW(OrganizationMembershipModel::fromJson(Json::array()), json_fields::JsonTypeError);
}

namespace {

Json minimal() { return Json{{"id", "m"}, {"user_id", "u"}, {"organization_id", "o"}}; }

Json plus(Json j, const char* key, Json value) {
    j[key] = std::move(value);
    return j;
}

// Every field set, under camelCase keys, so that nothing is left to a default.
Json everyField() {
    return Json{{"id", "m1"},
                {"userId", "u1"},
                {"organizationId", "o1"},
                {"roleType", "partner"},
                {"roleId", "r1"},
                {"membershipStatus", "invited"},
                {"isCurrent", false},
                {"isPrimary", true},
                {"title", "Clinical Director"},
                {"department", "Endodontics"},
                {"employmentType", "part_time"},
                {"startDate", "2021-02-01T09:00:00Z"},
                {"endDate", "2023-06-30T17:00:00Z"},
                {"verifiedAt", "2021-03-01T10:00:00Z"},
                {"verifiedBy", "admin-7"},
                {"createdAt", "2021-01-15T12:00:00Z"},
                {"updatedAt", "2024-01-15T12:00:00Z"},
                {"specialty", "Endodontics"},
                {"scheduleType", "rotating"},
                {"hoursPerWeek", 32.5},
                {"ftePercentage", 0.8},
                {"compensationType", "salary"},
                {"baseCompensation", 180000.0},
                {"compensationCurrency", "CAD"},
                {"hasBenefits", true},
                {"benefitDetails", {{"dental", true}, {"days", 20}}},
                {"ownershipPercentage", 12.5},
                {"isManagingPartner", true},
                {"votingRights", false},
                {"investmentAmount", 250000.0},
                {"isSeekingOpportunities", true},
                {"availableStartDate", "2024-09-01T00:00:00Z"},
                {"preferredSchedule", "four days"},
                {"desiredCompensationRange", "170-200k"},
                {"minimumCompensation", 170000.0},
                {"maximumCompensation", 200000.0},
                {"remoteWorkPreference", "on_site"},
                {"willingToRelocate", true},
                {"relocationPreferences", {{"states", {"MI", "OH"}}}},
                {"applicationStatus", "interviewing"},
                {"applicationDate", "2024-04-01T00:00:00Z"},
                {"lastContactDate", "2024-04-10T00:00:00Z"},
                {"nextStep", "second interview"},
                {"nextStepDate", "2024-04-20T00:00:00Z"},
                {"preferredContactMethod", "email"},
                {"contactEmail", "a@example.com"},
                {"contactPhone", "555-0100"},
                {"bestTimeToContact", "mornings"},
                {"recruiterNotes", "strong"},
                {"privateNotes", "keep"},
                {"referenceName", "Dr Reyes"},
                {"referenceTitle", "Owner"},
                {"referenceEmail", "r@example.com"},
                {"referencePhone", "555-0101"},
                {"referenceRelationship", "former employer"},
                {"lastReviewDate", "2023-12-01T00:00:00Z"},
                {"nextReviewDate", "2024-12-01T00:00:00Z"},
                {"performanceRating", 4.5},
                {"isVerifiedExtended", true},
                {"verifiedDateExtended", "2023-01-01T00:00:00Z"},
                {"verifiedByExtended", "registry"},
                {"verificationMethodExtended", "npi"},
                {"isPublicExtended", false},
                {"displayOnProfileExtended", false},
                {"displayOrderExtended", 3},
                {"hideFromOrganization", true},
                {"endorsedByOrganization", true},
                {"endorsementDate", "2023-02-01T00:00:00Z"},
                {"endorsementNotes", "great"},
                {"tags", {"endo", "lead"}},
                {"customFields", {{"membership_scope", "all_locations"}, {"clinical_locations", {"c1"}}}}};
}

}  // namespace

TEST(OrganizationMembershipEnumerations, WireTextsLabelsAndFallbacks) {
    struct Case {
        std::string wire, label, diagnostic, parsed;
    };
    auto status = [](MembershipStatus s) {
        return Case{std::string(s.value()), std::string(s.label()), s.toString(),
                    std::string(MembershipStatus::fromValue(s.value()).value())};
    };
    auto application = [](ApplicationStatus s) {
        return Case{std::string(s.value()), std::string(s.label()), s.toString(),
                    std::string(ApplicationStatus::fromString(s.value()).value())};
    };
    auto employment = [](EmploymentType t) {
        return Case{std::string(t.value()), std::string(t.label()), t.toString(),
                    std::string(EmploymentType::fromValue(t.value()).value())};
    };
    const std::vector<std::pair<Case, Case>> cases{
        {status(MembershipStatus::active), {"active", "Active", "MembershipStatus.active", "active"}},
        {status(MembershipStatus::pending), {"pending", "Pending", "MembershipStatus.pending", "pending"}},
        {status(MembershipStatus::invited), {"invited", "Invited", "MembershipStatus.invited", "invited"}},
        {status(MembershipStatus::suspended), {"suspended", "Suspended", "MembershipStatus.suspended", "suspended"}},
        {status(MembershipStatus::inactive), {"inactive", "Inactive", "MembershipStatus.inactive", "inactive"}},
        {application(ApplicationStatus::applied), {"applied", "Applied", "ApplicationStatus.applied", "applied"}},
        {application(ApplicationStatus::interviewing),
         {"interviewing", "Interviewing", "ApplicationStatus.interviewing", "interviewing"}},
        {application(ApplicationStatus::offered), {"offered", "Offered", "ApplicationStatus.offered", "offered"}},
        {application(ApplicationStatus::rejected), {"rejected", "Rejected", "ApplicationStatus.rejected", "rejected"}},
        {application(ApplicationStatus::withdrawn),
         {"withdrawn", "Withdrawn", "ApplicationStatus.withdrawn", "withdrawn"}},
        {application(ApplicationStatus::hired), {"hired", "Hired", "ApplicationStatus.hired", "hired"}},
        {employment(EmploymentType::fullTime), {"full_time", "Full Time", "EmploymentType.fullTime", "full_time"}},
        {employment(EmploymentType::partTime), {"part_time", "Part Time", "EmploymentType.partTime", "part_time"}},
        {employment(EmploymentType::contract), {"contract", "Contract", "EmploymentType.contract", "contract"}},
        {employment(EmploymentType::temporary), {"temporary", "Temporary", "EmploymentType.temporary", "temporary"}},
        {employment(EmploymentType::owner), {"owner", "Owner", "EmploymentType.owner", "owner"}},
        {employment(EmploymentType::partner), {"partner", "Partner", "EmploymentType.partner", "partner"}},
    };
    for (const auto& [got, want] : cases) {
        EXPECT_EQ(got.wire, want.wire);
        EXPECT_EQ(got.label, want.label) << want.wire;
        EXPECT_EQ(got.diagnostic, want.diagnostic);
        EXPECT_EQ(got.parsed, want.parsed);
    }
    EXPECT_EQ(MembershipStatus::fromValue("Active"), MembershipStatus(MembershipStatus::active));
    EXPECT_EQ(MembershipStatus::fromValue("inactive "), MembershipStatus(MembershipStatus::active));
    EXPECT_EQ(ApplicationStatus::fromString("Hired"), ApplicationStatus(ApplicationStatus::applied));
    EXPECT_EQ(EmploymentType::fromValue("seasonal"), EmploymentType(EmploymentType::fullTime));
    EXPECT_EQ(EmploymentType::fromValue("Part_Time"), EmploymentType(EmploymentType::fullTime));
}

TEST(OrganizationMembershipReading, OnlyTheThreeIdsGiveEveryDefault) {
    const OrganizationMembershipModel m = OrganizationMembershipModel::fromJson(minimal());
    EXPECT_EQ(m.roleType, OrganizationRoleType(OrganizationRoleType::member));
    EXPECT_EQ(m.status, MembershipStatus(MembershipStatus::active));
    EXPECT_TRUE(m.isCurrent);
    EXPECT_FALSE(m.isPrimary);
    EXPECT_EQ(m.compensationCurrency, "USD");
    EXPECT_TRUE(m.votingRights);
    EXPECT_TRUE(m.isPublicExtended);
    EXPECT_TRUE(m.displayOnProfileExtended);
    EXPECT_FALSE(m.isManagingPartner);
    EXPECT_FALSE(m.isSeekingOpportunities);
    EXPECT_FALSE(m.willingToRelocate);
    EXPECT_FALSE(m.isVerifiedExtended);
    EXPECT_FALSE(m.hideFromOrganization);
    EXPECT_FALSE(m.endorsedByOrganization);
    EXPECT_FALSE(m.customFields);
    // Every optional field is absent: the written form holds null there.
    const Json written = m.toJson();
    const std::set<std::string> set{"id",
                                    "user_id",
                                    "organization_id",
                                    "role_type",
                                    "membership_status",
                                    "is_current",
                                    "is_primary",
                                    "compensation_currency",
                                    "is_managing_partner",
                                    "voting_rights",
                                    "is_seeking_opportunities",
                                    "willing_to_relocate",
                                    "is_verified_extended",
                                    "is_public_extended",
                                    "display_on_profile_extended",
                                    "hide_from_organization",
                                    "endorsed_by_organization"};
    for (auto it = written.begin(); it != written.end(); ++it)
        EXPECT_EQ(it.value().is_null(), !set.contains(it.key())) << it.key();
    EXPECT_EQ(m.toString(), "OrganizationMembershipModel(id: m, userId: u, orgId: o, role: Member)");
}

TEST(OrganizationMembershipReading, ReadingRulesPerField) {
    struct Case {
        const char* what;
        Json extra;         // keys laid over the three ids
        const char* written;  // the key toJson writes the field under
        Json expected;
    };
    const Case cases[] = {
        {"role in capitals", {{"roleType", "Owner"}}, "role_type", "member"},
        {"snake role only when camel is null", {{"roleType", nullptr}, {"role_type", "faculty"}}, "role_type", "faculty"},
        {"camel role wins", {{"roleType", "student"}, {"role_type", "faculty"}}, "role_type", "student"},
        {"unknown status", {{"membershipStatus", "gone"}}, "membership_status", "active"},
        {"empty employment type", {{"employmentType", ""}}, "employment_type", nullptr},
        {"unknown employment type", {{"employmentType", "seasonal"}}, "employment_type", "full_time"},
        {"snake employment type", {{"employment_type", "contract"}}, "employment_type", "contract"},
        {"unknown application status", {{"applicationStatus", "ghosted"}}, "application_status", "applied"},
        {"empty application status", {{"application_status", ""}}, "application_status", nullptr},
        {"hours as text", {{"hoursPerWeek", "32.5"}}, "hours_per_week", 32.5},
        {"hours as words", {{"hoursPerWeek", "about 30"}}, "hours_per_week", nullptr},
        {"hours as a flag", {{"hours_per_week", true}}, "hours_per_week", nullptr},
        {"an integer real", {{"ftePercentage", 1}}, "fte_percentage", 1.0},
        {"order truncated", {{"displayOrderExtended", 2.9}}, "display_order_extended", 2},
        {"order as text", {{"display_order_extended", "4"}}, "display_order_extended", 4},
        {"order as a fraction text", {{"displayOrderExtended", "4.5"}}, "display_order_extended", nullptr},
        {"numeric text field", {{"verifiedBy", 12}}, "verified_by", "12"},
        {"null currency", {{"compensationCurrency", nullptr}}, "compensation_currency", "USD"},
        {"snake currency", {{"compensation_currency", "EUR"}}, "compensation_currency", "EUR"},
        {"tags drop nulls", {{"tags", {1, nullptr, "endo"}}}, "tags", {"1", "endo"}},
        {"tags not a list", {{"tags", "endo"}}, "tags", nullptr},
        {"short public key", {{"isPublic", false}}, "is_public_extended", false},
        {"long public key wins", {{"isPublicExtended", true}, {"isPublic", false}}, "is_public_extended", true},
        {"snake short public key", {{"is_public", false}}, "is_public_extended", false},
        {"second long key before short", {{"is_public_extended", false}, {"isPublic", true}}, "is_public_extended", false},
        {"short profile key", {{"display_on_profile", false}}, "display_on_profile_extended", false},
        {"date text null", {{"startDate", "null"}}, "start_date", nullptr},
        {"date of blanks", {{"startDate", "   "}}, "start_date", nullptr},
        {"impossible date", {{"startDate", "2024-13-45"}}, "start_date", nullptr},
        {"date as a number", {{"endDate", 20240101}}, "end_date", nullptr},
        {"optional flag unset", {}, "has_benefits", nullptr},
        {"optional flag false", {{"has_benefits", false}}, "has_benefits", false},
        {"object unchanged", {{"benefit_details", {{"dental", true}}}}, "benefit_details", {{"dental", true}}},
    };
    for (const Case& c : cases) {
        Json j = minimal();
        for (auto it = c.extra.begin(); it != c.extra.end(); ++it) j[it.key()] = it.value();
        const Json written = OrganizationMembershipModel::fromJson(j).toJson();
        EXPECT_EQ(written[c.written], c.expected) << c.what;
    }
    // A date with blanks around it parses after trimming.
    const OrganizationMembershipModel trimmed =
        OrganizationMembershipModel::fromJson(plus(minimal(), "startDate", " 2024-01-08T09:00:00Z "));
    EXPECT_EQ(trimmed.startDate, platform::DateTime::parse("2024-01-08T09:00:00Z"));
    const OrganizationMembershipModel numeric =
        OrganizationMembershipModel::fromJson(Json{{"id", 5}, {"userId", 6}, {"organization_id", 7}});
    EXPECT_EQ(numeric.id + numeric.userId + numeric.organizationId, "567");
}

TEST(OrganizationMembershipReading, WhatStopsDecoding) {
    struct Case {
        const char* what;
        Json json;
        const char* message;  // null: any type error
    };
    Json noUser = minimal();
    noUser.erase("user_id");
    const Case cases[] = {
        {"no id", Json{{"user_id", "u"}, {"organization_id", "o"}}, R"(Membership JSON is missing "id")"},
        {"empty id", plus(minimal(), "id", ""), R"(Membership JSON is missing "id")"},
        {"null user", plus(noUser, "userId", nullptr), R"(Membership JSON is missing "userId")"},
        {"empty organization", plus(minimal(), "organization_id", ""), R"(Membership JSON is missing "organizationId")"},
        {"a text flag", plus(minimal(), "is_primary", "true"), nullptr},
        {"a number flag", plus(minimal(), "votingRights", 1), nullptr},
        {"a text optional flag", plus(minimal(), "hasBenefits", "yes"), nullptr},
        {"a four-key flag", plus(minimal(), "display_on_profile", "no"), nullptr},
        {"benefits as a list", plus(minimal(), "benefitDetails", Json::array()), nullptr},
        {"relocation as text", plus(minimal(), "relocation_preferences", "anywhere"), nullptr},
        {"custom fields as a list", plus(minimal(), "custom_fields", Json::array({1})), nullptr},
    };
    for (const Case& c : cases) {
        try {
            OrganizationMembershipModel::fromJson(c.json);
            ADD_FAILURE() << c.what << " decoded";
        } catch (const json_fields::JsonTypeError& e) {
            if (c.message) EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
}

TEST(OrganizationMembershipWriting, SeventyOneSnakeCaseKeysInFieldOrder) {
    const Json written = OrganizationMembershipModel::fromJson(everyField()).toJson();
    ASSERT_EQ(written.size(), 71u);
    std::vector<std::string> keys;
    for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 6),
              (std::vector<std::string>{"id", "user_id", "organization_id", "role_type", "role_id", "membership_status"}));
    EXPECT_EQ(keys[10], "employment_type");
    EXPECT_EQ(keys[39], "application_status");
    EXPECT_EQ(keys[62], "is_public_extended");
    EXPECT_EQ(keys[63], "display_on_profile_extended");
    EXPECT_EQ(std::vector<std::string>(keys.end() - 2, keys.end()), (std::vector<std::string>{"tags", "custom_fields"}));
    for (const std::string& key : keys)
        EXPECT_EQ(key.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << key;
    EXPECT_EQ(written["role_type"], "partner");
    EXPECT_EQ(written["membership_status"], "invited");
    EXPECT_EQ(written["employment_type"], "part_time");
    EXPECT_EQ(written["application_status"], "interviewing");
    EXPECT_EQ(written["start_date"], "2021-02-01T09:00:00Z");
    EXPECT_EQ(written["tags"], (Json{"endo", "lead"}));
    // Each written value is the one read: no key of the full record is null.
    for (auto it = written.begin(); it != written.end(); ++it) EXPECT_FALSE(it.value().is_null()) << it.key();
    // A short key is read only.
    const Json shortKey = OrganizationMembershipModel::fromJson(plus(minimal(), "isPublic", false)).toJson();
    EXPECT_FALSE(shortKey.contains("is_public"));
    EXPECT_EQ(shortKey["is_public_extended"], false);
    EXPECT_EQ(OrganizationMembershipModel::fromJson(shortKey).isPublicExtended, false);
}

TEST(OrganizationMembershipWriting, WriteThenReadGivesAnEqualMembership) {
    const OrganizationMembershipModel read = OrganizationMembershipModel::fromJson(everyField());
    EXPECT_EQ(read.employmentType, EmploymentType(EmploymentType::partTime));
    EXPECT_EQ(read.applicationStatus, ApplicationStatus(ApplicationStatus::interviewing));
    EXPECT_EQ(read.hoursPerWeek, 32.5);
    EXPECT_EQ(read.displayOrderExtended, 3);
    EXPECT_EQ(read.membershipScope, MembershipScope(MembershipScope::allLocations));
    const OrganizationMembershipModel again = OrganizationMembershipModel::fromJson(read.toJson());
    EXPECT_EQ(again, read);
    EXPECT_EQ(again.hashCode(), read.hashCode());
    EXPECT_EQ(again.toJson(), read.toJson());
    EXPECT_EQ(OrganizationMembershipModel::fromJson(OrganizationMembershipModel::fromJson(minimal()).toJson()),
              OrganizationMembershipModel::fromJson(minimal()));
    EXPECT_EQ(read.toString(), "OrganizationMembershipModel(id: m1, userId: u1, orgId: o1, role: Partner)");

    // One field changed is a different membership.
    struct Change {
        const char* key;
        Json value;
    };
    for (const Change& c : {Change{"tags", Json{"endo"}}, Change{"performanceRating", 4.0},
                            Change{"nextStepDate", "2024-04-21T00:00:00Z"}, Change{"hideFromOrganization", false},
                            Change{"relocationPreferences", Json::object()}}) {
        const OrganizationMembershipModel other = OrganizationMembershipModel::fromJson(plus(everyField(), c.key, c.value));
        EXPECT_NE(other, read) << c.key;
        EXPECT_NE(other.hashCode(), read.hashCode()) << c.key;
    }
}

TEST(OrganizationMembershipReading, TheTimelineHintMerge) {
    struct Case {
        const char* what;
        Json extra;
        std::optional<Json> customFields;
    };
    const Case cases[] = {
        {"no hint, no fields", Json::object(), std::nullopt},
        {"hint alone", {{"timelineShowSeparately", true}}, Json{{"timeline_show_separately", true}}},
        {"false hint alone", {{"timelineShowSeparately", false}}, Json{{"timeline_show_separately", false}}},
        {"hint added to other fields",
         {{"timelineShowSeparately", true}, {"custom_fields", {{"membership_scope", "all_locations"}}}},
         Json{{"membership_scope", "all_locations"}, {"timeline_show_separately", true}}},
        {"the field wins",
         {{"timelineShowSeparately", true}, {"customFields", {{"timeline_show_separately", false}}}},
         Json{{"timeline_show_separately", false}}},
        {"a text hint is ignored", {{"timelineShowSeparately", "true"}}, std::nullopt},
        {"a null hint is ignored", {{"timelineShowSeparately", nullptr}, {"customFields", {{"a", 1}}}}, Json{{"a", 1}}},
        {"the snake hint is not read", {{"timeline_show_separately", true}}, std::nullopt},
    };
    for (const Case& c : cases) {
        Json j = minimal();
        for (auto it = c.extra.begin(); it != c.extra.end(); ++it) j[it.key()] = it.value();
        const OrganizationMembershipModel m = OrganizationMembershipModel::fromJson(j);
        EXPECT_EQ(m.customFields, c.customFields) << c.what;
        // The merged hint is written back inside the custom fields and read the same.
        EXPECT_EQ(OrganizationMembershipModel::fromJson(m.toJson()).showSeparatelyOnTimeline(),
                  m.showSeparatelyOnTimeline())
            << c.what;
    }
}
