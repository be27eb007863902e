#pragma once
// A member's relation to a practice, with its wire value and label.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane {

// A member's relation to a practice.
class PracticeRelationType {
public:
    enum class Value : std::uint8_t { owner, partner, associate, employee, pastEmployee, interestedIn };
    using enum Value;

    constexpr PracticeRelationType(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    // The wire value ("past_employee").
    std::string_view relationshipType() const noexcept;
    std::string_view displayName() const noexcept;
    // "PracticeRelationType.pastEmployee".
    std::string toString() const;
    static const std::array<PracticeRelationType, 6>& values();

private:
    Value value_;
};

}  // namespace quorvane
