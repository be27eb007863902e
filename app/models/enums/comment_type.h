#pragma once
// The kind of a comment (key "commentType"); an unknown text reads as
// `unknown`, so a newer backend's kinds do not break the list.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

class CommentType {
public:
    enum class Value : std::uint8_t {
        image,
        general,
        unknown,
    };
    using enum Value;
    static constexpr std::size_t count = 3;

    constexpr CommentType(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    constexpr int index() const noexcept { return static_cast<int>(value_); }

    // The wire form.
    std::string_view name() const noexcept;
    // "CommentType.general"
    std::string toString() const;
    // The value with exactly that name (case kept); anything else, none
    // included, is unknown.
    static CommentType fromJson(std::optional<std::string_view> text);

    static const std::array<CommentType, count>& values();

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, CommentType value);

}  // namespace quorvane
