#pragma once
// Downloaded images kept on disk under a key of the caller's choosing, so
// that one image reached through several URLs is fetched once. Each store
// is a folder under $XDG_CACHE_HOME/quorvane (0700) with files written
// atomically (0600) and an SQLite index. An entry is served from disk until
// its "valid until" (Cache-Control, else Expires, never later than the
// store's cap after the download), then revalidated with If-None-Match /
// If-Modified-Since: a 304 renews it, a refusal removes it. Downloads run on
// a client of their own, without credentials or application headers, at
// most a few at a time.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/future.h"
#include "platform/http/headers.h"

namespace platform {
class Database;
class Vexo;
}  // namespace platform

namespace platform::image {

struct ImageDiskCacheConfig {
    // The store's folder and index name: letters, digits, "_" and "-".
    std::string storeKey;
    // An entry not used for this long is removed.
    Duration stalePeriod = std::chrono::hours(24 * 7);
    std::size_t maxEntries = 1500;
    std::size_t maxConcurrentDownloads = 10;
    // "valid until" is at most this after the download; zero: no cap.
    Duration maxValidity{0};
    // The folder above the store; empty: imageCacheRoot().
    std::string root;
    // The download client; empty: a bare one made here. Its headers and
    // interceptors are the caller's affair.
    std::shared_ptr<Vexo> client;
};

struct CachedImageFile {
    std::string path;
    std::vector<std::uint8_t> bytes;
    enum class Origin { disk, downloaded, revalidated } origin = Origin::disk;
};

class ImageDiskCache : public std::enable_shared_from_this<ImageDiskCache> {
public:
    // Makes the folders and opens the index; fails when either cannot be had.
    static Future<std::shared_ptr<ImageDiskCache>> open(ImageDiskCacheConfig config);
    ~ImageDiskCache();

    // The image for `key`, fetched from `url` when the disk has nothing
    // valid. Of `headers` only Accept and Accept-Language go out. Callers of
    // one key at a time share one fetch.
    Future<CachedImageFile> fetch(std::string url, std::string key, Headers headers = {});
    // Every entry and file removed.
    Future<void> clear();
    Future<void> remove(std::string key);
    Future<std::int64_t> entryCount();

    const std::string& directory() const;
    std::shared_ptr<Database> database() const;
    int downloadsInFlight() const;

    struct State;

private:
    explicit ImageDiskCache(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

// $XDG_CACHE_HOME/quorvane ($HOME/.cache when unset or relative).
std::string imageCacheRoot();

// When a response may be used until, from Cache-Control (no-store and
// no-cache: now; max-age) and else Expires; none when neither says.
std::optional<WallTime> responseValidUntil(const Headers& headers, WallTime now);

// Only the headers an image download may carry.
Headers downloadHeaders(const Headers& requested);

}  // namespace platform::image
