#include "app/services/image/photo_disk_cache.h"

#include <glib.h>

#include <map>

#include "app/utils/signed_url.h"
#include "platform/async/combinators.h"
#include "platform/async/developer_lines.h"
#include "platform/base/ascii.h"
#include "platform/http/vexo.h"
#include "platform/image/image_disk_cache.h"
#include "platform/state/provider.h"

namespace quorvane {

using platform::Future;
using platform::image::Bytes;
using platform::image::ImageDiskCache;

namespace {

// The query's parameters in order, names lower-cased; none when the URL does
// not parse.
std::optional<std::vector<std::pair<std::string, std::string>>> queryOf(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri) return std::nullopt;
    g_uri_unref(uri);
    return urlQueryParameters(url);
}

Future<std::shared_ptr<ImageDiskCache>> openPhotoCache(PhotoDiskCacheSettings settings) {
    platform::image::ImageDiskCacheConfig config;
    config.storeKey = kPhotoDiskCacheStoreKey;
    config.stalePeriod = kPhotoDiskCacheStalePeriod;
    config.maxEntries = kPhotoDiskCacheMaxEntries;
    config.maxConcurrentDownloads = kPhotoDiskCacheMaxDownloads;
    config.maxValidity = kPhotoDiskCacheValidityCap;
    config.root = std::move(settings.root);
    config.client = std::move(settings.client);
    std::shared_ptr<ImageDiskCache> cache;
    try {
        auto openF = ImageDiskCache::open(std::move(config));
        cache = co_await std::move(openF);
    } catch (const std::exception& e) {
        platform::DeveloperLines::write(std::string("[PhotoDiskCache] unavailable: ") + e.what());
    }
    co_return cache;
}

Future<void> clearOpenedPhotoCache(std::shared_ptr<PhotoDiskCache> photos) {
    auto storeF = photos->store();
    auto cache = co_await std::move(storeF);
    if (!cache) co_return;
    auto clearF = cache->clear();
    co_await std::move(clearF);
}

}  // namespace

PhotoDiskCache::PhotoDiskCache(PhotoDiskCacheSettings settings) : settings_(std::move(settings)) {}

PhotoDiskCache::~PhotoDiskCache() = default;

Future<std::shared_ptr<ImageDiskCache>> PhotoDiskCache::store() {
    if (!settings_.onDisk) return platform::makeReadyFuture(std::shared_ptr<ImageDiskCache>());
    if (store_) return platform::makeReadyFuture(store_);
    if (opening_) return *opening_;
    auto opening = openPhotoCache(settings_).then(
        [weak = weak_from_this()](const std::shared_ptr<ImageDiskCache>& cache) {
            if (auto self = weak.lock()) {
                self->opening_.reset();
                if (cache) self->store_ = cache;
            }
            return cache;
        });
    opening_ = opening;
    return opening;
}

std::shared_ptr<platform::Vexo> PhotoDiskCache::downloadClient() {
    if (settings_.client) return settings_.client;
    if (!downloads_) {
        platform::BaseOptions b;
        b.timeouts.connect = std::chrono::seconds(15);
        b.timeouts.receive = std::chrono::seconds(30);
        b.responseType = platform::ResponseType::bytes;
        b.wire.plainHeaders = true;
        // Signed storage addresses may move; the wire keeps any credential
        // on its own origin.
        b.followRedirects = true;
        downloads_ = platform::Vexo::create(std::move(b));
    }
    return downloads_;
}

Future<void> PhotoDiskCache::clear() {
    auto clearF = clearOpenedPhotoCache(shared_from_this());
    return platform::timeout(std::move(clearF), kPhotoDiskCacheClearLimit).catchError([](std::exception_ptr) {});
}

const platform::Provider<std::shared_ptr<PhotoDiskCache>> photoDiskCacheProvider(
    "photoDiskCacheProvider", [](platform::Ref) { return std::make_shared<PhotoDiskCache>(); },
    platform::Lifetime::kept);

std::shared_ptr<PhotoDiskCache> photoDiskCacheOf(platform::ProviderContainer* container) {
    if (!container) return std::make_shared<PhotoDiskCache>(PhotoDiskCacheSettings{.onDisk = false});
    return platform::read(*container, photoDiskCacheProvider);
}

bool isDiskCacheable(const std::string& url, const ImagingConfig& config) {
    if (!isGcsSignedUrl(url, config)) return false;
    auto params = queryOf(url);
    if (!params) return false;
    std::optional<std::string> cacheControl;
    for (const auto& [name, value] : *params)
        if (name == "response-cache-control") cacheControl = value;
    if (!cacheControl) return false;
    const std::string text = platform::asciiLower(*cacheControl);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string piece = platform::asciiTrim(text.substr(start, comma - start));
        if (piece == "no-store" || piece == "no-cache") return false;
        start = comma + 1;
    }
    return true;
}

std::string photoCacheKey(const std::string& url, const ImagingConfig& config) {
    if (!isGcsSignedUrl(url, config)) return url;
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri) return url;
    std::string key = url;
    const char* host = g_uri_get_host(uri);
    const char* path = g_uri_get_path(uri);
    if (host && *host && path && *path) {
        std::string h = platform::asciiLower(host);
        if (h.find(':') != std::string::npos) h = "[" + h + "]";
        key = platform::asciiLower(g_uri_get_scheme(uri)) + "://" + h;
        if (g_uri_get_port(uri) > 0) key += ":" + std::to_string(g_uri_get_port(uri));
        key += path;
    }
    g_uri_unref(uri);
    return key;
}

std::string photoSignedAt(const std::string& url) {
    auto params = queryOf(url);
    if (!params) return "";
    for (const auto& [name, value] : *params)
        if (name == "x-goog-date") return value;
    return "";
}

Future<Bytes> NetworkPhotoImage::load() {
    platform::Options options;
    options.headers = platform::image::downloadHeaders(headers_);
    options.responseType = platform::ResponseType::bytes;
    auto client = photos_->downloadClient();
    auto getF = client->get(url_, {}, options);
    platform::Response response = co_await std::move(getF);
    const auto* body = response.data.bytes();
    if (response.statusCode != 200 || !body || body->empty())
        throw std::runtime_error("the photo download gave no image");
    co_return *body;
}

std::string WindowKeyedPhotoImage::cacheKey() const {
    return "photo|" + (diskKey_.empty() ? url_ : diskKey_) + "|" + signedAt_;
}

Future<Bytes> WindowKeyedPhotoImage::load() {
    auto storeF = photos_->store();
    std::shared_ptr<ImageDiskCache> cache = co_await std::move(storeF);
    if (!cache) {
        // Without a disk cache the photo only costs a download.
        auto plainF = NetworkPhotoImage(url_, headers_, photos_).load();
        Bytes bytes = co_await std::move(plainF);
        co_return bytes;
    }
    auto fetchF = cache->fetch(url_, diskKey_.empty() ? url_ : diskKey_, headers_);
    platform::image::CachedImageFile file = co_await std::move(fetchF);
    co_return std::move(file.bytes);
}

void WindowKeyedPhotoImage::loadFailed(platform::image::ImageMemoryCache& cache) { cache.evictLater(cacheKey()); }

std::shared_ptr<platform::image::ImageSource> photoImageProvider(const std::string& url,
                                                                 std::shared_ptr<PhotoDiskCache> photos,
                                                                 platform::Headers headers,
                                                                 const ImagingConfig& config) {
    if (isDiskCacheable(url, config))
        return std::make_shared<WindowKeyedPhotoImage>(url, photoCacheKey(url, config), std::move(headers),
                                                       photoSignedAt(url), std::move(photos));
    return std::make_shared<NetworkPhotoImage>(url, std::move(headers), std::move(photos));
}

}  // namespace quorvane
