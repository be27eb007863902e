#include "app/models/cdt/cdt_code.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/utils/json_fields.h"
#include "vorn/v1/reference_service.pb.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

Json minimal() { return Json{{"code", "D2740"}, {"category", "restorative"}, {"shortLabel", "Crown"}}; }

TEST(CdtCodeJson, MinimalObjectTakesDefaults) {
    const CdtCode c = CdtCode::fromJson(minimal());
    EXPECT_EQ(c.displayOrder, 0);
    EXPECT_FALSE(c.plainLabel);
    EXPECT_FALSE(c.subcategory);
    EXPECT_FALSE(c.isCommon);
    EXPECT_TRUE(c.isActive);
    EXPECT_FALSE(c.adaYear);
    EXPECT_EQ(c.displayLabel(), "Crown");
}

TEST(CdtCodeJson, DisplayLabelTable) {
    struct Row {
        std::optional<std::string> plain;
        std::string shown;
    };
    const Row rows[] = {{"   ", "Crown"}, {" Cap on a tooth", " Cap on a tooth"}, {"", "Crown"}, {std::nullopt, "Crown"}};
    for (const Row& row : rows) {
        CdtCode c{"D2740", "restorative", "Crown"};
        c.plainLabel = row.plain;
        EXPECT_EQ(c.displayLabel(), row.shown);
    }
}

TEST(CdtCodeJson, NumbersAreTruncatedAndWrongTypesFail) {
    Json j = minimal();
    j["displayOrder"] = 12.9;
    j["adaYear"] = 2024.0;
    const CdtCode c = CdtCode::fromJson(j);
    EXPECT_EQ(c.displayOrder, 12);
    EXPECT_EQ(c.adaYear, std::optional<std::int64_t>(2024));

    const std::pair<const char*, Json> bad[] = {{"code", nullptr},      {"category", 5},     {"displayOrder", "1"},
                                                {"isCommon", "true"},   {"plainLabel", 1},   {"adaYear", true}};
    for (const auto& [key, value] : bad) {
        Json b = minimal();
        b[key] = value;
        EXPECT_THROW(CdtCode::fromJson(b), json_fields::JsonTypeError) << key;
    }
    Json missing = minimal();
    missing.erase("shortLabel");
    EXPECT_THROW(CdtCode::fromJson(missing), json_fields::JsonTypeError);
}

TEST(CdtCodeJson, RoundTripAndKeyOrder) {
    CdtCode c{"D4341", "periodontics", "Scaling", 3, "Deep cleaning", "scaling_root", true, false, 2025};
    const Json j = c.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"code", "category", "shortLabel", "displayOrder", "plainLabel",
                                               "subcategory", "isCommon", "isActive", "adaYear"}));
    EXPECT_EQ(CdtCode::fromJson(j), c);
    const CdtCode bare{"D0140", "diagnostic", "Limited exam"};
    EXPECT_TRUE(bare.toJson()["plainLabel"].is_null());
    EXPECT_EQ(CdtCode::fromJson(bare.toJson()), bare);
    EXPECT_EQ(c.toString(), "CdtCode(D4341, Scaling, periodontics)");
}

TEST(CdtCodeWire, FieldPresence) {
    vorn::v1::CdtCode w;
    w.set_code("D2740");
    w.set_category("restorative");
    w.set_short_label("Crown");
    w.set_display_order(4);
    w.set_is_common(true);
    CdtCode c = CdtCode::fromWire(w);
    EXPECT_EQ(c.adaYear, std::optional<std::int64_t>(0));
    EXPECT_FALSE(c.isActive);
    EXPECT_FALSE(c.plainLabel);
    EXPECT_FALSE(c.subcategory);
    EXPECT_TRUE(c.isCommon);

    w.set_plain_label("");
    w.set_subcategory("crowns_single");
    w.set_is_active(true);
    w.set_ada_year(2025);
    c = CdtCode::fromWire(w);
    EXPECT_EQ(c.plainLabel, std::optional<std::string>(""));
    EXPECT_EQ(c.subcategory, std::optional<std::string>("crowns_single"));
    EXPECT_EQ(c.adaYear, std::optional<std::int64_t>(2025));
}

TEST(CdtCodeWire, SameCodeOverRestAndGrpcDiffersByYear) {
    vorn::v1::CdtCode w;
    w.set_code("D2740");
    w.set_category("restorative");
    w.set_short_label("Crown");
    w.set_is_active(true);
    EXPECT_NE(CdtCode::fromWire(w), CdtCode::fromJson(minimal()));
}

TEST(CdtStageJson, BothWaysAndWire) {
    const CdtProcedureStage s = CdtProcedureStage::fromJson(Json{{"stageKey", "pre_op"}, {"stageLabel", "Pre-op"}, {"displayOrder", 1.7}});
    EXPECT_EQ(s, (CdtProcedureStage{"pre_op", "Pre-op", 1}));
    EXPECT_EQ(CdtProcedureStage::fromJson(s.toJson()), s);
    EXPECT_THROW(CdtProcedureStage::fromJson(Json{{"stageKey", "x"}}), json_fields::JsonTypeError);
    vorn::v1::CdtStage w;
    w.set_stage_key("final");
    w.set_stage_label("Final");
    w.set_display_order(9);
    EXPECT_EQ(CdtProcedureStage::fromWire(w), (CdtProcedureStage{"final", "Final", 9}));
    EXPECT_EQ(s.toString(), "CdtProcedureStage(pre_op, Pre-op)");
}

}  // namespace
}  // namespace quorvane
