#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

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
