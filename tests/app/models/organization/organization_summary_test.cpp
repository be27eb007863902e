#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/organization/organization_summary.h"
#include "app/utils/json_fields.h"

using namespace quorvane;
using Json = nlohmann::ordered_json;

TEST(OrganizationSummary, ReadsTheFieldsTheSpacePagesUse) {
    auto o = OrganizationSummary::fromJson(Json{{"id", "org-1"},
                                                {"name", "University of Michigan School of Dentistry"},
                                                {"type", "dental_school"},
                                                {"externalId", "umich-sod"},
                                                {"externalType", "dental_school"},
                                                {"address", "1011 N University Ave"}});
    EXPECT_EQ(o.id, "org-1");
    EXPECT_EQ(o.externalId, std::optional<std::string>("umich-sod"));
    EXPECT_EQ(o.externalType, std::optional<std::string>("dental_school"));
    EXPECT_EQ(o.address, std::optional<std::string>("1011 N University Ave"));
    auto bare = OrganizationSummary::fromJson(Json{{"id", 42}, {"name", "Harbor"}, {"externalId", nullptr}});
    EXPECT_EQ(bare.id, "42");
    EXPECT_EQ(bare.externalId, std::nullopt);
    EXPECT_EQ(bare.type, std::nullopt);
}

TEST(OrganizationSummary, AMissingNameOrAWrongTypeIsAReadError) {
    for (const Json& j : {Json{{"id", "o"}}, Json{{"name", "x"}}, Json{{"id", "o"}, {"name", 3}},
                          Json{{"id", "o"}, {"name", "x"}, {"externalType", 1}}, Json::array()}) {
        EXPECT_THROW(OrganizationSummary::fromJson(j), json_fields::JsonTypeError) << j.dump();
    }
}
