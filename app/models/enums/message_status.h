#pragma once
// The delivery state of a chat message (key "status"; a message without
// the key has been sent, which the message decoder decides).
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

class MessageStatus {
public:
    enum class Value : std::uint8_t {
        sending,
        sent,
        failed,
    };
    using enum Value;
    static constexpr std::size_t count = 3;

    constexpr MessageStatus(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    constexpr int index() const noexcept { return static_cast<int>(value_); }

    // The wire form.
    std::string_view name() const noexcept;
    // "MessageStatus.sending"
    std::string toString() const;
    // The value with exactly that name; any other text, and null, throw
    // UnknownEnumValue.
    static MessageStatus fromJson(std::optional<std::string_view> text);

    static const std::array<MessageStatus, count>& values();

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, MessageStatus value);

}  // namespace quorvane
