#pragma once
// The kind of a chat room (key "roomType"); text that names no value
// leaves the room's type unset.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

class ChatType {
public:
    enum class Value : std::uint8_t {
        oneToOne,
        group,
    };
    using enum Value;
    static constexpr std::size_t count = 2;

    constexpr ChatType(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    constexpr int index() const noexcept { return static_cast<int>(value_); }

    // The wire form.
    std::string_view name() const noexcept;
    // "ChatType.oneToOne"
    std::string toString() const;
    // The value with exactly that name, else nothing.
    static std::optional<ChatType> fromName(std::optional<std::string_view> text);

    static const std::array<ChatType, count>& values();

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, ChatType value);

}  // namespace quorvane
