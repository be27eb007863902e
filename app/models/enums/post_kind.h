#pragma once
// The kind of a post, told apart by the backend's post type.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

class PostKind {
public:
    enum class Value : std::uint8_t {
        cases,
        articles,
        text,
        promoted,
        poll,
    };
    using enum Value;
    static constexpr std::size_t count = 5;

    constexpr PostKind(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    constexpr int index() const noexcept { return static_cast<int>(value_); }

    std::string_view name() const noexcept;
    // "PostKind.cases"
    std::string toString() const;
    // The backend's post type text ("case" for `cases`).
    std::string_view postableType() const noexcept;

    // The kind whose post type equals the text exactly; any other text, and
    // null, throw UnknownEnumValue.
    static PostKind fromJson(std::optional<std::string_view> type);

    static const std::array<PostKind, count>& values();

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, PostKind value);

}  // namespace quorvane
