#include "app/providers/photo/photo_decoder_provider.h"

#include <glib.h>
#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/services/image/photo_disk_cache.h"
#include "app/utils/signed_url.h"
#include "platform/async/developer_lines.h"
#include "platform/async/errors.h"
#include "platform/http/url.h"
#include "platform/image/image_jobs.h"

namespace quorvane {

namespace {

std::map<std::string, PhotoModel>& prefetchCache() {
    static std::map<std::string, PhotoModel> cache;
    return cache;
}

void logLine(const std::string& line) { platform::DeveloperLines::write("[photoDecoder] " + line); }

bool isBase64Char(unsigned char c) { return std::isalnum(c) || c == '+' || c == '/'; }

// The photo's own bytes or inline text, or none (then `failed` is false).
std::optional<platform::Future<PhotoBytes>> inlineBytes(const PhotoModel& photo) {
    if (photo.body && !photo.body->empty()) return platform::makeReadyFuture(*photo.body);
    if (photo.bodyBase64 && !photo.bodyBase64->empty()) return decodeBase64OnWorker(*photo.bodyBase64);
    return std::nullopt;
}

std::optional<PhotoBytes> bytesOfBody(const platform::ResponseData& data) {
    if (const auto* bytes = data.bytes()) return *bytes;
    if (const auto* json = data.json(); json && json->is_array()) {
        // A list of integers, as some answers decode raw bytes.
        PhotoBytes out;
        for (const auto& v : *json) {
            if (!v.is_number_integer()) return std::nullopt;
            const auto n = v.get<std::int64_t>();
            if (n < 0 || n > 255) return std::nullopt;
            out.push_back(static_cast<std::uint8_t>(n));
        }
        return out;
    }
    return std::nullopt;
}

// GET of a photo URL: on the API client for the API's own origin, else on
// the bare photo client, without credentials or application headers.
platform::Future<std::optional<PhotoBytes>> fetchPhotoBytes(platform::Ref ref, std::string url) {
    auto api = ref.read(vexoInstanceProvider(std::nullopt));
    auto instance = ref.notifier(vexoInstanceProvider(std::nullopt));
    auto apiOrigin = platform::uriOrigin(instance->config().apiBaseUrl);
    auto target = platform::uriOrigin(url);
    const bool onApi = apiOrigin && target && *apiOrigin == *target;
    std::shared_ptr<platform::Vexo> client = onApi ? api : photoDownloadClient();
    platform::Options options;
    options.responseType = platform::ResponseType::bytes;
    options.receiveTimeout = kPhotoDecoderReceiveTimeout;
    auto getF = client->get(url, {}, options);
    platform::Response response = co_await std::move(getF);
    if (response.statusCode != 200) co_return std::nullopt;
    auto bytes = bytesOfBody(response.data);
    if (!bytes || bytes->empty()) co_return std::nullopt;
    co_return bytes;
}

platform::Future<std::optional<PhotoBytes>> findBytes(platform::Ref ref, PhotoModel photo) {
    // 1 and 2: the photo's own bytes or text; a text that does not decode fails.
    std::optional<platform::Future<PhotoBytes>> own = inlineBytes(photo);
    if (own) {
        platform::Future<PhotoBytes> ownF = std::move(*own);
        PhotoBytes bytes = co_await std::move(ownF);
        co_return bytes;
    }
    // 3: a URL.
    const std::string url = photo.url();
    if (!url.empty()) {
        if (isGcsSignedUrl(url)) co_return std::nullopt;
        std::optional<PhotoBytes> fetched;
        std::exception_ptr failure;
        try {
            auto fetchF = fetchPhotoBytes(ref, url);
            fetched = co_await std::move(fetchF);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!ref.mounted()) co_return std::nullopt;
        if (failure)
            logLine("Failed to fetch bytes for photo " + photo.id + ": " + platform::describeError(failure));
        if (fetched) co_return fetched;
    }
    // 4: the parent's latest photo, from the prefetch cache first.
    if (photo.parentId && !photo.parentId->empty()) {
        const std::string parent = *photo.parentId;
        auto& cache = prefetchCache();
        std::optional<platform::Future<PhotoBytes>> cached;
        if (auto it = cache.find(parent); it != cache.end()) cached = inlineBytes(it->second);
        if (cached) {
            logLine("✅ Cache HIT for parentId " + parent);
            platform::Future<PhotoBytes> cachedF = std::move(*cached);
            PhotoBytes bytes = co_await std::move(cachedF);
            co_return bytes;
        }
        logLine("Cache MISS for parentId " + parent + ", asking the API");
        std::optional<PhotoBytes> latest;
        std::exception_ptr failure;
        try {
            auto gallery = ref.read(galleryRepositoryProvider);
            auto lastF = gallery->getPhotoByParentLast(parent);
            std::optional<PhotoModel> last = co_await std::move(lastF);
            std::optional<platform::Future<PhotoBytes>> fromLast;
            if (last) fromLast = inlineBytes(*last);
            if (fromLast) {
                platform::Future<PhotoBytes> lastBytesF = std::move(*fromLast);
                PhotoBytes bytes = co_await std::move(lastBytesF);
                latest = std::move(bytes);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            logLine("Failed to fetch photo for parentId " + parent + ": " + platform::describeError(failure));
        if (latest) co_return latest;
    }
    co_return std::nullopt;
}

platform::Future<std::optional<PhotoBytes>> decodePhoto(platform::Ref ref, PhotoDecoderKey key) {
    auto findF = findBytes(ref, key.photo);
    std::optional<PhotoBytes> bytes = co_await std::move(findF);
    if (!bytes || !ref.mounted()) co_return bytes;
    // Held while watched and for a while after the last view left. The wait
    // also starts at once, for a read that nobody watches.
    struct Hold {
        platform::KeepAliveLink link;
        platform::TimerHandle timer;
    };
    auto hold = std::make_shared<Hold>();
    hold->link = ref.keepAlive();
    auto startWait = [hold] {
        hold->timer.cancel();
        hold->timer = platform::EventLoop::current().postDelayed(kPhotoDecoderKeepAlive, [hold] { hold->link.close(); });
    };
    ref.onCancel([ref, hold, startWait] {
        if (!hold->link.isOpen()) hold->link = ref.keepAlive();
        startWait();
    });
    ref.onResume([hold] { hold->timer.cancel(); });
    ref.onDispose([hold] { hold->timer.cancel(); });
    startWait();
    co_return bytes;
}

}  // namespace

std::string toProviderArgText(const PhotoDecoderKey& key) { return "photo " + key.photo.id; }

const PhotoDecoderFamily photoDecoderProviderFamily("photoDecoderProvider", &decodePhoto);

void addToPhotoPrefetchCache(const std::map<std::string, PhotoModel>& photos) {
    auto& cache = prefetchCache();
    for (const auto& [parent, photo] : photos) cache.insert_or_assign(parent, photo);
    logLine("📦 Added " + std::to_string(photos.size()) + " photos to prefetch cache (total: " +
            std::to_string(cache.size()) + ")");
}

void clearPhotoPrefetchCache() { prefetchCache().clear(); }

std::size_t photoPrefetchCacheSize() { return prefetchCache().size(); }

PhotoBytes decodeBase64Strict(const std::string& text) {
    std::string compact;
    compact.reserve(text.size());
    for (unsigned char c : text)
        if (!std::isspace(c)) compact.push_back(static_cast<char>(c));
    std::size_t padding = 0;
    while (padding < compact.size() && padding < 2 && compact[compact.size() - 1 - padding] == '=') ++padding;
    const std::size_t data = compact.size() - padding;
    bool ok = compact.size() % 4 == 0;
    for (std::size_t i = 0; ok && i < data; ++i) ok = isBase64Char(static_cast<unsigned char>(compact[i]));
    if (!ok) throw std::invalid_argument("the photo's text is not base64");
    gsize length = 0;
    guchar* raw = g_base64_decode(compact.c_str(), &length);
    PhotoBytes out(raw, raw + length);
    g_free(raw);
    return out;
}

platform::Future<PhotoBytes> decodeBase64OnWorker(std::string text) {
    return platform::image::imagingPool().run([text = std::move(text)] { return decodeBase64Strict(text); });
}

}  // namespace quorvane
