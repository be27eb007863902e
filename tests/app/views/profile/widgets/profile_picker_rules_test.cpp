// The pickers' rules without a screen: the residency mapping's lists and
// its e-mail domain rule, the NPI specialties, the delete confirmation
// text, the interests toggle, the programme and school filters and the
// year range.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/services/residency_mapping/specialty_residency_mapping_service.h"
#include "app/views/profile/widgets/delete_account_confirm_dialog.h"
#include "app/views/profile/widgets/specialty_picker.h"
#include "app/widgets/dental_school/dental_school_selector_compact.h"
#include "app/widgets/interests/dental_interests_selector.h"
#include "app/widgets/profile/shared/graduation_year_pickers.h"
#include "app/widgets/residency/residency_program_selectors.h"

namespace {

using namespace quorvane;
using Mapping = SpecialtyResidencyMappingService;
using P = ResidencyProgram;

TEST(ResidencyMapping, ListSizesBySpecialty) {
    struct Case {
        std::optional<JobPosition> specialty;
        std::size_t size;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 587},
        {JobPosition(JobPosition::endodontist), 56},
        {JobPosition(JobPosition::oralSurgeon), 109},
        {JobPosition(JobPosition::orthodontist), 2},
        {JobPosition(JobPosition::pediatricDentist), 105},
        {JobPosition(JobPosition::periodontist), 58},
        {JobPosition(JobPosition::prosthodontist), 2},
        {JobPosition(JobPosition::dentalAnesthesiologist), 9},
        {JobPosition(JobPosition::dentalStudent), 0},
        {JobPosition(JobPosition::generalDentist), 587},
        {JobPosition(JobPosition::oralPathologist), 587},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Mapping::getFilteredResidencyPrograms(c.specialty).size(), c.size)
            << (c.specialty ? std::string(c.specialty->name()) : "none");
    }
    const auto pediatric = Mapping::getFilteredResidencyPrograms(JobPosition(JobPosition::pediatricDentist));
    EXPECT_EQ(pediatric.front(), P(P::pediatricDentistryUAB));
    EXPECT_EQ(pediatric.back(), P(P::other));
    EXPECT_EQ(Mapping::getFilteredResidencyPrograms(JobPosition(JobPosition::orthodontist)),
              (std::vector<ResidencyProgram>{P::orthodontics, P::other}));
    EXPECT_EQ(Mapping::getFilteredResidencyPrograms(JobPosition(JobPosition::endodontist)).back(),
              P(P::endodonticsVAIndy));
}

TEST(ResidencyMapping, ProfileTypeAndTheUniversityDomain) {
    // A dental resident sees every programme whatever the specialty.
    EXPECT_EQ(Mapping::getFilteredResidencyProgramsByProfileType(std::string("dentalResident"),
                                                                 JobPosition(JobPosition::dentalStudent))
                  .size(),
              587u);
    EXPECT_TRUE(Mapping::getFilteredResidencyProgramsByProfileType(std::string("dentalStudent"),
                                                                   JobPosition(JobPosition::dentalStudent))
                    .empty());
    // The domain rule: the text between the first and second "@", trimmed
    // and lower-cased, equals the domain; an empty domain matches nothing.
    struct Case {
        const char* email;
        bool matches;
    };
    for (const Case& c : {Case{"ann@uni.edu", true}, Case{"  ANN@Uni.EDU ", true}, Case{"ann@uni.edu@x", true},
                          Case{"ann@other.edu", false}, Case{"ann@sub.uni.edu", false}, Case{"", false},
                          Case{"uni.edu", false}, Case{"a@b@uni.edu", false}}) {
        EXPECT_EQ(Mapping::isUniversityEmail(c.email, "uni.edu"), c.matches) << c.email;
        EXPECT_FALSE(Mapping::isUniversityEmail(c.email, "")) << c.email;
    }
    // The build sets no domain: a resident gets every programme in order.
    EXPECT_EQ(Mapping::universityEmailDomain(), "");
    const auto resident = Mapping::getFilteredResidencyProgramsByProfileTypeAndEmail(std::string("dentalResident"),
                                                                                    std::nullopt, "ann@uni.edu");
    EXPECT_EQ(resident, allResidencyPrograms());
    const auto hpu = Mapping::getResidencyProgramsForDentalResidentWithHPUEmail();
    ASSERT_EQ(hpu.size(), 587u);
    EXPECT_EQ(hpu.front(), P(P::aegdHighPointUniversity));
    EXPECT_EQ(std::count(hpu.begin(), hpu.end(), P(P::aegdHighPointUniversity)), 1);
    EXPECT_EQ(Mapping::getFilteredResidencyProgramsByProfileTypeAndEmail(std::string("dentist"),
                                                                         JobPosition(JobPosition::orthodontist),
                                                                         "ann@uni.edu")
                  .size(),
              2u);
}

DentalTaxonomy taxonomy(std::optional<JobPosition::Value> specialty, bool primary) {
    DentalTaxonomy t;
    if (specialty) t.specialty = JobPosition(*specialty);
    t.primary = primary;
    return t;
}

TEST(SpecialtyPickerRules, NpiSpecialtiesAndThePrimaryOne) {
    using J = JobPosition;
    struct Case {
        const char* name;
        std::vector<DentalTaxonomy> taxonomies;
        std::vector<JobPosition> specialties;
        std::optional<JobPosition> primary;
    };
    const std::vector<Case> cases = {
        {"empty", {}, {}, std::nullopt},
        {"primary last",
         {taxonomy(J::generalDentist, false), taxonomy(J::orthodontist, true)},
         {J::orthodontist, J::generalDentist},
         J(J::orthodontist)},
        {"none flagged", {taxonomy(J::periodontist, false), taxonomy(J::endodontist, false)},
         {J::periodontist, J::endodontist}, J(J::periodontist)},
        {"first without specialty", {taxonomy(std::nullopt, false), taxonomy(J::endodontist, false)},
         {J::endodontist}, std::nullopt},
        {"twice the same", {taxonomy(J::endodontist, true), taxonomy(J::endodontist, false)}, {J::endodontist},
         J(J::endodontist)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SpecialtyPicker::npiSpecialties(c.taxonomies), c.specialties);
        EXPECT_EQ(SpecialtyPicker::npiPrimarySpecialty(c.taxonomies), c.primary);
    }
    EXPECT_EQ(SpecialtyPicker::optionKey(J(J::orthodontist)), "specialtyPicker.option.orthodontist");
}

TEST(DeleteAccountConfirm, OnlyDeleteInAnyCaseMatches) {
    for (const char* yes : {"delete", "Delete", "DELETE", "  DELETE  ", "\tdelete\n"}) EXPECT_TRUE(deleteAccountConfirmMatches(yes)) << yes;
    for (const char* no : {"", "DELET", "DELETE!", "DE LETE", "delete me", "   "}) EXPECT_FALSE(deleteAccountConfirmMatches(no)) << no;
}

TEST(DentalInterestsToggle, RemovesTheFirstOccurrenceOrAppends) {
    using I = DentalInterest;
    std::vector<DentalInterest> chosen{I::research, I::endodontics};
    EXPECT_EQ(toggleDentalInterest(chosen, I::research), (std::vector<DentalInterest>{I::endodontics}));
    EXPECT_EQ(toggleDentalInterest(toggleDentalInterest(chosen, I::research), I::research),
              (std::vector<DentalInterest>{I::endodontics, I::research}));
    EXPECT_EQ(toggleDentalInterest({I::education, I::education}, I::education), (std::vector<DentalInterest>{I::education}));
    std::vector<DentalInterest> all;
    for (DentalInterest i : DentalInterest::values()) all = toggleDentalInterest(all, i);
    EXPECT_EQ(all.size(), 18u);
    EXPECT_EQ(chosen.size(), 2u);  // never changed in place
}

TEST(PickerFilters, ProgrammesSchoolsAndYears) {
    const auto all = allResidencyPrograms();
    EXPECT_EQ(filterResidencyPrograms(all, "").size(), 587u);
    const auto ortho = filterResidencyPrograms(all, "ORTHO");
    ASSERT_FALSE(ortho.empty());
    for (ResidencyProgram p : ortho)
        EXPECT_NE(Glib::ustring(std::string(p.label())).lowercase().raw().find("ortho"), std::string::npos);
    EXPECT_TRUE(filterResidencyPrograms(all, "zzzz-no-such").empty());

    DentalSchoolModel s;
    s.name = "Lakes School of Dentistry";
    s.shortName = "L";
    s.city = "Ann Arbor";
    s.state = "MI";
    EXPECT_TRUE(dentalSchoolMatches(s, "arbor"));
    EXPECT_TRUE(dentalSchoolMatches(s, "mi"));
    EXPECT_FALSE(dentalSchoolMatches(s, "arbor "));  // not trimmed
    EXPECT_EQ(dentalSchoolInitials(s), "L");
    s.shortName.reset();
    EXPECT_EQ(dentalSchoolInitials(s), "LA");

    const auto years = graduationYearRange(2026);
    ASSERT_EQ(years.size(), 61u);
    EXPECT_EQ(years.front(), 2036);
    EXPECT_EQ(years.back(), 1976);
}

}  // namespace
