#pragma once
// The kind of a search result; every searchable record reports its own
// (a member `user`, a space `space`, a text post `post`, a practice
// `practice`).
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

class SearchResultType {
public:
    enum class Value : std::uint8_t { user, entry, post, space, room, event, performer, practice };
    using enum Value;
    static constexpr std::size_t count = 8;

    constexpr SearchResultType(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    constexpr int index() const noexcept { return static_cast<int>(value_); }

    // The wire form.
    std::string_view name() const noexcept;
    // "SearchResultType.user"
    std::string toString() const;

    static const std::array<SearchResultType, count>& values();
    // The value with exactly that name, else nothing.
    static std::optional<SearchResultType> fromName(std::optional<std::string_view> text);

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, SearchResultType value);

}  // namespace quorvane
