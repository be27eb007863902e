#include <gtest/gtest.h>

#include "app/models/enums/dental_interest.h"

using quorvane::DentalInterest;

namespace {

TEST(DentalInterest, EveryNameParsesBackToItsValue) {
    ASSERT_EQ(DentalInterest::values().size(), 18u);
    for (DentalInterest i : DentalInterest::values()) {
        EXPECT_EQ(DentalInterest::fromJson(i.name()), i) << i;
    }
}

TEST(DentalInterest, LowerCasedNamesAndFallback) {
    struct Case {
        std::optional<std::string_view> text;
        DentalInterest expected;
    };
    const Case cases[] = {
        {"ENDODONTICS", DentalInterest::endodontics},
        {"Research", DentalInterest::research},
        {"oralsurgery", DentalInterest::generalDentistry},  // only all-lower-case names match this way
        {"OralSurgery", DentalInterest::generalDentistry},
        {"Oral Surgery", DentalInterest::generalDentistry},
        {"nonsense", DentalInterest::generalDentistry},
        {"", DentalInterest::generalDentistry},
        {" research", DentalInterest::generalDentistry},
        {std::nullopt, DentalInterest::generalDentistry},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DentalInterest::fromJson(c.text), c.expected) << (c.text ? *c.text : "<null>");
    }
}

TEST(DentalInterest, CategoriesInOrder) {
    const auto& categories = quorvane::categorizedInterests();
    ASSERT_EQ(categories.size(), 3u);
    EXPECT_EQ(categories[0].first, "Dental Specialties");
    EXPECT_EQ(categories[1].first, "General Practice");
    EXPECT_EQ(categories[2].first, "Career Paths");
    EXPECT_EQ(categories[0].second, quorvane::specialtyInterests());
    EXPECT_EQ(categories[1].second, quorvane::generalInterests());
    EXPECT_EQ(categories[2].second, quorvane::careerInterests());
    EXPECT_EQ(quorvane::specialtyInterests().size(), 9u);
    EXPECT_EQ(quorvane::specialtyInterests().back(), DentalInterest::oralRadiology);
    EXPECT_EQ(quorvane::generalInterests(),
              (std::vector<DentalInterest>{DentalInterest::generalDentistry, DentalInterest::cosmeticDentistry,
                                           DentalInterest::implantDentistry, DentalInterest::restorative,
                                           DentalInterest::preventive}));
    // Public health sits with the career paths, after private practice.
    EXPECT_EQ(quorvane::careerInterests(),
              (std::vector<DentalInterest>{DentalInterest::research, DentalInterest::education,
                                           DentalInterest::administration, DentalInterest::publicHealthDentistry}));
}

TEST(DentalInterest, Labels) {
    EXPECT_EQ(DentalInterest(DentalInterest::administration).label(), "Private Practice");
    EXPECT_EQ(DentalInterest(DentalInterest::restorative).label(), "Restorative Dentistry");
    EXPECT_EQ(DentalInterest(DentalInterest::research).label(), "Dental Research");
    EXPECT_EQ(DentalInterest(DentalInterest::publicHealthDentistry).label(), "Public Health Dentistry");
}

}  // namespace
