#pragma once
// Stored photos on disk under a key without their signature, so a photo
// re-signed by the API costs no download, and image sources keyed by
// signing window, so the memory cache neither repeats a failed load nor
// mixes two windows. Every photo download goes out on a bare client: no
// bearer, no application headers, whatever the caller passes. The store
// and that client belong to the container (photoDiskCacheProvider); the
// sources carry the one they were made with.
#include <memory>
#include <optional>
#include <string>

#include "app/config/imaging/imaging_config.h"
#include "platform/async/future.h"
#include "platform/http/headers.h"
#include "platform/image/image_memory_cache.h"
#include "platform/state/provider_types.h"

namespace platform {
class Vexo;
}
namespace platform::image {
class ImageDiskCache;
}

namespace quorvane {

inline constexpr const char* kPhotoDiskCacheStoreKey = "quorvanePhotos";
inline constexpr platform::Duration kPhotoDiskCacheStalePeriod = std::chrono::hours(24 * 7);
inline constexpr std::size_t kPhotoDiskCacheMaxEntries = 1500;
inline constexpr std::size_t kPhotoDiskCacheMaxDownloads = 10;
// A cached photo is asked of the server again at most this long after it
// was fetched, however long storage allowed: a revoked photo leaves soon.
inline constexpr platform::Duration kPhotoDiskCacheValidityCap = std::chrono::seconds(600);
inline constexpr platform::Duration kPhotoDiskCacheClearLimit = std::chrono::seconds(2);

// The photo store of one container: the disk cache, opened on first use,
// and the bare client photo downloads go out on.
struct PhotoDiskCacheSettings {
    // The folder above the store; empty: the user's cache folder.
    std::string root;
    // The download client; empty: a bare one made on first use.
    std::shared_ptr<platform::Vexo> client;
    // False: no store at all, every photo is downloaded.
    bool onDisk = true;
};

class PhotoDiskCache : public std::enable_shared_from_this<PhotoDiskCache> {
public:
    explicit PhotoDiskCache(PhotoDiskCacheSettings settings = {});
    ~PhotoDiskCache();

    // Opened on first use; null when it cannot be had (logged), and the
    // next call tries again.
    platform::Future<std::shared_ptr<platform::image::ImageDiskCache>> store();
    // The bare client every photo download outside the API goes out on.
    std::shared_ptr<platform::Vexo> downloadClient();
    // Empties the store, waiting at most 2 s; failures are ignored.
    platform::Future<void> clear();

private:
    PhotoDiskCacheSettings settings_;
    std::shared_ptr<platform::image::ImageDiskCache> store_;
    std::optional<platform::Future<std::shared_ptr<platform::image::ImageDiskCache>>> opening_;
    std::shared_ptr<platform::Vexo> downloads_;
};

// The container's photo store (kept): the user's cache folder and a bare
// download client unless overridden.
extern const platform::Provider<std::shared_ptr<PhotoDiskCache>> photoDiskCacheProvider;
// That of `container`; without a container, one of its own that keeps
// nothing on disk (a second store over the user's folder would race the
// container's).
std::shared_ptr<PhotoDiskCache> photoDiskCacheOf(platform::ProviderContainer* container);

// A signed storage URL whose "response-cache-control" (the last one)
// allows caching: neither "no-store" nor "no-cache" among its directives.
bool isDiskCacheable(const std::string& url, const ImagingConfig& config = imagingConfig());
// Scheme, host, stated port and path of a signed storage URL; any other
// URL unchanged.
std::string photoCacheKey(const std::string& url, const ImagingConfig& config = imagingConfig());
// The first "x-goog-date" of the query (names in any case); "" when none.
std::string photoSignedAt(const std::string& url);

// A photo drawn straight from its URL, bypassing the disk.
class NetworkPhotoImage final : public platform::image::ImageSource {
public:
    NetworkPhotoImage(std::string url, platform::Headers headers, std::shared_ptr<PhotoDiskCache> photos)
        : url_(std::move(url)), headers_(std::move(headers)), photos_(std::move(photos)) {}
    std::string cacheKey() const override { return "network|" + url_; }
    platform::Future<platform::image::Bytes> load() override;

private:
    std::string url_;
    platform::Headers headers_;
    std::shared_ptr<PhotoDiskCache> photos_;
};

// A disk-cached photo keyed by its disk key and signing time; a failed
// load is evicted from the memory cache after it was delivered.
class WindowKeyedPhotoImage final : public platform::image::ImageSource {
public:
    WindowKeyedPhotoImage(std::string url, std::string diskKey, platform::Headers headers, std::string signedAt,
                          std::shared_ptr<PhotoDiskCache> photos)
        : url_(std::move(url)), diskKey_(std::move(diskKey)), headers_(std::move(headers)),
          signedAt_(std::move(signedAt)), photos_(std::move(photos)) {}
    std::string cacheKey() const override;
    platform::Future<platform::image::Bytes> load() override;
    void loadFailed(platform::image::ImageMemoryCache& cache) override;

    const std::string& url() const { return url_; }
    const std::string& diskKey() const { return diskKey_; }
    const std::string& signedAt() const { return signedAt_; }

private:
    std::string url_;
    std::string diskKey_;
    platform::Headers headers_;
    std::string signedAt_;
    std::shared_ptr<PhotoDiskCache> photos_;
};

// The source to draw a photo URL with, through `photos`.
std::shared_ptr<platform::image::ImageSource> photoImageProvider(const std::string& url,
                                                                 std::shared_ptr<PhotoDiskCache> photos,
                                                                 platform::Headers headers = {},
                                                                 const ImagingConfig& config = imagingConfig());

}  // namespace quorvane
