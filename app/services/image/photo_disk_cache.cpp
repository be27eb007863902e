#include "app/services/image/photo_disk_cache.h"

#include <glib.h>

#include <map>

#include "app/utils/signed_url.h"
#include "platform/async/combinators.h"
#include "platform/async/developer_lines.h"
#include "platform/base/ascii.h"
#include "platform/http/vexo.h"
#include "platform/image/image_disk_cache.h"

namespace quorvane {

using platform::Future;
using platform::image::Bytes;
using platform::image::ImageDiskCache;

namespace {

struct PhotoCacheSlot {
    std::shared_ptr<ImageDiskCache> cache;
    std::optional<Future<std::shared_ptr<ImageDiskCache>>> opening;
    std::string root;
    std::shared_ptr<platform::Vexo> client;
    std::shared_ptr<platform::Vexo> downloads;
};

PhotoCacheSlot& slot() {
    static PhotoCacheSlot s;
    return s;
}

// The query's parameters in order, names lower-cased; none when the URL does
// not parse.
std::optional<std::vector<std::pair<std::string, std::string>>> queryOf(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri) return std::nullopt;
    g_uri_unref(uri);
    return urlQueryParameters(url);
}

std::string trimmedPiece(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    return text.substr(b, e - b);
}

Future<std::shared_ptr<ImageDiskCache>> openPhotoCache() {
    PhotoCacheSlot& s = slot();
    platform::image::ImageDiskCacheConfig config;
    config.storeKey = kPhotoDiskCacheStoreKey;
    config.stalePeriod = kPhotoDiskCacheStalePeriod;
    config.maxEntries = kPhotoDiskCacheMaxEntries;
    config.maxConcurrentDownloads = kPhotoDiskCacheMaxDownloads;
    config.maxValidity = kPhotoDiskCacheValidityCap;
    config.root = s.root;
    config.client = s.client;
    std::shared_ptr<ImageDiskCache> cache;
    try {
        auto openF = ImageDiskCache::open(std::move(config));
        cache = co_await std::move(openF);
    } catch (const std::exception& e) {
        platform::DeveloperLines::write(std::string("[PhotoDiskCache] unavailable: ") + e.what());
    }
    co_return cache;
}

}  // namespace

Future<std::shared_ptr<ImageDiskCache>> PhotoDiskCache::instance() {
    PhotoCacheSlot& s = slot();
    if (s.cache) return platform::makeReadyFuture(s.cache);
    if (s.opening) return *s.opening;
    auto opening = openPhotoCache();
    s.opening = opening;
    return opening.then([](const std::shared_ptr<ImageDiskCache>& cache) {
        PhotoCacheSlot& st = slot();
        st.opening.reset();
        if (cache) st.cache = cache;
        return cache;
    });
}

void PhotoDiskCache::useForTest(std::string root, std::shared_ptr<platform::Vexo> client) {
    resetForTest();
    slot().root = std::move(root);
    slot().client = std::move(client);
}

void PhotoDiskCache::resetForTest() { slot() = PhotoCacheSlot{}; }

std::shared_ptr<platform::Vexo> photoDownloadClient() {
    PhotoCacheSlot& s = slot();
    if (s.client) return s.client;
    if (!s.downloads) {
        platform::BaseOptions b;
        b.timeouts.connect = std::chrono::seconds(15);
        b.timeouts.receive = std::chrono::seconds(30);
        b.responseType = platform::ResponseType::bytes;
        b.wire.plainHeaders = true;
        s.downloads = platform::Vexo::create(std::move(b));
    }
    return s.downloads;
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
        const std::string piece = trimmedPiece(text.substr(start, comma - start));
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
    auto client = photoDownloadClient();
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
    auto instanceF = PhotoDiskCache::instance();
    std::shared_ptr<ImageDiskCache> cache = co_await std::move(instanceF);
    if (!cache) {
        // Without a disk cache the photo only costs a download.
        auto plainF = NetworkPhotoImage(url_, headers_).load();
        Bytes bytes = co_await std::move(plainF);
        co_return bytes;
    }
    auto fetchF = cache->fetch(url_, diskKey_.empty() ? url_ : diskKey_, headers_);
    platform::image::CachedImageFile file = co_await std::move(fetchF);
    co_return std::move(file.bytes);
}

void WindowKeyedPhotoImage::loadFailed(platform::image::ImageMemoryCache& cache) { cache.evictLater(cacheKey()); }

std::shared_ptr<platform::image::ImageSource> photoImageProvider(const std::string& url, platform::Headers headers,
                                                                 const ImagingConfig& config) {
    if (isDiskCacheable(url, config))
        return std::make_shared<WindowKeyedPhotoImage>(url, photoCacheKey(url, config), std::move(headers),
                                                       photoSignedAt(url));
    return std::make_shared<NetworkPhotoImage>(url, std::move(headers));
}

namespace {

Future<void> clearOpenedPhotoCache() {
    auto instanceF = PhotoDiskCache::instance();
    auto cache = co_await std::move(instanceF);
    if (!cache) co_return;
    auto clearF = cache->clear();
    co_await std::move(clearF);
}

}  // namespace

Future<void> clearPhotoDiskCache() {
    auto clearF = clearOpenedPhotoCache();
    return platform::timeout(std::move(clearF), kPhotoDiskCacheClearLimit)
        .catchError([](std::exception_ptr) {});
}

}  // namespace quorvane
