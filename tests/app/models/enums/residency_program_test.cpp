#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/models/enums/residency_program.h"

using quorvane::ResidencyProgram;

namespace {

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool endsWith(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(s.size() - p.size()) == p; }

TEST(ResidencyProgram, FiveHundredEightySixNamedProgrammesAndOther) {
    ASSERT_EQ(ResidencyProgram::values().size(), 587u);
    EXPECT_EQ(ResidencyProgram::values().back(), ResidencyProgram::other);
    EXPECT_EQ(ResidencyProgram(ResidencyProgram::other).index(), 586);
    EXPECT_EQ(ResidencyProgram(ResidencyProgram::aegdHighPointUniversity).index(), 0);
}

TEST(ResidencyProgram, EveryNameParsesBackAndEveryLabelIsItsOwn) {
    std::set<std::string_view> names;
    std::set<std::string_view> labels;
    for (ResidencyProgram p : ResidencyProgram::values()) {
        EXPECT_EQ(ResidencyProgram::fromJson(p.name()), p) << p;
        EXPECT_FALSE(p.label().empty()) << p;
        names.insert(p.name());
        labels.insert(p.label());
    }
    EXPECT_EQ(names.size(), 587u);
    EXPECT_EQ(labels.size(), 587u);
}

TEST(ResidencyProgram, BlocksFollowTheirNameAndLabelForms) {
    struct Block {
        int first, last;
        std::string_view namePrefix, labelPrefix, labelSuffix;
    };
    const Block blocks[] = {
        {0, 96, "aegd", "AEGD - ", ""},
        {97, 230, "gpr", "GPR - ", ""},
        {231, 240, "aegd24", "AEGD 24-Month - ", ""},
        {241, 242, "gpr24", "GPR 24-Month - ", ""},
        {245, 300, "endodontics", "", " - Endodontics"},
        {301, 358, "periodontics", "", " - Periodontics"},
        {359, 467, "oralSurgery", "", " - Oral & Maxillofacial Surgery"},
        {468, 571, "pediatricDentistry", "", " - Pediatric Dentistry"},
        {577, 585, "dentalAnesthesiology", "", " - Dental Anesthesiology"},
    };
    int checked = 0;
    for (const Block& b : blocks) {
        for (int i = b.first; i <= b.last; ++i) {
            const ResidencyProgram p = ResidencyProgram::values()[i];
            EXPECT_TRUE(startsWith(p.name(), b.namePrefix)) << p;
            EXPECT_GT(p.name().size(), b.namePrefix.size()) << p;
            if (p == ResidencyProgram::oralSurgerySanAntonioMilitary) continue;
            if (b.namePrefix == "pediatricDentistry" && startsWith(p.label(), "NYU Langone Hospitals, ")) {
                EXPECT_TRUE(endsWith(p.label(), " site")) << p;
                continue;
            }
            EXPECT_TRUE(startsWith(p.label(), b.labelPrefix)) << p << ": " << p.label();
            EXPECT_TRUE(endsWith(p.label(), b.labelSuffix)) << p << ": " << p.label();
            EXPECT_GT(p.label().size(), b.labelPrefix.size() + b.labelSuffix.size()) << p;
            ++checked;
        }
        // The 24-month blocks are not part of the plain ones.
        if (b.namePrefix == "aegd" || b.namePrefix == "gpr") {
            for (int i = b.first; i <= b.last; ++i) {
                EXPECT_FALSE(startsWith(ResidencyProgram::values()[i].name(), std::string(b.namePrefix) + "24"));
            }
        }
    }
    EXPECT_GT(checked, 550);
}

TEST(ResidencyProgram, LabelsOfTheGeneralProgrammesAndExamples) {
    struct Case {
        ResidencyProgram program;
        std::string_view label;
    };
    const Case cases[] = {
        {ResidencyProgram::aegdVABirmingham, "AEGD - Veterans Affairs Medical Center/Birmingham"},
        {ResidencyProgram::gprUAB, "GPR - University of Alabama School of Dentistry at UAB"},
        {ResidencyProgram::aegd24Tufts, "AEGD 24-Month - Tufts University"},
        {ResidencyProgram::gpr24NYU, "GPR 24-Month - New York University"},
        {ResidencyProgram::gpr24VAAnnArbor, "GPR 24-Month - Veterans Affairs Medical Center/Ann Arbor"},
        {ResidencyProgram::aegd, "AEGD (Advanced Education in General Dentistry)"},
        {ResidencyProgram::gpr, "GPR (General Practice Residency)"},
        {ResidencyProgram::endodonticsHarvard, "Harvard University - Endodontics"},
        {ResidencyProgram::oralSurgerySanAntonioMilitary, "San Antonio Military Oral and Maxillofacial Surgery Residency"},
        {ResidencyProgram::pediatricDentistryNYUFlorida, "NYU Langone Hospitals, Pediatric Dentistry Residency-FL site"},
        {ResidencyProgram::orthodontics, "Orthodontics"},
        {ResidencyProgram::prosthodontics, "Prosthodontics"},
        {ResidencyProgram::oralPathology, "Oral & Maxillofacial Pathology"},
        {ResidencyProgram::oralRadiology, "Oral & Maxillofacial Radiology"},
        {ResidencyProgram::publicHealthDentistry, "Public Health Dentistry"},
        {ResidencyProgram::other, "Other"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.program.label(), c.label) << c.program;
    EXPECT_EQ(ResidencyProgram(ResidencyProgram::aegd).index(), 243);
    EXPECT_EQ(ResidencyProgram(ResidencyProgram::gpr).index(), 244);
    EXPECT_EQ(ResidencyProgram(ResidencyProgram::orthodontics).index(), 572);
    EXPECT_EQ(ResidencyProgram(ResidencyProgram::dentalAnesthesiologyAdvocateIllinoisMasonic).index(), 577);
}

TEST(ResidencyProgram, ParseFallbacks) {
    struct Case {
        std::optional<std::string_view> text;
        std::optional<ResidencyProgram> expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"unknownProgram", ResidencyProgram::other},
        {"   ", ResidencyProgram::other},
        {"AEGD", ResidencyProgram::aegd},
        {"Orthodontics", ResidencyProgram::orthodontics},
        {"OTHER", ResidencyProgram::other},
        {"GPRUAB", ResidencyProgram::other},  // lower-casing finds only all-lower-case names
        {"gpruab", ResidencyProgram::other},
        {"Harvard University - Endodontics", ResidencyProgram::other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResidencyProgram::fromJson(c.text), c.expected) << (c.text ? *c.text : "<null>");
    }
}

}  // namespace
