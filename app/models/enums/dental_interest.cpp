#include "app/models/enums/dental_interest.h"

#include <ostream>

#include "app/models/enums/enum_text.h"

namespace quorvane {

namespace {

constexpr std::array<std::string_view, DentalInterest::count> kDentalInterestNames = {
    "endodontics",       "orthodontics",       "oralSurgery",          "periodontics",   "prosthodontics",
    "pediatricDentistry", "dentalAnesthesiology", "oralPathology",      "oralRadiology",  "publicHealthDentistry",
    "generalDentistry",  "cosmeticDentistry",  "implantDentistry",     "restorative",    "preventive",
    "research",          "education",          "administration",
};

constexpr std::array<std::string_view, DentalInterest::count> kDentalInterestLabels = {
    "Endodontics",        "Orthodontics",          "Oral Surgery",        "Periodontics",
    "Prosthodontics",     "Pediatric Dentistry",   "Dental Anesthesiology", "Oral Pathology",
    "Oral Radiology",     "Public Health Dentistry", "General Dentistry", "Cosmetic Dentistry",
    "Implant Dentistry",  "Restorative Dentistry", "Preventive Dentistry", "Dental Research",
    "Dental Education",   "Private Practice",
};
static_assert(static_cast<std::size_t>(DentalInterest::administration) + 1 == DentalInterest::count);

}  // namespace

std::string_view DentalInterest::name() const noexcept { return kDentalInterestNames[index()]; }
std::string_view DentalInterest::label() const noexcept { return kDentalInterestLabels[index()]; }
std::string DentalInterest::toString() const { return enum_detail::qualifiedName("DentalInterest", name()); }

const std::array<DentalInterest, DentalInterest::count>& DentalInterest::values() {
    return enum_detail::kAllValues<DentalInterest>;
}

DentalInterest DentalInterest::fromJson(std::optional<std::string_view> text) {
    if (!text) return generalDentistry;
    const auto i = enum_detail::indexOfNameOrLowerCased(kDentalInterestNames, *text);
    return i ? values()[*i] : DentalInterest(generalDentistry);
}

const std::vector<DentalInterest>& specialtyInterests() {
    static const std::vector<DentalInterest> list = {
        DentalInterest::endodontics,        DentalInterest::orthodontics,         DentalInterest::oralSurgery,
        DentalInterest::periodontics,       DentalInterest::prosthodontics,       DentalInterest::pediatricDentistry,
        DentalInterest::dentalAnesthesiology, DentalInterest::oralPathology,      DentalInterest::oralRadiology,
    };
    return list;
}

const std::vector<DentalInterest>& generalInterests() {
    static const std::vector<DentalInterest> list = {
        DentalInterest::generalDentistry, DentalInterest::cosmeticDentistry, DentalInterest::implantDentistry,
        DentalInterest::restorative,      DentalInterest::preventive,
    };
    return list;
}

const std::vector<DentalInterest>& careerInterests() {
    static const std::vector<DentalInterest> list = {
        DentalInterest::research,
        DentalInterest::education,
        DentalInterest::administration,
        DentalInterest::publicHealthDentistry,
    };
    return list;
}

const std::vector<InterestCategory>& categorizedInterests() {
    static const std::vector<InterestCategory> map = {
        {"Dental Specialties", specialtyInterests()},
        {"General Practice", generalInterests()},
        {"Career Paths", careerInterests()},
    };
    return map;
}

std::ostream& operator<<(std::ostream& os, DentalInterest value) { return os << value.toString(); }

}  // namespace quorvane
