#pragma once
// The account role of a member; on the wire the value's name.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

class UserRole {
public:
    enum class Value : std::uint8_t { admin, dentist, student, user, disabled };
    using enum Value;
    static constexpr std::size_t count = 5;

    constexpr UserRole(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    constexpr int index() const noexcept { return static_cast<int>(value_); }

    std::string_view name() const noexcept;
    // "UserRole.admin"
    std::string toString() const;
    // The role whose name equals `text` exactly; anything else is `disabled`.
    static UserRole fromName(std::optional<std::string_view> text);

private:
    Value value_;
};

}  // namespace quorvane
