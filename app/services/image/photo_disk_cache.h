#pragma once
// Stored photos on disk under a key without their signature, so a photo
// re-signed by the API costs no download, and image sources keyed by
// signing window, so the memory cache neither repeats a failed load nor
// mixes two windows. Every photo download goes out on a bare client: no
// bearer, no application headers, whatever the caller passes.
#include <memory>
#include <string>

#include "app/config/imaging/imaging_config.h"
#include "platform/async/future.h"
#include "platform/http/headers.h"
#include "platform/image/image_memory_cache.h"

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

class PhotoDiskCache {
public:
    // Opened on first use; null when it cannot be had (logged), and the
    // next call tries again.
    static platform::Future<std::shared_ptr<platform::image::ImageDiskCache>> instance();
    // Tests: the folder above the store and the download client of the next
    // instance; forgets the current one.
    static void useForTest(std::string root, std::shared_ptr<platform::Vexo> client = nullptr);
    static void resetForTest();
};

// The bare client every photo download outside the API goes out on.
std::shared_ptr<platform::Vexo> photoDownloadClient();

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
    NetworkPhotoImage(std::string url, platform::Headers headers) : url_(std::move(url)), headers_(std::move(headers)) {}
    std::string cacheKey() const override { return "network|" + url_; }
    platform::Future<platform::image::Bytes> load() override;

private:
    std::string url_;
    platform::Headers headers_;
};

// A disk-cached photo keyed by its disk key and signing time; a failed
// load is evicted from the memory cache after it was delivered.
class WindowKeyedPhotoImage final : public platform::image::ImageSource {
public:
    WindowKeyedPhotoImage(std::string url, std::string diskKey, platform::Headers headers, std::string signedAt)
        : url_(std::move(url)), diskKey_(std::move(diskKey)), headers_(std::move(headers)),
          signedAt_(std::move(signedAt)) {}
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
};

// The source to draw a photo URL with.
std::shared_ptr<platform::image::ImageSource> photoImageProvider(const std::string& url,
                                                                 platform::Headers headers = {},
                                                                 const ImagingConfig& config = imagingConfig());

// Empties the disk cache, waiting at most 2 s; failures are ignored.
platform::Future<void> clearPhotoDiskCache();

}  // namespace quorvane
