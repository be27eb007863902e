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

#include "app/models/photo/image_tier.h"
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

    // The wire form: URLs, enhancement fields and the local name are never
    // written; the procedure values only when set.
    nlohmann::ordered_json toJson() const;

    // Each given value replaces its field; `clearCaption` removes the
    // caption whatever `caption` says.
    struct Changes {
        std::optional<std::string> id;
        std::optional<std::vector<std::uint8_t>> body;
        std::optional<std::string> signedUrl;
        std::optional<bool> isPrimary;
        std::optional<std::string> caption;
        bool clearCaption = false;
        std::optional<std::string> enhancedUrl;
        std::shared_ptr<const nlohmann::ordered_json> enhanceStats;
        std::optional<std::string> enhanceStatus;
    };
    PhotoModel copyWith(Changes changes) const;

    // The plain fetchable URL: the API path by id without a signed URL, the
    // API base in front of a path.
    std::string url() const;
    // The photo and where it is fetched from: two photos of one key show the
    // same picture.
    std::string shownKey() const;
    // The URL of a size tier, falling back to smaller-first candidates and
    // then to url().
    std::string tieredUrl(ImageTier tier) const;
    std::optional<std::string> resolvedEnhancedUrl() const;
    bool hasEnhanced() const;
    // Pending on the server for less than ten minutes, without a result yet.
    bool isEnhancing(const platform::Clock& clock = platform::Clock::system()) const;
    // "phi_redactions" of the enhancement report, cut to a whole number.
    std::int64_t phiRedactionCount() const;
    // The report's short lower-case reasons, "_" shown as spaces.
    std::vector<std::string> phiRedactionReasons() const;

    // Non-empty image bytes are at hand.
    bool hasImageBytes() const;
    // Image bytes or a non-empty inline base64 body are at hand.
    bool hasImageData() const;

    friend bool operator==(const PhotoModel& a, const PhotoModel& b) { return a.id == b.id; }
    std::size_t hashCode() const;
};

// A tooth of the universal numbering (1 to 32) in plain decimal; none for
// anything else.
std::optional<std::string> universalToothNumberOrNull(const std::optional<std::string>& text);

}  // namespace quorvane

template <>
struct std::hash<quorvane::PhotoModel> {
    std::size_t operator()(const quorvane::PhotoModel& p) const { return p.hashCode(); }
};
