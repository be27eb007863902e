#pragma once
// The relation between the signed-in member and another member.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

class ConnectionStatus {
public:
    enum class Value : std::uint8_t {
        none,
        outgoingPending,
        incomingPending,
        mutualPending,
        connected,
        blocked,
    };
    using enum Value;
    static constexpr std::size_t count = 6;

    constexpr ConnectionStatus(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    constexpr int index() const noexcept { return static_cast<int>(value_); }

    // The wire form.
    std::string_view name() const noexcept;
    // "ConnectionStatus.none"
    std::string toString() const;
    // The value with exactly that name, else nothing.
    static std::optional<ConnectionStatus> fromName(std::optional<std::string_view> text);

    static const std::array<ConnectionStatus, count>& values();

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, ConnectionStatus value);

}  // namespace quorvane
