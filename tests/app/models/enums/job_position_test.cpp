#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

#include "app/models/enums/job_position.h"

using quorvane::JobPosition;
using json = nlohmann::ordered_json;

namespace {

TEST(JobPosition, EveryNameAndLabelParsesBackToItsValue) {
    ASSERT_EQ(JobPosition::values().size(), 19u);
    for (JobPosition p : JobPosition::values()) {
        EXPECT_EQ(JobPosition::fromJson(p.name()), p) << p;
        EXPECT_EQ(JobPosition::fromJson(p.label()), p) << p;
        EXPECT_EQ(JobPosition::values()[p.index()], p);
    }
}

TEST(JobPosition, SpellingsOfAPosition) {
    struct Case {
        std::optional<std::string_view> text;
        JobPosition expected;
    };
    const Case cases[] = {
        {std::nullopt, JobPosition::other},
        {"", JobPosition::other},
        {"   ", JobPosition::other},
        {"astronaut", JobPosition::other},
        {"generalDentist", JobPosition::generalDentist},
        {"General Dentist", JobPosition::generalDentist},
        {"general dentist", JobPosition::generalDentist},
        {"general_dentist", JobPosition::generalDentist},
        {"GENERAL-DENTIST", JobPosition::generalDentist},
        {"General-Dentist", JobPosition::generalDentist},
        {"GENERAL DENTIST", JobPosition::generalDentist},
        {"  General Dentist \t", JobPosition::generalDentist},
        {"Oral Surgeon", JobPosition::oralSurgeon},
        {"oral surgeon", JobPosition::oralSurgeon},
        {"Oral and Maxillofacial Surgeon", JobPosition::oralSurgeon},
        {"ORTHODONTIST", JobPosition::orthodontist},
        {"ai dental assistant", JobPosition::aiDentalAssistant},
        {"AI_Dental_Assistant", JobPosition::aiDentalAssistant},
        {"oral and maxillofacial pathologist", JobPosition::oralPathologist},
        {"Other", JobPosition::other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JobPosition::fromJson(c.text), c.expected) << (c.text ? *c.text : "<null>");
    }
}

TEST(JobPosition, TryParseIsEmptyWhereFromJsonFallsBack) {
    EXPECT_FALSE(JobPosition::tryParse("astronaut"));
    EXPECT_FALSE(JobPosition::tryParse(std::nullopt));
    EXPECT_FALSE(JobPosition::tryParse("  "));
    EXPECT_FALSE(JobPosition::tryParse("other"));
    EXPECT_EQ(JobPosition::tryParse("periodontist"), JobPosition::periodontist);
}

TEST(JobPosition, DisplaySpecialtyFromAnyJson) {
    EXPECT_FALSE(JobPosition::displaySpecialtyFromJson(json(42)));
    EXPECT_FALSE(JobPosition::displaySpecialtyFromJson(json(nullptr)));
    EXPECT_FALSE(JobPosition::displaySpecialtyFromJson(json::array({"periodontist"})));
    EXPECT_FALSE(JobPosition::displaySpecialtyFromJson(json("")));
    EXPECT_FALSE(JobPosition::displaySpecialtyFromJson(json("Dental Student")));
    EXPECT_FALSE(JobPosition::displaySpecialtyFromJson(json("Other")));
    EXPECT_FALSE(JobPosition::displaySpecialtyFromJson(json("astronaut")));
    EXPECT_EQ(JobPosition::displaySpecialtyFromJson(json("  Periodontist  ")), JobPosition::periodontist);
    EXPECT_EQ(JobPosition::displaySpecialtyFromJson(json("dentist")), JobPosition::dentist);
    for (JobPosition p : JobPosition::displaySpecialties()) {
        EXPECT_EQ(JobPosition::displaySpecialtyFromJson(json(std::string(p.name()))), p) << p;
    }
}

TEST(JobPosition, Groups) {
    const std::vector<JobPosition> specialists = {
        JobPosition::endodontist,          JobPosition::oralSurgeon,
        JobPosition::orthodontist,         JobPosition::pediatricDentist,
        JobPosition::periodontist,         JobPosition::prosthodontist,
        JobPosition::dentalAnesthesiologist, JobPosition::oralMedicineSpecialist,
        JobPosition::oralPathologist,      JobPosition::oralRadiologist,
        JobPosition::dentalPublicHealthSpecialist, JobPosition::orofacialPainSpecialist,
    };
    EXPECT_EQ(JobPosition::specialists(), specialists);

    std::vector<JobPosition> display = {JobPosition::dentist, JobPosition::generalDentist};
    display.insert(display.end(), specialists.begin(), specialists.end());
    EXPECT_EQ(JobPosition::displaySpecialties(), display);

    std::set<int> licensed;
    for (JobPosition p : JobPosition::values()) {
        EXPECT_EQ(p.isSpecialist(), std::count(specialists.begin(), specialists.end(), p) == 1) << p;
        if (p.isLicensedDentist()) licensed.insert(p.index());
    }
    EXPECT_EQ(licensed.size(), 14u);
    for (JobPosition p : {JobPosition::dentalStudent, JobPosition::dentalResident, JobPosition::dentalStaff,
                          JobPosition::aiDentalAssistant, JobPosition::other}) {
        EXPECT_FALSE(p.isLicensedDentist()) << p;
        EXPECT_FALSE(p.isDisplaySpecialty()) << p;
    }
}

TEST(JobPosition, LabelsAndTextForm) {
    EXPECT_EQ(JobPosition(JobPosition::oralSurgeon).label(), "Oral and Maxillofacial Surgeon");
    EXPECT_EQ(JobPosition(JobPosition::aiDentalAssistant).label(), "AI Dental Assistant");
    EXPECT_EQ(JobPosition(JobPosition::dentalPublicHealthSpecialist).label(), "Dental Public Health Specialist");
    EXPECT_EQ(JobPosition(JobPosition::other).toString(), "JobPosition.other");
    EXPECT_EQ(JobPosition(JobPosition::orofacialPainSpecialist).index(), 13);
}

}  // namespace
