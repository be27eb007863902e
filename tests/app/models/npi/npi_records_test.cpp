#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/npi/dental_taxonomy.h"
#include "app/models/npi/specialty_claim.h"

using namespace quorvane;
using Json = nlohmann::ordered_json;

TEST(DentalTaxonomy, PrimaryFlagAndDescriptionKeys) {
    auto t = DentalTaxonomy::fromJson(Json{{"isPrimary", true}, {"description", "Dentist, Orthodontics"}});
    EXPECT_TRUE(t.primary);
    EXPECT_EQ(t.toJson()["desc"], "Dentist, Orthodontics");
    EXPECT_FALSE(DentalTaxonomy::fromJson(Json{{"primary", "true"}}).primary);
    EXPECT_EQ(DentalTaxonomy::fromJson(Json{{"specialty", "periodontist"}}).specialty,
              JobPosition(JobPosition::periodontist));
    EXPECT_FALSE(DentalTaxonomy::fromJson(Json{{"specialty", "dentalStudent"}}).specialty);
}

TEST(DentalTaxonomy, PillLabels) {
    struct Case {
        std::optional<std::string> desc;
        std::optional<std::string> label;
    };
    for (const Case& c : {Case{"Dentist, Orthodontics", "Orthodontics"}, Case{"Dentist, ", "Dentist,"},
                          Case{"Dentist - Endodontics", "Endodontics"},
                          Case{"Dentist \u2013 Periodontics", "Periodontics"}, Case{"  General  ", "General"},
                          Case{"  ", std::nullopt}, Case{std::nullopt, std::nullopt}}) {
        EXPECT_EQ((DentalTaxonomy{.desc = c.desc}).pillLabel(), c.label);
    }
}

TEST(DentalTaxonomy, ListForms) {
    Json two = Json::array({Json{{"code", "a"}}, Json{{"code", "b"}}, 5});
    EXPECT_EQ(DentalTaxonomy::listFromJson(two).size(), 2u);
    EXPECT_EQ(DentalTaxonomy::listFromJson(Json(two.dump())).size(), 2u);
    EXPECT_TRUE(DentalTaxonomy::listFromJson(Json("[{")).empty());
    EXPECT_TRUE(DentalTaxonomy::listFromJson(Json("  ")).empty());
    EXPECT_TRUE(DentalTaxonomy::listFromJson(Json::array({Json{{"code", "a"}}, Json{{"code", 1}}})).empty());
    EXPECT_TRUE(DentalTaxonomy::listFromJson(Json(4)).empty());
}

TEST(SpecialtyClaim, ListForms) {
    auto claims = SpecialtyClaim::listFromJson(Json::array({"orthodontist", "orthodontist", "periodontist"}));
    ASSERT_EQ(claims.size(), 2u);
    EXPECT_FALSE(claims[0].verified);
    EXPECT_EQ(claims[1].specialty, JobPosition(JobPosition::periodontist));
    EXPECT_FALSE(SpecialtyClaim::tryFromJson(Json{{"specialty", "endodontist"}, {"verified", "true"}})->verified);
    EXPECT_TRUE(SpecialtyClaim::tryFromJson(Json{{"specialty", "endodontist"}, {"verified", true}})->verified);
    EXPECT_FALSE(SpecialtyClaim::tryFromJson(Json("other")));
    EXPECT_FALSE(SpecialtyClaim::tryFromJson(Json(1)));
    EXPECT_EQ(SpecialtyClaim::listFromJson(Json(Json::array({"endodontist"}).dump())).size(), 1u);
    EXPECT_TRUE(SpecialtyClaim::listFromJson(Json{{"a", 1}}).empty());
}
