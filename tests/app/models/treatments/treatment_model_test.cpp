#include "app/models/treatments/treatment_model.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/utils/json_fields.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

TEST(TreatmentModelTest, CodeIntTable) {
    EXPECT_EQ((TreatmentModel{"t", "Crown", "D2740", ""}.codeInt()), 2740);
    EXPECT_EQ((TreatmentModel{"t", "Exam", "D0140", ""}.codeInt()), 140);
    for (const char* bad : {"D", "", "DX12", "D12a", "D 12"}) {
        EXPECT_THROW((TreatmentModel{"t", "n", bad, ""}.codeInt()), std::invalid_argument) << bad;
    }
}

TEST(TreatmentModelTest, JsonNeedsAllFourTexts) {
    const Json good{{"id", "t1"}, {"treatmentName", "Crown"}, {"code", "D2740"}, {"tag", "fixed"}};
    EXPECT_EQ(TreatmentModel::fromJson(good).toJson(), good);
    for (const char* key : {"id", "treatmentName", "code", "tag"}) {
        Json missing = good;
        missing.erase(key);
        EXPECT_THROW(TreatmentModel::fromJson(missing), json_fields::JsonTypeError) << key;
        Json wrong = good;
        wrong[key] = 1;
        EXPECT_THROW(TreatmentModel::fromJson(wrong), json_fields::JsonTypeError) << key;
    }
}

TEST(CaseTreatmentModelTest, DecodingTable) {
    struct Row {
        Json json;
        std::optional<std::string> id;
        bool fails;
    };
    const Row rows[] = {
        {Json{{"id", "a"}, {"postableTreatmentId", "b"}, {"treatmentId", "t"}, {"areas", "[3]"}}, "a", false},
        {Json{{"id", nullptr}, {"postableTreatmentId", "b"}, {"treatmentId", "t"}, {"areas", "[3]"}}, "b", false},
        {Json{{"treatmentId", "t"}, {"areas", "{UR}"}}, std::nullopt, false},
        {Json{{"postableTreatmentId", 4}, {"treatmentId", "t"}, {"areas", "[3]"}}, std::nullopt, true},
        {Json{{"treatmentId", "t"}}, std::nullopt, true},
        {Json{{"treatmentId", "t"}, {"areas", Json::array({3, 14})}}, std::nullopt, true},
        {Json{{"treatmentId", "t"}, {"areas", "[3]"}, {"postableId", 9}}, std::nullopt, true},
    };
    for (const Row& row : rows) {
        if (row.fails) {
            EXPECT_THROW(CaseTreatmentModel::fromJson(row.json), json_fields::JsonTypeError) << row.json.dump();
            continue;
        }
        const CaseTreatmentModel t = CaseTreatmentModel::fromJson(row.json);
        EXPECT_EQ(t.id, row.id) << row.json.dump();
        EXPECT_FALSE(t.treatmentName);
    }
}

TEST(CaseTreatmentModelTest, WireFormLeavesDisplayCopiesOut) {
    CaseTreatmentModel t{std::nullopt, "t1", "[3, 14]", "c1", "Crown", "D2740", "fixed"};
    const Json j = t.toJson();
    EXPECT_EQ(j.dump(), R"({"id":null,"treatmentId":"t1","areas":"[3, 14]","postableId":"c1"})");
    const CaseTreatmentModel stored = t.copyWith({.id = "pt9"});
    EXPECT_EQ(stored.id, std::optional<std::string>("pt9"));
    EXPECT_EQ(stored.treatmentName, std::optional<std::string>("Crown"));
    EXPECT_EQ(stored.copyWith({}).id, std::optional<std::string>("pt9"));
}

TEST(CaseTreatmentModelTest, ToothLabel) {
    EXPECT_EQ(caseToothLabel("3"), "#3");
    EXPECT_EQ(caseToothLabel("UR"), "UR");
    EXPECT_EQ(caseToothLabel("3a"), "3a");
    EXPECT_EQ(caseToothLabel(""), "");
}

}  // namespace
}  // namespace quorvane
