#pragma once
// Which dropped files are photos, the walk into dropped folders, and the
// key that tells a photo dropped twice.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/models/photo/picked_file.h"
#include "platform/async/future.h"

namespace quorvane {

// What a drop delivers: files and folders, a folder perhaps with the
// children the source listed itself.
struct DroppedItem {
    PickedFile file;
    bool isFolder = false;
    std::vector<DroppedItem> children;
};

struct DroppedImages {
    int found = 0;                  // image files seen, past the cap too
    std::vector<PickedFile> staged;  // the first of them, in walk order
};

inline constexpr int kMaxDroppedImages = 30;
inline constexpr int kDroppedFolderDepth = 3;

// An image MIME type, else a photo extension on the name.
bool isDroppedImageFile(const PickedFile& file);

// Folders that exist are read from the disk off the loop, without
// following links, down to two levels below a dropped folder; the others
// through their own child lists. The predicate runs on the loop.
platform::Future<DroppedImages> collectDroppedImagesFromDisk(
    std::vector<DroppedItem> items, std::function<bool(const PickedFile&)> isImage = isDroppedImageFile,
    int maxFiles = kMaxDroppedImages);

// At once, from the items' own child lists only; at most one staged.
DroppedImages collectDroppedImages(const std::vector<DroppedItem>& items);

// "<name without folder, lower-cased>:<length or -1>:<SHA-256 of the
// content, hex>": two files are one drop only when their content is the
// same, not merely their name and size. The digest is made off the loop.
platform::Future<std::string> dropDedupeKey(PickedFile file);

std::string droppedFilesCappedMessage(int staged, int found);

}  // namespace quorvane
