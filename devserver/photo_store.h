#pragma once
// The photos area's part of the store: every uploaded photo with its bytes
// and size tiers. Bytes are shared, so the copy a write makes stays cheap.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::devserver {

using PhotoObjects = std::map<std::string, std::shared_ptr<const std::string>>;

// An uploaded photo's size tiers and enhanced copy, made once after
// finalize: on a worker, so that decoding megabytes of JPEG does not hold
// the store's lock, or by the first reader that wants them before a worker
// has started on them (workers give way to requests and may be far behind).
class DerivedObjects {
public:
    DerivedObjects(std::shared_ptr<const std::string> original, std::int64_t enhanceReadyAt)
        : enhanceReadyAt(enhanceReadyAt), original_(std::move(original)) {}
    // Makes them when nobody has started; waits for whoever has.
    const PhotoObjects& objects() const;

    // When the enhanced copy shows, if one was made.
    const std::int64_t enhanceReadyAt;

private:
    mutable std::once_flag made_;
    mutable std::shared_ptr<const std::string> original_;
    mutable PhotoObjects objects_;
};

struct StoredPhoto {
    std::string id;
    std::string ownerId;  // the uploader, who may delete, reorder and pick the cover
    std::string parentId;
    std::int64_t createdAt = 0;
    std::string contentType;
    bool finalized = false;
    // When the enhanced version shows (the enhance area); none: never enhanced.
    mutable std::optional<std::int64_t> enhanceReadyAt;
    bool isPrimary = false;
    std::int64_t displayOrder = 0;
    nlohmann::ordered_json extra = nlohmann::ordered_json::object();  // caption, codes, tooth
    // "original", "medium", "thumb", "enhanced". Mutable, as `derived` is:
    // a reader puts the derived objects in place once they are made (every
    // request holds the store's lock, readers too).
    mutable PhotoObjects objects;
    mutable std::shared_ptr<const DerivedObjects> derived;

    // Waits for derived objects still being made and adds them to `objects`.
    void settleDerived() const;
};

struct PhotoStore {
    std::map<std::string, StoredPhoto> photos;
    std::uint64_t nextId = 1;

    std::vector<const StoredPhoto*> ofParent(const std::string& parentId) const;
};

// A finalized seed photo drawn with cairo (a tooth shape on a gum-pink
// field, `hue` from 0 to 1) with its size tiers, owned by `ownerId`.
StoredPhoto drawnSeedPhoto(std::string id, std::string ownerId, std::string parentId, std::int64_t displayOrder,
                           double hue, int width, int height, std::int64_t createdAt);

}  // namespace quorvane::devserver
