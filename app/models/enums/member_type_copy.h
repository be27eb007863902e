#pragma once
// The member types an invitation can carry, with the texts shown for
// them; the wire form is the type's code.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "app/models/enums/npi_policy.h"

namespace quorvane {

class MemberTypeCopy {
public:
    enum class Value : std::uint8_t {
        dentalStudent,
        dentalResident,
        dentist,
        faculty,
        dentalStaff,
        specialist,
        dentalHygienist,
    };
    using enum Value;
    static constexpr std::size_t count = 7;

    constexpr MemberTypeCopy(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    constexpr int index() const noexcept { return static_cast<int>(value_); }

    std::string_view name() const noexcept;
    // The invitation's member-type code.
    std::string_view code() const noexcept;
    std::string_view label() const noexcept;
    // The phrase after "You're joining as ".
    std::string_view joiningAs() const noexcept;
    // The phrase added to the default invitation note, if any.
    std::optional<std::string_view> noteSuffix() const noexcept;
    NpiPolicy npiPolicy() const noexcept;
    // The type itself means a licensed clinician.
    bool licensedClinician() const noexcept;
    // The type asks for a faculty title and may be invited as a space
    // administrator.
    bool facultyType() const noexcept;
    // "MemberTypeCopy.faculty"
    std::string toString() const;

    static const std::array<MemberTypeCopy, count>& values();
    // The type whose code equals the trimmed, lower-cased text; nothing for
    // null, blank or unknown text.
    static std::optional<MemberTypeCopy> fromCode(std::optional<std::string_view> text);

private:
    Value value_;
};

// "Hi <name>, you've been invited to join <space> on Quorvane[ <suffix>].
// Click the link to set up your account and join."
std::string defaultInviteNote(std::optional<std::string_view> firstName, std::optional<MemberTypeCopy> memberType,
                              std::string_view spaceName);

std::ostream& operator<<(std::ostream& os, MemberTypeCopy value);

}  // namespace quorvane
