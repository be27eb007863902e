#pragma once
// The update status that controller states carry.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

class StateStatus {
public:
    enum class Value : std::uint8_t {
        idle,
        loading,
        success,
        error,
    };
    using enum Value;
    static constexpr std::size_t count = 4;

    constexpr StateStatus(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    constexpr int index() const noexcept { return static_cast<int>(value_); }

    // The wire form.
    std::string_view name() const noexcept;
    // "StateStatus.idle"
    std::string toString() const;
    // The value with exactly that name, else nothing.
    static std::optional<StateStatus> fromName(std::optional<std::string_view> text);

    static const std::array<StateStatus, count>& values();

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, StateStatus value);

}  // namespace quorvane
