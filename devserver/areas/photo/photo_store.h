#pragma once
// The photos area's part of the store: every photo, uploaded or seeded,
// with its bytes and size tiers. Bytes are shared, so the copy of an entry
// a write keeps stays cheap.
#include "devserver/server/store.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvane::devserver {

using PhotoObjects = std::map<std::string, std::shared_ptr<const std::string>>;

// Objects of a photo made once, whoever asks first. An uploaded photo's size
// tiers and enhanced copy are made after finalize on a worker, so that
// decoding megabytes of JPEG does not hold the store's lock, or by the first
// reader that wants them before a worker has started on them (workers give
// way to requests and may be far behind). A seed photo's objects, the
// original too, are drawn by the first reader of its bytes: most servers
// (a test's) never show a seed picture, and drawing every one at start was
// most of what a start cost.
class DerivedObjects {
public:
    // The size tiers and enhanced copy of `original`; their names are known
    // once they are made (bytes that do not decode have none).
    DerivedObjects(std::shared_ptr<const std::string> original, std::int64_t enhanceReadyAt);
    // What `make` gives, which is named `names` before it is made.
    DerivedObjects(std::function<PhotoObjects()> make, std::set<std::string> names);
    // Makes them when nobody has started; waits for whoever has.
    const PhotoObjects& objects() const;
    // Whether they have been made yet; asking makes nothing.
    bool made() const { return made_.load(std::memory_order_acquire); }
    // The objects' names, when they are known before the objects are made.
    const std::optional<std::set<std::string>>& names() const { return names_; }

    // When the enhanced copy shows, if one was made.
    const std::int64_t enhanceReadyAt;

private:
    mutable std::once_flag once_;
    mutable std::atomic<bool> made_{false};
    mutable std::function<PhotoObjects()> make_;
    mutable PhotoObjects objects_;
    std::optional<std::set<std::string>> names_;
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

    // Waits for an upload's derived objects still being made and adds them
    // to `objects`. A seed photo's wait for a read of their bytes.
    void settleDerived() const;
    // Whether the photo has the object, made or still to be drawn.
    bool hasObject(const std::string& name) const;
    // The object's bytes, made first if they are still to be; null when the
    // photo has no such object.
    std::shared_ptr<const std::string> object(const std::string& name) const;
};

struct PhotoStore {
    RecordedMap<std::string, StoredPhoto> photos;
    RecordedValue<std::uint64_t> nextId{1};

    void recordChangesIn(UndoLog& undo) {
        photos.recordChangesIn(undo);
        nextId.recordChangesIn(undo);
    }

    std::vector<const StoredPhoto*> ofParent(const std::string& parentId) const;

    // The photo as its reads answer it, with URLs signed now; set by the
    // photos area for areas that carry photos inside their own records.
    std::function<nlohmann::ordered_json(const StoredPhoto&)> signedRecord;
};

// A finalized seed photo of a picture drawn with cairo (a tooth shape on a
// gum-pink field, `hue` from 0 to 1) with its size tiers, owned by
// `ownerId`. Nothing is drawn until its bytes are first read; every photo of
// the same look shares one drawing in the process.
StoredPhoto drawnSeedPhoto(std::string id, std::string ownerId, std::string parentId, std::int64_t displayOrder,
                           double hue, int width, int height, std::int64_t createdAt);

// That picture's original and size tiers, drawn and encoded now; empty if it
// could not be encoded.
PhotoObjects drawSeedPicture(double hue, int width, int height);

}  // namespace quorvane::devserver
