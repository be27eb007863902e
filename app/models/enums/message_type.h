#pragma once
// The kind of a chat message (key "messageType").
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

class MessageType {
public:
    enum class Value : std::uint8_t {
        text,
        image,
        postable,
        notification,
        deleted,
        ai,
        unknown,
    };
    using enum Value;
    static constexpr std::size_t count = 7;

    constexpr MessageType(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    constexpr int index() const noexcept { return static_cast<int>(value_); }

    // The wire form.
    std::string_view name() const noexcept;
    // "MessageType.text"
    std::string toString() const;
    // The value with exactly that name, else `unknown` (also for null).
    static MessageType fromJson(std::optional<std::string_view> text);

    static const std::array<MessageType, count>& values();

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, MessageType value);

}  // namespace quorvane
