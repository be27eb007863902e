#pragma once
// How an invitation treats the invitee's NPI number.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

class NpiPolicy {
public:
    enum class Value : std::uint8_t {
        required,
        encouraged,
        optional,
        notAsked,
    };
    using enum Value;
    static constexpr std::size_t count = 4;

    constexpr NpiPolicy(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    constexpr int index() const noexcept { return static_cast<int>(value_); }

    // The wire form.
    std::string_view name() const noexcept;
    // "NpiPolicy.required"
    std::string toString() const;
    // The value with exactly that name, else nothing.
    static std::optional<NpiPolicy> fromName(std::optional<std::string_view> text);

    static const std::array<NpiPolicy, count>& values();

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, NpiPolicy value);

}  // namespace quorvane
