#pragma once
// Which locations of a multi-location organization a membership covers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

class MembershipScope {
public:
    enum class Value : std::uint8_t { singleLocation, allLocations, selectedLocations };
    using enum Value;

    constexpr MembershipScope(Value value = singleLocation) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }

    // "single_location", "all_locations", "selected_locations".
    std::string_view value() const noexcept;
    std::string_view wireValue() const noexcept { return value(); }
    // "This location only", "All locations", "Selected locations".
    std::string_view label() const noexcept;
    // "MembershipScope.allLocations"
    std::string toString() const;
    // singleLocation for none or an unknown text.
    static MembershipScope fromString(const std::optional<std::string>& text);

private:
    Value value_;
};

}  // namespace quorvane
