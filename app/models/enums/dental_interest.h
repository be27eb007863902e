#pragma once
// A member's areas of interest, grouped under headings for the pickers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane {

class DentalInterest {
public:
    enum class Value : std::uint8_t {
        endodontics,
        orthodontics,
        oralSurgery,
        periodontics,
        prosthodontics,
        pediatricDentistry,
        dentalAnesthesiology,
        oralPathology,
        oralRadiology,
        publicHealthDentistry,
        generalDentistry,
        cosmeticDentistry,
        implantDentistry,
        restorative,
        preventive,
        research,
        education,
        administration,
    };
    using enum Value;
    static constexpr std::size_t count = 18;

    constexpr DentalInterest(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    constexpr int index() const noexcept { return static_cast<int>(value_); }

    // The wire form.
    std::string_view name() const noexcept;
    std::string_view label() const noexcept;
    // "DentalInterest.research"
    std::string toString() const;

    static const std::array<DentalInterest, count>& values();
    // The exact name, else the name equal to the lower-cased text, else
    // `generalDentistry`.
    static DentalInterest fromJson(std::optional<std::string_view> text);

private:
    Value value_;
};

using InterestCategory = std::pair<std::string_view, std::vector<DentalInterest>>;

// "Dental Specialties", "General Practice", "Career Paths", in this order.
const std::vector<InterestCategory>& categorizedInterests();
const std::vector<DentalInterest>& specialtyInterests();
const std::vector<DentalInterest>& generalInterests();
const std::vector<DentalInterest>& careerInterests();

std::ostream& operator<<(std::ostream& os, DentalInterest value);

}  // namespace quorvane
