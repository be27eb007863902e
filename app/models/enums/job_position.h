#pragma once
// A member's professional position. Positions arrive as free text in many
// spellings ("position", "jobPos"); a display specialty travels as the
// value's name ("displaySpecialty").
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quorvane {

class JobPosition {
public:
    enum class Value : std::uint8_t {
        endodontist,
        generalDentist,
        dentist,
        oralSurgeon,
        orthodontist,
        pediatricDentist,
        periodontist,
        prosthodontist,
        dentalAnesthesiologist,
        oralMedicineSpecialist,
        oralPathologist,
        oralRadiologist,
        dentalPublicHealthSpecialist,
        orofacialPainSpecialist,
        dentalStudent,
        dentalResident,
        dentalStaff,
        aiDentalAssistant,
        other,
    };
    using enum Value;
    static constexpr std::size_t count = 19;

    constexpr JobPosition(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    constexpr int index() const noexcept { return static_cast<int>(value_); }

    // The wire form.
    std::string_view name() const noexcept;
    std::string_view label() const noexcept;
    // "JobPosition.other"
    std::string toString() const;

    bool isSpecialist() const noexcept;
    // A specialist, a general dentist or a dentist.
    bool isLicensedDentist() const noexcept;
    bool isDisplaySpecialty() const noexcept;

    static const std::array<JobPosition, count>& values();
    // The 12 specialist positions, in index order.
    static const std::vector<JobPosition>& specialists();
    // dentist, generalDentist, then the specialists (14).
    static const std::vector<JobPosition>& displaySpecialties();

    // Any spelling of a position: name, label, "oral surgeon", or the name
    // with blanks, underscores and hyphens removed in any case; `other` for
    // null, blank and unknown text.
    static JobPosition fromJson(std::optional<std::string_view> text);
    // fromJson, with nothing where it would give `other`.
    static std::optional<JobPosition> tryParse(std::optional<std::string_view> text);
    // A display specialty read from any JSON value; nothing for a non-string,
    // blank text or a position that is never shown as a specialty.
    static std::optional<JobPosition> displaySpecialtyFromJson(const nlohmann::ordered_json& value);

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, JobPosition value);

}  // namespace quorvane
