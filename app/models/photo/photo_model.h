#pragma once
// The one record of every image: before upload it carries the bytes, after
// upload the server's id and the addresses of the stored image and its size
// tiers. Two photos are the same photo when their ids are equal.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/time/clock.h"
#include "platform/time/date_time.h"

namespace quorvane {

struct PhotoModel {
    std::string id;
    platform::DateTime createdAt;
    // Encoded image bytes; only on the device before upload.
    std::optional<std::vector<std::uint8_t>> body;
    // The image as base64 text, as read from JSON ("body").
    std::optional<std::string> bodyBase64;
    std::optional<std::string> signedUrl;
    std::optional<std::string> thumbUrl;
    std::optional<std::string> mediumUrl;
    std::optional<std::string> originalUrl;
    std::optional<std::string> parentId;
    std::optional<std::string> name;
    std::optional<std::string> mimeType;
    bool isPrimary = false;
    std::int64_t displayOrder = 0;
    std::optional<std::string> cdtCode;
    std::optional<std::string> procedureStage;
    std::optional<std::string> caption;
    std::optional<std::string> toothNumber;
    std::optional<std::string> enhancedUrl;
    // The server's enhancement report (a JSON object).
    std::shared_ptr<const nlohmann::ordered_json> enhanceStats;
    std::optional<std::string> enhanceStatus;
    std::optional<std::string> displayVariant;
    // The file's name on the member's disk; never sent, never read from JSON.
    std::optional<std::string> localOriginalName;

    // Throws json_fields::JsonTypeError for a missing id or a value of the
    // wrong type; a missing or unreadable "createdAt" reads as 15 days before
    // `clock`'s now.
    static PhotoModel fromJson(const nlohmann::ordered_json& json,
                               const platform::Clock& clock = platform::Clock::system());

    // Non-empty image bytes are at hand.
    bool hasImageBytes() const;
    // Image bytes or a non-empty inline base64 body are at hand.
    bool hasImageData() const;

    friend bool operator==(const PhotoModel& a, const PhotoModel& b) { return a.id == b.id; }
    std::size_t hashCode() const;
};

}  // namespace quorvane

template <>
struct std::hash<quorvane::PhotoModel> {
    std::size_t operator()(const quorvane::PhotoModel& p) const { return p.hashCode(); }
};
