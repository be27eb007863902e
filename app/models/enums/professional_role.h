#pragma once
// The roles a member declares about themself, several per member; on the
// wire a JSON list of tokens ("professionalRoles").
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

class ProfessionalRole {
public:
    enum class Value : std::uint8_t {
        dentalStudent,
        resident,
        generalDentist,
        specialist,
        hygienist,
        dentalAssistant,
        frontDesk,
        officeManager,
        faculty,
        practiceOwner,
    };
    using enum Value;
    static constexpr std::size_t count = 10;

    constexpr ProfessionalRole(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    constexpr int index() const noexcept { return static_cast<int>(value_); }

    std::string_view name() const noexcept;
    // The wire form.
    std::string_view token() const noexcept;
    std::string_view label() const noexcept;
    // "ProfessionalRole.faculty"
    std::string toString() const;

    static const std::array<ProfessionalRole, count>& values();
    // The role whose token equals the value exactly; nothing for a
    // non-string or an unknown token.
    static std::optional<ProfessionalRole> fromToken(const nlohmann::ordered_json& value);
    // The known tokens of a JSON list, first-seen order, no repeats; a
    // non-list gives none.
    static std::vector<std::string> tokensFrom(const nlohmann::ordered_json& value);

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, ProfessionalRole value);

}  // namespace quorvane
