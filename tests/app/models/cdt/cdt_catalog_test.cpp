#include "app/models/cdt/cdt_catalog.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

std::vector<std::string> codesOf(const std::vector<CdtCode>& list) {
    std::vector<std::string> out;
    for (const auto& c : list) out.push_back(c.code);
    return out;
}

CdtCode code(std::string c, std::string category, std::string label, std::int64_t order = 0, bool common = false) {
    CdtCode out{std::move(c), std::move(category), std::move(label), order};
    out.isCommon = common;
    return out;
}

TEST(CdtCategories, TableOrderAndLookup) {
    ASSERT_EQ(kCdtCategories().size(), 12u);
    EXPECT_EQ(kCdtCategories().front().id, "diagnostic");
    EXPECT_EQ(kCdtCategories().back().id, "adjunctive");
    EXPECT_EQ(kCdtCategoryById().at("prosth_implant").range, "D6000-D6199");
}

TEST(CdtCategories, CategoryForCode) {
    const std::pair<const char*, std::optional<std::string>> rows[] = {
        {"  d5899 ", "prosth_removable"}, {"D5900", "maxillofacial"}, {"D6199", "prosth_implant"},
        {"D9999", "adjunctive"},          {"D0120", "diagnostic"},    {"D6200", "prosth_fixed"},
        {"D123", std::nullopt},           {"X1234", std::nullopt},    {"D12345", std::nullopt},
        {"D12a4", std::nullopt},          {"", std::nullopt},
    };
    for (const auto& [c, expected] : rows) EXPECT_EQ(cdtCategoryForCode(c), expected) << c;
}

TEST(CdtCategories, RequiresTooth) {
    const std::pair<const char*, bool> rows[] = {
        {"D2999", false}, {"D2998", true},  {"D3999", false}, {"D6010", true},  {"D6014", false},
        {"D6205", true},  {"D7280", true},  {"D7273", false}, {"D4341", false}, {" d4212 ", true},
        {"D4323", true},  {"D6794", true},  {"D6795", false}, {"D7111", true},  {"D7252", false},
        {"D7270", true},  {"D1110", false}, {"D22", false},   {"nonsense", false},
    };
    for (const auto& [c, expected] : rows) EXPECT_EQ(cdtCodeRequiresTooth(c), expected) << c;
}

TEST(CdtCategories, DisplayLabel) {
    EXPECT_EQ(categoryDisplayLabel("prosth_fixed"), "Fixed prosth");
    EXPECT_EQ(categoryDisplayLabel("sleep__apnea_devices"), "Sleep Apnea Devices");
    EXPECT_EQ(categoryDisplayLabel("_lead_"), "Lead");
    EXPECT_EQ(categoryDisplayLabel(""), "");
}

TEST(CdtLabels, ExactLookupLaterWinsAndOneIndexPerList) {
    auto list = std::make_shared<const std::vector<CdtCode>>(std::vector<CdtCode>{
        code("D2740", "restorative", "Crown"), code("D0140", "diagnostic", "Exam"),
        code("D2740", "restorative", "Crown, later")});
    EXPECT_FALSE(findCdtCode("d2740", list));
    EXPECT_FALSE(findCdtCode(std::string(""), list));
    EXPECT_FALSE(findCdtCode(std::nullopt, list));
    EXPECT_EQ(getShortLabel("D2740", list), std::optional<std::string>("Crown, later"));
    EXPECT_EQ(getShortLabel("D0140", list), std::optional<std::string>("Exam"));

    // A new list, even at the old one's address, gets an index of its own.
    list = std::make_shared<const std::vector<CdtCode>>(std::vector<CdtCode>{code("D1110", "preventive", "Cleaning")});
    EXPECT_FALSE(findCdtCode("D2740", list));
    EXPECT_EQ(getShortLabel("D1110", list), std::optional<std::string>("Cleaning"));
    EXPECT_FALSE(findCdtCode("D1110", std::make_shared<const std::vector<CdtCode>>()));
}

class CdtSearch : public ::testing::Test {
protected:
    std::vector<CdtCode> codes{
        code("D2740", "restorative", "Crown porcelain ceramic", 5),
        code("D2741", "restorative", "Crown resin", 6),
        code("D1274", "preventive", "Sealant", 1),
        code("D6274", "prosth_fixed", "Abutment", 2),
        code("D2750", "restorative", "Crown porcelain fused", 7, true),
        code("D4341", "periodontics", "Scaling and root planing", 3),
        code("D0274", "diagnostic", "Bitewings four films", 4),
    };
    CdtSearchIndex index{codes};
};

TEST_F(CdtSearch, CodeQueries) {
    const std::pair<const char*, std::vector<std::string>> rows[] = {
        {"2740", {"D2740"}},
        {"274", {"D2740", "D2741", "D1274", "D6274", "D0274"}},  // ties by display order
        {"d274", {"D2740", "D2741"}},
        {"27", {"D2740", "D2741", "D2750"}},
        {"d 27 40", {"D2740"}},
        {"D2740", {"D2740"}},
    };
    for (const auto& [q, expected] : rows) EXPECT_EQ(codesOf(index.search(q)), expected) << q;
    EXPECT_TRUE(CdtSearchIndex::isCodeQuery(" D 27 "));
    EXPECT_FALSE(CdtSearchIndex::isCodeQuery("d27401"));
    EXPECT_FALSE(CdtSearchIndex::isCodeQuery("d"));
}

TEST_F(CdtSearch, WordQueries) {
    // Both terms must match; the common code ranks first at equal scores.
    EXPECT_EQ(codesOf(index.search("crown porc")), (std::vector<std::string>{"D2750", "D2740"}));
    // Prefix of a token beats a match inside a word.
    EXPECT_EQ(codesOf(index.search("root")), std::vector<std::string>{"D4341"});
    EXPECT_EQ(codesOf(index.search("ceram")), std::vector<std::string>{"D2740"});
    // The category label is searched too.
    EXPECT_EQ(codesOf(index.search("periodontics")), std::vector<std::string>{"D4341"});
    EXPECT_TRUE(index.search("?!-").empty());
    EXPECT_EQ(codesOf(index.search("   ")), codesOf(codes));
}

TEST_F(CdtSearch, TokenPrefixBeatsInnerMatchAndTiesGoByOrderThenCode) {
    std::vector<CdtCode> list{code("D9002", "adjunctive", "Xsealant", 1), code("D9001", "adjunctive", "Sealant", 1),
                              code("D9000", "adjunctive", "Sealant", 1)};
    CdtSearchIndex i(list);
    EXPECT_EQ(codesOf(i.search("sealant")), (std::vector<std::string>{"D9000", "D9001", "D9002"}));
}

TEST_F(CdtSearch, FilterAppliesToEveryBranch) {
    auto activeRestorative = [](const CdtCode& c) { return c.category == "restorative"; };
    EXPECT_EQ(codesOf(index.search("", activeRestorative)), (std::vector<std::string>{"D2740", "D2741", "D2750"}));
    EXPECT_EQ(codesOf(index.search("274", activeRestorative)), (std::vector<std::string>{"D2740", "D2741"}));
    EXPECT_TRUE(index.search("scaling", activeRestorative).empty());
}

}  // namespace
}  // namespace quorvane
