#pragma once
// The marks a member may put on exported case cards: the built-in Quorvane
// mark, the member's own text and image marks, and the logos of their
// spaces and practices, as the marks service lists them for that member.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quorvane {

// Choice ids with a fixed meaning: the built-in mark, and no mark at all.
inline constexpr const char* kQuorvaneMarkId = "quorvane";
inline constexpr const char* kNoMarkId = "__none__";

enum class WatermarkKind { image, text };
enum class WatermarkOwnerType { system, user, organization, space };
enum class WatermarkSource { quorvane, own, space, org };

struct WatermarkAsset {
    std::string id;
    std::string name = "Watermark";
    std::string url;
    WatermarkOwnerType ownerType = WatermarkOwnerType::system;
    std::optional<std::string> ownerId;
    double opacity = 0.85;
    double scale = 0.22;
    bool isSystem = true;
    WatermarkSource source = WatermarkSource::quorvane;
    WatermarkKind kind = WatermarkKind::image;
    std::optional<std::string> text;
    std::optional<std::string> spaceId;
    std::optional<std::string> spaceName;
    bool usable = true;
    std::optional<std::string> reason;
    bool canApprove = false;
    std::optional<bool> approvedForMembers;

    bool isBuiltIn() const { return id == kQuorvaneMarkId; }
    // Only a mark with an image address can be drawn onto a card.
    bool isComposable() const { return !url.empty(); }
    // Why the mark cannot be used, as the member reads it; none when there
    // is nothing to show.
    std::optional<std::string> displayReason() const;

    // One mark of the service's answer; none for anything but an object
    // with an id, and for a number or boolean field of another JSON type.
    static std::optional<WatermarkAsset> tryParse(const nlohmann::ordered_json& json);

    // Marks are the same mark when their ids are.
    bool operator==(const WatermarkAsset& other) const { return id == other.id; }
    // Every field alike: a changed approval is a changed catalog.
    bool identical(const WatermarkAsset& other) const;
};

// The member-facing sentence of a reason or a refusal the service sends,
// which may be a code ("not_approved") or already a sentence; none for a
// blank one and for a code it does not know.
std::optional<std::string> watermarkMemberText(const std::optional<std::string>& said);

struct WatermarkCatalog {
    std::vector<WatermarkAsset> marks;
    // Absent: the built-in mark.
    std::optional<std::string> defaultWatermarkId;
    // The service answered with the member's marks.
    bool available = false;

    std::vector<WatermarkAsset> ownMarks() const;
    // The logos of the member's spaces and practices.
    std::vector<WatermarkAsset> teamMarks() const;
    // The marks the member may approve for a space's members.
    std::vector<WatermarkAsset> approvableSpaceMarks() const;

    // A 200 answer's body: the list under "data", "watermarks" or "items",
    // or the body itself; marks that do not read are dropped.
    static WatermarkCatalog fromJson(const nlohmann::ordered_json& body);

    bool operator==(const WatermarkCatalog& other) const;
};

}  // namespace quorvane
