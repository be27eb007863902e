#pragma once
// One document of the member's Files as the backend returns it, with its
// kind and where it came from.
#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/time/date_time.h"

namespace quorvane {

class ArtifactKind {
public:
    enum class Value : std::uint8_t { note, letter, exportCard, upload };
    using enum Value;

    constexpr ArtifactKind(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }

    std::string_view wire() const noexcept;
    // "Note", "Letter", "Export card", "Upload".
    std::string_view label() const noexcept;
    // The first kind whose wire text is `text`; none or unknown gives note.
    static ArtifactKind fromWire(std::optional<std::string_view> text);
    static const std::array<ArtifactKind, 4>& values();

private:
    Value value_;
};

class ArtifactSource {
public:
    enum class Value : std::uint8_t { veska, upload, export_ };
    using enum Value;

    constexpr ArtifactSource(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }

    // "veska", "upload", "export".
    std::string_view wire() const noexcept;
    // The first source whose wire text is `text`; none or unknown gives veska.
    static ArtifactSource fromWire(std::optional<std::string_view> text);

private:
    Value value_;
};

struct DocumentModel {
    std::string id;
    ArtifactKind kind = ArtifactKind::note;
    std::string title;
    std::optional<platform::DateTime> createdAt;
    std::optional<std::string> body;

    // Reads the snake_case keys with their wire types: a value of another
    // type (null aside) fails with json_fields::JsonTypeError. A title
    // blank after trimming reads "Untitled".
    static DocumentModel fromJson(const nlohmann::ordered_json& json);
    bool operator==(const DocumentModel&) const = default;
};

}  // namespace quorvane
