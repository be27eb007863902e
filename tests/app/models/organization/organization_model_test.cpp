// Organizations as the backend sends them, the readers of a membership's
// custom fields, and a member's memberships grouped by organization family.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/organization/organization_membership_group.h"
#include "app/models/organization/organization_model.h"
#include "app/utils/json_fields.h"

using namespace quorvane;
using Json = nlohmann::ordered_json;

namespace {

Json base() { return Json{{"id", "o1"}, {"name", "Lakeside Dental"}}; }

Json with(Json j, const char* key, Json value) {
    j[key] = std::move(value);
    return j;
}

}  // namespace

TEST(OrganizationModel, KeysDefaultsAndPrecedence) {
    const OrganizationModel plain = OrganizationModel::fromJson(base());
    EXPECT_EQ(plain.organizationType, OrganizationType(OrganizationType::privatePractice));
    EXPECT_EQ(plain.childCount, 0);
    EXPECT_FALSE(plain.memberCount.has_value());
    EXPECT_TRUE(plain.toJson()["member_count"].is_null());
    EXPECT_EQ(plain.toJson().size(), 31u);

    Json practiceName{{"id", "o2"}, {"practice_name", "Reyes Family Dentistry"}};
    EXPECT_EQ(OrganizationModel::fromJson(practiceName).name, "Reyes Family Dentistry");
    // snake_case wins over camelCase.
    Json both = with(with(base(), "organization_type", "dso"), "organizationType", "dental_school");
    EXPECT_EQ(OrganizationModel::fromJson(both).organizationType, OrganizationType(OrganizationType::dso));
    EXPECT_EQ(OrganizationModel::fromJson(with(base(), "latitude", 40)).latitude, 40.0);
    // The effective address setting falls back to the organization's own.
    EXPECT_TRUE(OrganizationModel::fromJson(with(base(), "address_public", true)).addressPublicEffective);
    EXPECT_FALSE(OrganizationModel::fromJson(with(with(base(), "address_public", true), "address_public_effective", false))
                     .addressPublicEffective);
    const OrganizationModel child =
        OrganizationModel::fromJson(with(with(base(), "parentOrganizationId", "dso-1"), "childCount", 3));
    EXPECT_EQ(child.parentOrganizationId, "dso-1");
    EXPECT_EQ(child.childCount, 3);
}

TEST(OrganizationModel, WhatFailsDecoding) {
    struct Case {
        const char* what;
        Json json;
    };
    const Case cases[] = {
        {"no id", Json{{"name", "A"}}},
        {"no name", Json{{"id", "a"}}},
        {"a type in capitals", with(base(), "organization_type", "Dental_School")},
        {"an unknown type", with(base(), "organization_type", "hospital")},
        {"a number as text", with(base(), "city", 5)},
        {"text as a coordinate", with(base(), "latitude", "40")},
        {"a fractional count", with(base(), "child_count", 1.5)},
        {"a flag as text", with(base(), "address_public", "yes")},
        {"a date that is no date", with(base(), "created_at", "yesterday")},
    };
    for (const Case& c : cases) EXPECT_ANY_THROW(OrganizationModel::fromJson(c.json)) << c.what;
    try {
        OrganizationModel::fromJson(with(base(), "organization_type", "hospital"));
    } catch (const UnknownOrganizationType& e) {
        EXPECT_STREQ(e.what(), "Unknown organization type: hospital");
    }
}

TEST(OrganizationModel, AddressTextsAndRoundTrip) {
    Json json = base();
    json["address_line1"] = "15 N Washington St";
    json["address_line2"] = "";
    json["city"] = "Ypsilanti";
    EXPECT_EQ(OrganizationModel::fromJson(json).fullAddress(), "15 N Washington St, Ypsilanti");
    struct Case {
        std::optional<std::string> city, state;
        std::string expected;
    };
    for (const Case& c : {Case{"Austin", "TX", "Austin, TX"}, Case{"", "TX", ", TX"}, Case{std::nullopt, std::nullopt, ""},
                          Case{"Austin", std::nullopt, "Austin"}}) {
        OrganizationModel o = OrganizationModel::fromJson(base());
        o.city = c.city;
        o.state = c.state;
        EXPECT_EQ(o.locationString(), c.expected);
    }
    json["organization_type"] = "specialty_practice";
    json["created_at"] = "2024-05-01T10:00:00Z";
    json["member_count"] = 12;
    const OrganizationModel read = OrganizationModel::fromJson(json);
    EXPECT_TRUE(read.isPractice());
    EXPECT_EQ(OrganizationModel::fromJson(read.toJson()), read);
    EXPECT_EQ(OrganizationModel::fromJson(read.toJson()).hashCode(), read.hashCode());
    EXPECT_EQ(read.toString(), "OrganizationModel(id: o1, name: Lakeside Dental, type: Specialty Practice)");
    EXPECT_FALSE(OrganizationModel::fromJson(with(base(), "organization_type", "dso")).isPractice());
}

TEST(OrganizationEnumerations, RanksListsAndFallbacks) {
    std::vector<OrganizationRoleType> roles{OrganizationRoleType::faculty, OrganizationRoleType::owner,
                                            OrganizationRoleType::student};
    std::sort(roles.begin(), roles.end(), [](auto a, auto b) { return a.rank() > b.rank(); });
    EXPECT_EQ(roles, (std::vector<OrganizationRoleType>{OrganizationRoleType::owner, OrganizationRoleType::faculty,
                                                        OrganizationRoleType::student}));
    EXPECT_EQ(OrganizationRoleType(OrganizationRoleType::locumTenens).rank(),
              OrganizationRoleType(OrganizationRoleType::researcher).rank());
    EXPECT_EQ(OrganizationRoleType::practiceRoles(),
              (std::vector<OrganizationRoleType>{OrganizationRoleType::owner, OrganizationRoleType::partner,
                                                 OrganizationRoleType::associate, OrganizationRoleType::locumTenens}));
    EXPECT_EQ(OrganizationRoleType::professionalOrganizationRoles().size(), 3u);
    EXPECT_EQ(OrganizationRoleType::dentalSchoolRoles().front(), OrganizationRoleType(OrganizationRoleType::faculty));
    EXPECT_EQ(OrganizationRoleType(OrganizationRoleType::locumTenens).value(), "locum_tenens");
    EXPECT_EQ(MembershipScope::fromString(std::nullopt), MembershipScope(MembershipScope::singleLocation));
    EXPECT_EQ(MembershipScope::fromString("everywhere"), MembershipScope(MembershipScope::singleLocation));
    EXPECT_EQ(OrganizationType(OrganizationType::professionalOrganization).label(), "Professional Organization");
}

namespace {

Json membership(const char* id = "m") { return Json{{"id", id}, {"user_id", "u"}, {"organization_id", "o"}}; }

}  // namespace

TEST(OrganizationMembershipFields, CustomFieldReaders) {
    const OrganizationMembershipModel bare = OrganizationMembershipModel::fromJson(membership());
    EXPECT_FALSE(bare.customFields.has_value());
    EXPECT_EQ(bare.membershipScope, MembershipScope(MembershipScope::singleLocation));
    EXPECT_FALSE(bare.inheritedLocations().has_value());
    EXPECT_TRUE(bare.clinicalLocationIds().empty());
    EXPECT_FALSE(bare.hasClinicalLocations());
    EXPECT_FALSE(bare.hasWorkSchedule());
    EXPECT_FALSE(bare.showSeparatelyOnTimeline());
    EXPECT_TRUE(bare.displayOnProfileExtended);
    EXPECT_TRUE(bare.isPublicExtended);

    Json full = membership();
    full["customFields"] = {{"membership_scope", "all_locations"},
                            {"inherited_locations", {"a", 7}},
                            {"clinical_locations", {"c1", "c2"}},
                            {"work_schedule", {{"source", "manual"}, {"days", {{"1", {{"isOpen", true}}}}}}},
                            {"timeline_show_separately", true}};
    const OrganizationMembershipModel m = OrganizationMembershipModel::fromJson(full);
    EXPECT_EQ(m.membershipScope, MembershipScope(MembershipScope::allLocations));
    EXPECT_EQ(m.inheritedLocations(), (std::vector<std::string>{"a", "7"}));
    EXPECT_EQ(m.clinicalLocationIds(), (std::vector<std::string>{"c1", "c2"}));
    EXPECT_TRUE(m.hasClinicalLocations());
    ASSERT_TRUE(m.workSchedule().has_value());
    EXPECT_TRUE(m.workSchedule()->days[1]->isOpen);
    EXPECT_TRUE(m.showSeparatelyOnTimeline());

    // A schedule the decoder refuses is no schedule, and no error.
    Json badSchedule = membership();
    badSchedule["custom_fields"] = {{"work_schedule", {{"days", "monday"}}}, {"clinical_locations", "c1"}};
    const OrganizationMembershipModel bad = OrganizationMembershipModel::fromJson(badSchedule);
    EXPECT_FALSE(bad.hasWorkSchedule());
    EXPECT_TRUE(bad.clinicalLocationIds().empty());
    Json notObject = membership();
    notObject["customFields"] = "x";
    EXPECT_THROW(OrganizationMembershipModel::fromJson(notObject), json_fields::JsonTypeError);
}

TEST(OrganizationMembershipFields, TheTimelineHintAndTheProfileFlags) {
    struct Case {
        const char* what;
        Json extra;
        bool separately;
    };
    const Case cases[] = {
        {"hint alone", Json{{"timelineShowSeparately", true}}, true},
        {"custom field wins", Json{{"timelineShowSeparately", true}, {"customFields", {{"timeline_show_separately", false}}}},
         false},
        {"a text hint is ignored", Json{{"timelineShowSeparately", "true"}}, false},
    };
    for (const Case& c : cases) {
        Json j = membership();
        for (auto it = c.extra.begin(); it != c.extra.end(); ++it) j[it.key()] = it.value();
        const OrganizationMembershipModel m = OrganizationMembershipModel::fromJson(j);
        EXPECT_EQ(m.showSeparatelyOnTimeline(), c.separately) << c.what;
    }
    Json hintOnly = with(membership(), "timelineShowSeparately", true);
    EXPECT_EQ(*OrganizationMembershipModel::fromJson(hintOnly).customFields, (Json{{"timeline_show_separately", true}}));

    EXPECT_FALSE(OrganizationMembershipModel::fromJson(with(membership(), "displayOnProfile", false)).displayOnProfileExtended);
    Json both = with(with(membership(), "displayOnProfileExtended", true), "display_on_profile", false);
    EXPECT_TRUE(OrganizationMembershipModel::fromJson(both).displayOnProfileExtended);
    EXPECT_FALSE(OrganizationMembershipModel::fromJson(with(membership(), "isPublic", false)).isPublicExtended);
    // Dates: trimmed, and "null" or nonsense are absent.
    EXPECT_FALSE(OrganizationMembershipModel::fromJson(with(membership(), "startDate", "null")).startDate);
    EXPECT_FALSE(OrganizationMembershipModel::fromJson(with(membership(), "startDate", "2024-13-45")).startDate);
    EXPECT_TRUE(OrganizationMembershipModel::fromJson(with(membership(), "startDate", " 2024-01-08 ")).startDate);
    EXPECT_EQ(OrganizationMembershipModel::fromJson(with(membership(), "department", "Perio")).department, "Perio");
}

namespace {

OrganizationMembershipModel held(const char* id, const char* org, const char* start = nullptr, bool current = true,
                                 const char* status = "active") {
    Json j{{"id", id}, {"userId", "u"}, {"organizationId", org}, {"isCurrent", current}, {"membershipStatus", status}};
    if (start) j["startDate"] = start;
    return OrganizationMembershipModel::fromJson(j);
}

std::vector<std::string> keys(const std::vector<OrganizationMembershipGroup>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) out.push_back(g.organizationId);
    return out;
}

std::vector<std::string> ids(const std::vector<OrganizationMembershipModel>& list) {
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m.id);
    return out;
}

}  // namespace

TEST(OrganizationMembershipGroups, FamiliesCurrentFirstThenLatestStart) {
    // Two practices of one DSO and the DSO itself; a past group with later
    // dates; an undated group; a practice whose lookup failed.
    const std::map<std::string, std::string> parents{{"ypsi", "dso"}, {"saline", "dso"}, {"sub", "ypsi"}};
    auto parentOf = [&](const std::string& id) -> std::optional<std::string> {
        auto it = parents.find(id);
        return it == parents.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    const std::vector<OrganizationMembershipModel> list{
        held("a", "ypsi", "2020-01-01"),
        held("b", "saline", "2022-01-01"),
        held("c", "dso", "2019-01-01", false),
        held("d", "past", "2025-01-01", false),
        held("e", "pending", "2025-02-01", true, "pending"),
        held("f", "undated"),
        held("g", "sub", "2018-01-01"),
        held("h", "lost", "2021-06-01"),
    };
    const auto groups = groupMemberships(list, parentOf);
    // "sub" is under "ypsi" (one level is followed, not two).
    EXPECT_EQ(keys(groups), (std::vector<std::string>{"dso", "lost", "ypsi", "undated", "pending", "past"}));
    const auto& dso = groups[0];
    ASSERT_TRUE(dso.currentMembership);
    EXPECT_EQ(dso.currentMembership->id, "a") << "the first current one in the server's order, not the latest";
    EXPECT_EQ(ids(dso.otherMemberships), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(ids(dso.allMemberships()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(groups[4].currentMembership) << "pending is not in force";
    EXPECT_TRUE(groupMemberships({}, parentOf).empty());
}

TEST(OrganizationMembershipGroups, ASecondCurrentMembershipJoinsTheOthersByDate) {
    Json primary{{"id", "p"}, {"userId", "u"}, {"organizationId", "o"}, {"isPrimary", true}, {"startDate", "2019-01-01"}};
    const std::vector<OrganizationMembershipModel> list{held("first", "o", "2015-01-01"), held("undated", "o"),
                                                        OrganizationMembershipModel::fromJson(primary),
                                                        held("late", "o", "2023-01-01", false)};
    const auto groups = groupMemberships(list, [](const std::string&) { return std::nullopt; });
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].currentMembership->id, "first");
    EXPECT_EQ(ids(groups[0].otherMemberships), (std::vector<std::string>{"late", "p", "undated"}));
}

TEST(OrganizationEnumerationTexts, WireTextLabelAndDiagnosticForm) {
    struct TypeCase {
        OrganizationType type;
        const char *wire, *label, *diagnostic;
    };
    const TypeCase types[] = {
        {OrganizationType::privatePractice, "private_practice", "Private Practice", "OrganizationType.privatePractice"},
        {OrganizationType::dentalSchool, "dental_school", "Dental School", "OrganizationType.dentalSchool"},
        {OrganizationType::dso, "dso", "DSO", "OrganizationType.dso"},
        {OrganizationType::residencyProgram, "residency_program", "Residency Program", "OrganizationType.residencyProgram"},
        {OrganizationType::specialtyPractice, "specialty_practice", "Specialty Practice",
         "OrganizationType.specialtyPractice"},
        {OrganizationType::groupPractice, "group_practice", "Group Practice", "OrganizationType.groupPractice"},
        {OrganizationType::academicInstitution, "academic_institution", "Academic Institution",
         "OrganizationType.academicInstitution"},
        {OrganizationType::professionalOrganization, "professional_organization", "Professional Organization",
         "OrganizationType.professionalOrganization"},
    };
    for (const TypeCase& c : types) {
        EXPECT_EQ(c.type.value(), c.wire);
        EXPECT_EQ(c.type.label(), c.label);
        EXPECT_EQ(c.type.toString(), c.diagnostic);
        EXPECT_EQ(OrganizationType::fromValue(c.wire), c.type) << c.wire;
    }

    struct ScopeCase {
        MembershipScope scope;
        const char *wire, *label, *diagnostic;
    };
    const ScopeCase scopes[] = {
        {MembershipScope::singleLocation, "single_location", "This location only", "MembershipScope.singleLocation"},
        {MembershipScope::allLocations, "all_locations", "All locations", "MembershipScope.allLocations"},
        {MembershipScope::selectedLocations, "selected_locations", "Selected locations",
         "MembershipScope.selectedLocations"},
    };
    for (const ScopeCase& c : scopes) {
        EXPECT_EQ(c.scope.value(), c.wire);
        EXPECT_EQ(c.scope.wireValue(), c.wire);
        EXPECT_EQ(c.scope.label(), c.label);
        EXPECT_EQ(c.scope.toString(), c.diagnostic);
        EXPECT_EQ(MembershipScope::fromString(std::string(c.wire)), c.scope) << c.wire;
    }
    for (const char* unknown : {"", "everywhere", "All_Locations", "all_locations "})
        EXPECT_EQ(MembershipScope::fromString(std::string(unknown)), MembershipScope(MembershipScope::singleLocation))
            << unknown;
}

TEST(OrganizationEnumerationTexts, RolesWithRanksAndFreshLists) {
    struct RoleCase {
        OrganizationRoleType role;
        const char *wire, *label;
        int rank;
        const char* diagnostic;
    };
    const RoleCase roles[] = {
        {OrganizationRoleType::owner, "owner", "Owner", 100, "OrganizationRoleType.owner"},
        {OrganizationRoleType::partner, "partner", "Partner", 95, "OrganizationRoleType.partner"},
        {OrganizationRoleType::admin, "admin", "Admin", 90, "OrganizationRoleType.admin"},
        {OrganizationRoleType::programDirector, "program_director", "Program Director", 80,
         "OrganizationRoleType.programDirector"},
        {OrganizationRoleType::faculty, "faculty", "Faculty", 70, "OrganizationRoleType.faculty"},
        {OrganizationRoleType::associate, "associate", "Associate", 50, "OrganizationRoleType.associate"},
        {OrganizationRoleType::locumTenens, "locum_tenens", "Locum Tenens", 45, "OrganizationRoleType.locumTenens"},
        {OrganizationRoleType::researcher, "researcher", "Researcher", 45, "OrganizationRoleType.researcher"},
        {OrganizationRoleType::resident, "resident", "Resident", 40, "OrganizationRoleType.resident"},
        {OrganizationRoleType::student, "student", "Student", 30, "OrganizationRoleType.student"},
        {OrganizationRoleType::member, "member", "Member", 20, "OrganizationRoleType.member"},
        {OrganizationRoleType::alumni, "alumni", "Alumni", 15, "OrganizationRoleType.alumni"},
        {OrganizationRoleType::guest, "guest", "Guest", 10, "OrganizationRoleType.guest"},
    };
    for (const RoleCase& c : roles) {
        EXPECT_EQ(c.role.value(), c.wire);
        EXPECT_EQ(c.role.label(), c.label);
        EXPECT_EQ(c.role.rank(), c.rank) << c.wire;
        EXPECT_EQ(c.role.toString(), c.diagnostic);
        EXPECT_EQ(OrganizationRoleType::fromValue(c.wire), c.role) << c.wire;
    }
    for (const char* unknown : {"Owner", "", "program director", "superuser"})
        EXPECT_EQ(OrganizationRoleType::fromValue(unknown), OrganizationRoleType(OrganizationRoleType::member)) << unknown;

    // Each access hands out its own list: changing one leaves the next alone.
    std::vector<OrganizationRoleType> dso = OrganizationRoleType::dsoRoles();
    dso.clear();
    EXPECT_EQ(OrganizationRoleType::dsoRoles(), (std::vector<OrganizationRoleType>{
                                                    OrganizationRoleType::owner, OrganizationRoleType::admin,
                                                    OrganizationRoleType::member}));
    EXPECT_EQ(OrganizationRoleType::residencyProgramRoles(),
              (std::vector<OrganizationRoleType>{OrganizationRoleType::programDirector, OrganizationRoleType::faculty,
                                                 OrganizationRoleType::admin, OrganizationRoleType::resident,
                                                 OrganizationRoleType::alumni, OrganizationRoleType::member}));
    EXPECT_EQ(OrganizationRoleType::dentalSchoolRoles(),
              (std::vector<OrganizationRoleType>{OrganizationRoleType::faculty, OrganizationRoleType::admin,
                                                 OrganizationRoleType::student, OrganizationRoleType::programDirector,
                                                 OrganizationRoleType::resident, OrganizationRoleType::alumni,
                                                 OrganizationRoleType::member}));
    EXPECT_EQ(OrganizationRoleType::professionalOrganizationRoles(),
              (std::vector<OrganizationRoleType>{OrganizationRoleType::member, OrganizationRoleType::admin,
                                                 OrganizationRoleType::guest}));
}

TEST(OrganizationModel, DatesRoundTripAndTheTypeFallsBackOnlyWhenAbsent) {
    Json json = base();
    json["updatedAt"] = "2025-03-02T08:30:00Z";
    json["organizationType"] = nullptr;
    json["organization_type"] = nullptr;
    const OrganizationModel read = OrganizationModel::fromJson(json);
    EXPECT_EQ(read.organizationType, OrganizationType(OrganizationType::privatePractice)) << "null counts as absent";
    ASSERT_TRUE(read.updatedAt);
    EXPECT_EQ(OrganizationModel::fromJson(read.toJson()), read);
    EXPECT_EQ(read.toJson()["updated_at"], Json(read.updatedAt->toIso8601()));
    EXPECT_TRUE(read.toJson()["created_at"].is_null());
}
