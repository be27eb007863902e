#pragma once
// The enumerations a space record carries: its type, the viewer's role in
// it and the kind of a subspace; and the faculty and student counts the
// space header shows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

class SpaceType {
public:
    enum class Value : std::uint8_t { public_, dentalSchool, privatePractice };
    using enum Value;
    static constexpr std::size_t count = 3;

    constexpr SpaceType(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }

    // The wire text: the value's name ("public", "dentalSchool").
    std::string_view name() const noexcept;
    // "Public", "Dental School", "Private Practice".
    std::string_view label() const noexcept;
    // None, empty and any text that names no value read as `public`.
    static SpaceType fromString(std::optional<std::string_view> text);

private:
    Value value_;
};

class SpaceRole {
public:
    enum class Value : std::uint8_t { owner, admin, member, viewer };
    using enum Value;
    static constexpr std::size_t count = 4;

    constexpr SpaceRole(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }

    // "owner", "admin", "member", "viewer".
    std::string_view wire() const noexcept;
    // The value whose wire text equals `text` exactly (case matters); any
    // other text throws UnknownEnumValue.
    static SpaceRole fromString(std::string_view text);
    // The same, answering none instead of throwing.
    static std::optional<SpaceRole> tryFromString(std::string_view text);

private:
    Value value_;
};

class SubspaceKind {
public:
    enum class Value : std::uint8_t { practiceLocation, course };
    using enum Value;
    static constexpr std::size_t count = 2;

    constexpr SubspaceKind(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }

    // "practice_location", "course".
    std::string_view wire() const noexcept;
    // "Practice Location", "Course".
    std::string_view label() const noexcept;
    // None stays none; a text that names no kind gives none.
    static std::optional<SubspaceKind> fromString(std::optional<std::string_view> text);

private:
    Value value_;
};

// Faculty are active owners and admins, students active members.
struct SpaceRoleBreakdown {
    int facultyCount = 0;
    int studentCount = 0;

    // "3 faculty", then "1 student" or "N students" when there are any.
    std::vector<std::string> labels() const;
    // The labels joined with " · ".
    std::string summary() const;

    bool operator==(const SpaceRoleBreakdown&) const = default;
};

}  // namespace quorvane
