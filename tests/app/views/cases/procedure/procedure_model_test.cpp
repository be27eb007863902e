// Tooth sites and anatomy, the photo metadata rules, the procedure field's
// transitions and the code picker's chips and rows.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/views/cases/procedure/case_procedure.h"
#include "app/views/cases/procedure/cdt_picker_rows.h"
#include "app/views/cases/procedure/tooth_site.h"

namespace quorvane {
namespace {

CdtCode code(std::string c, std::string category, std::string label = "Label", bool common = false,
             std::int64_t order = 0, bool active = true) {
    CdtCode out;
    out.code = std::move(c);
    out.category = std::move(category);
    out.shortLabel = std::move(label);
    out.isCommon = common;
    out.displayOrder = order;
    out.isActive = active;
    return out;
}

TEST(ToothSiteMode, ByCategoryAndPerToothPeriodontalCode) {
    using M = ToothSiteMode;
    struct Case {
        std::string category;
        std::optional<std::string> code;
        M mode;
    };
    const std::vector<Case> cases = {
        {"periodontics", "d4341", M::quadrant}, {"periodontics", " d4212 ", M::tooth},
        {"periodontics", "D4323", M::tooth},    {"periodontics", std::nullopt, M::quadrant},
        {"periodontics", "D2740", M::quadrant}, {"endodontics", std::nullopt, M::tooth},
        {"restorative", "D4212", M::tooth},     {"prosth_implant", std::nullopt, M::tooth},
        {"prosth_fixed", std::nullopt, M::tooth}, {"oral_surgery", std::nullopt, M::tooth},
        {"orthodontics", std::nullopt, M::arch}, {"prosth_removable", std::nullopt, M::arch},
        {"maxillofacial", std::nullopt, M::none}, {"diagnostic", std::nullopt, M::none},
        {"preventive", std::nullopt, M::none},  {"adjunctive", std::nullopt, M::none},
        {"whatever", std::nullopt, M::none},
    };
    for (const auto& c : cases) {
        std::optional<std::string_view> codeText;
        if (c.code) codeText = *c.code;
        EXPECT_EQ(toothSiteModeForCategory(c.category, codeText), c.mode) << c.category << " " << c.code.value_or("");
    }
}

TEST(ToothSiteSelection, TeethSortLabelAndCompare) {
    auto four = ToothSiteSelection::teeth({5, 3, 4, 8});
    EXPECT_EQ(four.value(), "3");
    EXPECT_EQ(four.additionalValues(), (std::vector<std::string>{"4", "5", "8"}));
    EXPECT_EQ(four.label(), "#3-5, #8");
    EXPECT_EQ(four.toothNumbers(), (std::vector<int>{3, 4, 5, 8}));
    EXPECT_TRUE(four.isMultiTooth());
    EXPECT_EQ(four.toString(), "ToothSiteSelection(tooth: 3,4,5,8)");
    EXPECT_EQ(ToothSiteSelection::teeth({16, 17}).label(), "#16, #17");
    auto one = ToothSiteSelection::teeth({8});
    EXPECT_EQ(one.label(), "Tooth #8");
    EXPECT_FALSE(one.isMultiTooth());
    try {
        ToothSiteSelection::teeth({});
        FAIL() << "an empty set is refused";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "numbers: a tooth selection names at least one tooth");
    }

    auto quadrant = ToothSiteSelection::quadrant("UR");
    EXPECT_EQ(quadrant.label(), "Quadrant UR");
    EXPECT_TRUE(quadrant.toothNumbers().empty());
    EXPECT_FALSE(quadrant.isMultiTooth());
    EXPECT_EQ(ToothSiteSelection::arch("both").label(), "Both arches");
    EXPECT_EQ(ToothSiteSelection::arch("upper").label(), "Upper arch");

    ToothSiteSelection relabelled("8", "Eight", ToothSiteMode::tooth);
    EXPECT_NE(relabelled, one) << "equal values, different labels";
    EXPECT_EQ(ToothSiteSelection("8", "Tooth #8", ToothSiteMode::tooth), one);
    EXPECT_EQ(std::hash<ToothSiteSelection>{}(ToothSiteSelection::teeth({8})), std::hash<ToothSiteSelection>{}(one));
    EXPECT_NE(ToothSiteSelection("8", "Tooth #8", ToothSiteMode::quadrant), one);
}

TEST(ToothAnatomy, UniversalNumbering) {
    struct Case {
        std::string text;
        std::optional<std::string> name;
        std::optional<ToothClass> cls;
    };
    const std::vector<Case> cases = {
        {"1", "Upper-right third molar", ToothClass::molar},
        {"6", "Upper-right canine", ToothClass::canine},
        {"8", "Upper-right central incisor", ToothClass::incisor},
        {"9", "Upper-left central incisor", ToothClass::incisor},
        {"13", "Upper-left second premolar", ToothClass::premolar},
        {"16", "Upper-left third molar", ToothClass::molar},
        {"17", "Lower-left third molar", ToothClass::molar},
        {"20", "Lower-left second premolar", ToothClass::premolar},
        {"24", "Lower-left central incisor", ToothClass::incisor},
        {"25", "Lower-right central incisor", ToothClass::incisor},
        {"27", "Lower-right canine", ToothClass::canine},
        {"32", "Lower-right third molar", ToothClass::molar},
        {" 12 ", "Upper-left first premolar", ToothClass::premolar},
        {"0", std::nullopt, std::nullopt},
        {"33", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"molar", std::nullopt, std::nullopt},
        {"3a", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidPermanentTooth(c.text), c.name.has_value()) << c.text;
        EXPECT_EQ(anatomicalName(c.text), c.name) << c.text;
        EXPECT_EQ(classFor(c.text), c.cls) << c.text;
    }
}

TEST(ToothSelectionCaption, OneOrSeveralTeeth) {
    EXPECT_EQ(toothSelectionCaption({}), std::nullopt);
    EXPECT_EQ(toothSelectionCaption({8}), "#8 \xC2\xB7 Upper-right central incisor");
    EXPECT_EQ(toothSelectionCaption({40}), "#40 \xC2\xB7 #40");
    EXPECT_EQ(toothSelectionCaption({3, 4, 5}), "#3, #4, #5 \xC2\xB7 3 teeth");
}

TEST(ToothOutline, QuadraticsBecomeCubicsThroughTheSameEnds) {
    const double w = 100, h = 200;
    auto incisor = toothOutline(ToothClass::incisor, w, h);
    EXPECT_DOUBLE_EQ(incisor.start.x, 20);
    EXPECT_DOUBLE_EQ(incisor.start.y, 20);
    ASSERT_EQ(incisor.segments.size(), 3u);
    // From (20,20) through (50,4) to (80,20): controls 2/3 towards (50,4).
    EXPECT_TRUE(incisor.segments[0].curve);
    EXPECT_NEAR(incisor.segments[0].c1.x, 40, 1e-9);
    EXPECT_NEAR(incisor.segments[0].c1.y, 20 + 2.0 / 3.0 * (4 - 20), 1e-9);
    EXPECT_NEAR(incisor.segments[0].c2.x, 60, 1e-9);
    EXPECT_DOUBLE_EQ(incisor.segments[0].to.x, 80);
    EXPECT_FALSE(incisor.segments[1].curve);
    EXPECT_DOUBLE_EQ(incisor.segments[1].to.x, 85);
    EXPECT_DOUBLE_EQ(incisor.segments[2].to.x, 15);
    EXPECT_DOUBLE_EQ(incisor.segments[2].to.y, 170);

    auto molar = toothOutline(ToothClass::molar, w, h);
    ASSERT_EQ(molar.segments.size(), 6u);
    EXPECT_DOUBLE_EQ(molar.segments[4].to.x, 88) << "molar sides sit wider";
    EXPECT_DOUBLE_EQ(molar.segments[5].to.x, 12);
    EXPECT_EQ(toothOutline(ToothClass::canine, w, h).segments.size(), 4u);
    EXPECT_EQ(toothOutline(ToothClass::premolar, w, h).segments.size(), 4u);
}

TEST(PhotoMetadata, RequiredToothAndTheOneToothNumber) {
    PhotoMetadata none;
    EXPECT_FALSE(none.requiresTooth());
    EXPECT_FALSE(none.missingRequiredTooth());
    EXPECT_EQ(none.photoToothNumber(), std::nullopt);

    PhotoMetadata crown{code("D2740", "restorative"), std::nullopt};
    EXPECT_TRUE(crown.requiresTooth());
    EXPECT_TRUE(crown.missingRequiredTooth());
    crown.toothSite = ToothSiteSelection::quadrant("UR");
    EXPECT_TRUE(crown.missingRequiredTooth()) << "a quadrant is not a tooth";
    EXPECT_EQ(crown.photoToothNumber(), std::nullopt) << "a quadrant is not a tooth number";
    crown.toothSite = ToothSiteSelection::teeth({14});
    EXPECT_FALSE(crown.missingRequiredTooth());
    EXPECT_EQ(crown.photoToothNumber(), "14");
    crown.toothSite = ToothSiteSelection::teeth({3, 4});
    EXPECT_FALSE(crown.missingRequiredTooth());
    EXPECT_EQ(crown.photoToothNumber(), std::nullopt);

    PhotoMetadata exam{code("D0120", "diagnostic"), ToothSiteSelection::arch("upper")};
    EXPECT_FALSE(exam.requiresTooth());
    EXPECT_FALSE(exam.missingRequiredTooth());
    EXPECT_EQ(exam.photoToothNumber(), std::nullopt) << "an arch is not a tooth number";
}

TEST(CaseProcedure, ChosenWithACategoryOrACode) {
    EXPECT_FALSE(CaseProcedure{}.isChosen());
    EXPECT_TRUE((CaseProcedure{"periodontics", {}}.isChosen()));
    EXPECT_TRUE((CaseProcedure{std::nullopt, {code("D2740", "restorative"), std::nullopt}}.isChosen()));
    EXPECT_EQ(categoryForCode(code("D2740", "endodontics")), "restorative");
    EXPECT_EQ(categoryForCode(code("X1", "custom")), "custom");
}

TEST(CaseProcedure, SiteModeOfTheValue) {
    EXPECT_EQ(procedureSiteMode({}), ToothSiteMode::none);
    EXPECT_EQ(procedureSiteMode({"orthodontics", {}}), ToothSiteMode::arch);
    EXPECT_EQ(procedureSiteMode({"periodontics", {code("D4341", "periodontics"), std::nullopt}}), ToothSiteMode::quadrant);
    EXPECT_EQ(procedureSiteMode({"periodontics", {code("D4212", "periodontics"), std::nullopt}}), ToothSiteMode::tooth);
    EXPECT_EQ(procedureSiteMode({"diagnostic", {code("D2740", "diagnostic"), std::nullopt}}), ToothSiteMode::tooth)
        << "a per-tooth code takes teeth whatever its category";
    EXPECT_EQ(procedureSiteMode({"endodontics", {code("D0120", "diagnostic"), std::nullopt}}), ToothSiteMode::none);
}

TEST(CaseProcedure, Transitions) {
    const auto crown = code("D2740", "restorative");
    const auto tooth3 = ToothSiteSelection::teeth({3});
    const CaseProcedure chosen{"restorative", {crown, tooth3}};

    EXPECT_EQ(pickCategory(chosen, "restorative"), CaseProcedure{}) << "the chosen chip clears everything";
    // Endodontics takes teeth too: the code goes, the tooth stays.
    EXPECT_EQ(pickCategory(chosen, "endodontics"), (CaseProcedure{"endodontics", {std::nullopt, tooth3}}));
    // Periodontics takes a quadrant: both go.
    EXPECT_EQ(pickCategory(chosen, "periodontics"), (CaseProcedure{"periodontics", {}}));
    // A chip matching the code's range keeps code and tooth.
    EXPECT_EQ(pickCategory({std::nullopt, {crown, tooth3}}, "restorative"), chosen);
    const CaseProcedure quadrant{"periodontics", {std::nullopt, ToothSiteSelection::quadrant("UL")}};
    EXPECT_EQ(pickCategory(quadrant, "orthodontics"), (CaseProcedure{"orthodontics", {}}));

    const auto extraction = code("D7140", "oral_surgery");
    EXPECT_EQ(pickCode(chosen, extraction), (CaseProcedure{"oral_surgery", {extraction, std::nullopt}}))
        << "a code of another category moves the chip and clears the tooth";
    EXPECT_EQ(pickCode(chosen, code("D2950", "endodontics")).category, "restorative") << "the range wins";
    EXPECT_EQ(pickCode(chosen, std::nullopt), (CaseProcedure{"restorative", {std::nullopt, tooth3}}));
    EXPECT_EQ(pickSite(chosen, std::nullopt), (CaseProcedure{"restorative", {crown, std::nullopt}}));
    const auto two = ToothSiteSelection::teeth({3, 4});
    EXPECT_EQ(pickSite(chosen, two), (CaseProcedure{"restorative", {crown, two}}));
}

TEST(CdtPickerChips, OrderAndLabels) {
    auto chips = orderCdtChips({"restorative", "nonsense", "restorative", "endodontics"});
    ASSERT_EQ(chips.size(), 14u) << "For you, twelve categories, All; unknown ids get no chip";
    EXPECT_EQ(chips[0], kCdtChipForYou);
    EXPECT_EQ(chips[1], "restorative");
    EXPECT_EQ(chips[2], "endodontics");
    EXPECT_EQ(chips[3], "diagnostic");
    EXPECT_EQ(chips[4], "preventive");
    EXPECT_EQ(chips.back(), kCdtChipAll);
    EXPECT_EQ(orderCdtChips({}).size(), 14u);
    EXPECT_EQ(cdtChipLabel("restorative"), "Restorative (D2000s)");
    EXPECT_EQ(cdtChipLabel(kCdtChipForYou), "For you");
    EXPECT_EQ(cdtChipLabel(kCdtChipAll), "All");
}

std::vector<std::string> texts(const std::vector<CdtPickerRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.header ? "# " + *r.header : r.code.code);
    return out;
}

TEST(CdtPickerRows, ForYouListsEachCodeOnce) {
    const std::vector<CdtCode> codes = {
        code("D0120", "diagnostic", "Periodic exam", true),
        code("D2740", "restorative", "Crown", true),
        code("D2950", "endodontics", "Core buildup", true),
        code("D3330", "endodontics", "Molar root canal", true),
        code("D7140", "oral_surgery", "Extraction"),
        code("X100", "custom", "Custom", true),
    };
    CdtUserPrefs prefs{{"D7140", "D2740", "D9999"}, {"D2740", "D0001"}};
    const std::string dot = "\xC2\xB7";
    EXPECT_EQ(texts(cdtForYouRows(codes, prefs)),
              (std::vector<std::string>{"# Favorites", "D2740", "# Recent", "D7140", "# Common " + dot + " Diagnostic",
                                        "D0120", "# Common " + dot + " Restorative", "D2950",
                                        "# Common " + dot + " Endodontics", "D3330", "# Common " + dot + " custom",
                                        "X100"}));
}

TEST(CdtPickerRows, CommonFallsBackToDisplayOrderThenEverything) {
    const std::string dot = "\xC2\xB7";
    std::vector<CdtCode> codes = {code("D3330", "endodontics", "RCT", false, 5),
                                  code("D2740", "restorative", "Crown", false, 200000),
                                  code("D2391", "restorative", "Resin", false, 10)};
    EXPECT_EQ(texts(cdtForYouRows(codes, {})),
              (std::vector<std::string>{"# Common " + dot + " Restorative", "D2391", "# Common " + dot + " Endodontics",
                                        "D3330"}));
    codes = {code("D2740", "restorative", "Crown", false, 200000)};
    EXPECT_EQ(texts(cdtForYouRows(codes, {})), (std::vector<std::string>{"# Common " + dot + " Restorative", "D2740"}));
}

TEST(CdtPickerRows, QueriesChipsAndElsewhereCounts) {
    const std::vector<CdtCode> codes = {
        code("D2740", "restorative", "Crown porcelain"), code("D2750", "restorative", "Crown high noble"),
        code("D6750", "prosth_fixed", "Crown retainer"), code("D3330", "endodontics", "Molar root canal"),
        code("D2950", "endodontics", "Core buildup"),
    };
    CdtSearchIndex index(codes);
    auto codeQuery = cdtPickerRows(codes, index, "endodontics", "2740", {});
    EXPECT_EQ(texts(codeQuery.rows), std::vector<std::string>{"D2740"}) << "a code query ignores the chip";
    auto none = cdtPickerRows(codes, index, "endodontics", "crown", {});
    EXPECT_TRUE(none.rows.empty());
    EXPECT_EQ(none.elsewhere, 3u);
    EXPECT_EQ(cdtPickerRows(codes, index, kCdtChipAll, "crown", {}).rows.size(), 3u);
    EXPECT_EQ(cdtPickerRows(codes, index, kCdtChipAll, "zzz", {}).elsewhere, 0u);
    EXPECT_EQ(texts(cdtPickerRows(codes, index, "restorative", "", {}).rows),
              (std::vector<std::string>{"D2740", "D2750", "D2950"}))
        << "a D2 code with the backend category endodontics is restorative";
    EXPECT_EQ(texts(cdtPickerRows(codes, index, "endodontics", "", {}).rows), std::vector<std::string>{"D3330"});
    EXPECT_TRUE(cdtPickerRows(codes, index, "orthodontics", "", {}).rows.empty());
    EXPECT_EQ(cdtEmptyTitle(" crown "), "No matches for \"crown\".");
    EXPECT_EQ(cdtEmptyTitle(""), "No codes in this category yet.");
}

}  // namespace
}  // namespace quorvane
