#pragma once
// The bytes of one photo, from wherever they are: its own bytes, its inline
// base64 text, the API (never a signed storage URL: those are drawn through
// the photo disk cache), or the latest photo of its parent (first from the
// chat prefetch cache). Kept 25 minutes after the last view lets go.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/models/photo/photo_model.h"
#include "platform/state/future_provider.h"
#include "platform/state/provider_family.h"

namespace quorvane {

using PhotoBytes = std::vector<std::uint8_t>;

// The decoder's key: a photo, equal to another of the same id.
struct PhotoDecoderKey {
    PhotoModel photo;
    bool operator<(const PhotoDecoderKey& o) const { return photo.id < o.photo.id; }
    bool operator==(const PhotoDecoderKey& o) const { return photo.id == o.photo.id; }
};
// Names the photo by id only: its URLs are read capabilities.
std::string toProviderArgText(const PhotoDecoderKey& key);

using PhotoDecoderFamily = platform::FutureProviderFamily<std::optional<PhotoBytes>, PhotoDecoderKey>;
extern const PhotoDecoderFamily photoDecoderProviderFamily;
inline auto photoDecoderProvider(const PhotoModel& photo) { return photoDecoderProviderFamily(PhotoDecoderKey{photo}); }

inline constexpr platform::Duration kPhotoDecoderKeepAlive = std::chrono::seconds(1500);
inline constexpr platform::Duration kPhotoDecoderReceiveTimeout = std::chrono::seconds(5);

// The chat pages' batch of message photos, by parent (message) id.
void addToPhotoPrefetchCache(const std::map<std::string, PhotoModel>& photos);
void clearPhotoPrefetchCache();
std::size_t photoPrefetchCacheSize();

// Strict base64 on the imaging workers; fails on text that is not base64.
platform::Future<PhotoBytes> decodeBase64OnWorker(std::string text);
// The same on the calling thread (the workers' body).
PhotoBytes decodeBase64Strict(const std::string& text);

}  // namespace quorvane
