#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/models/enums/professional_role.h"

using quorvane::ProfessionalRole;
using json = nlohmann::ordered_json;

namespace {

TEST(ProfessionalRole, EveryTokenParsesBackToItsRole) {
    ASSERT_EQ(ProfessionalRole::values().size(), 10u);
    for (ProfessionalRole r : ProfessionalRole::values()) {
        EXPECT_EQ(ProfessionalRole::fromToken(json(std::string(r.token()))), r) << r;
    }
}

TEST(ProfessionalRole, FromTokenIsExact) {
    for (const json& v : {json("DENTAL_STUDENT"), json("dentalStudent"), json(" faculty"), json(""), json(7),
                          json(nullptr), json::array({"faculty"})}) {
        EXPECT_FALSE(ProfessionalRole::fromToken(v)) << v.dump();
    }
}

TEST(ProfessionalRole, TokensFromKeepsKnownTokensOnceInOrder) {
    EXPECT_EQ(ProfessionalRole::tokensFrom(json::array({"dental_student", "DENTAL_STUDENT", 7, "dental_student",
                                                         "faculty"})),
              (std::vector<std::string>{"dental_student", "faculty"}));
    EXPECT_EQ(ProfessionalRole::tokensFrom(json::array({"practice_owner", nullptr, "front_desk", "practiceOwner"})),
              (std::vector<std::string>{"practice_owner", "front_desk"}));
    EXPECT_TRUE(ProfessionalRole::tokensFrom(json("faculty")).empty());
    EXPECT_TRUE(ProfessionalRole::tokensFrom(json(nullptr)).empty());
    EXPECT_TRUE(ProfessionalRole::tokensFrom(json::object({{"faculty", true}})).empty());
}

TEST(ProfessionalRole, TokensAndLabels) {
    EXPECT_EQ(ProfessionalRole(ProfessionalRole::dentalStudent).token(), "dental_student");
    EXPECT_EQ(ProfessionalRole(ProfessionalRole::officeManager).token(), "office_manager");
    EXPECT_EQ(ProfessionalRole(ProfessionalRole::officeManager).label(), "Office manager");
    EXPECT_EQ(ProfessionalRole(ProfessionalRole::practiceOwner).label(), "Practice owner");
    EXPECT_EQ(ProfessionalRole(ProfessionalRole::frontDesk).toString(), "ProfessionalRole.frontDesk");
}

}  // namespace
