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
#include "platform/state/providers.h"

namespace quorvane {

namespace {

std::map<std::string, PhotoModel>& prefetchCache() {
    static std::map<std::string, PhotoModel> cache;
    return cache;
}

void logLine(const std::string& line) { platform::DeveloperLines::write("[photoDecoder] " + line); }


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
    std::shared_ptr<platform::Vexo> client = onApi ? api : ref.read(photoDiskCacheProvider)->downloadClient();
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

namespace {

// Each character's six bits, or what else it is.
constexpr std::uint8_t kBase64Space = 0xFD, kBase64Pad = 0xFE, kBase64Bad = 0xFF;
struct Base64Table {
    std::uint8_t v[256];
    constexpr Base64Table() : v() {
        for (auto& x : v) x = kBase64Bad;
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
        for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) v[c] = kBase64Space;
        v[static_cast<unsigned char>('=')] = kBase64Pad;
    }
};
constexpr Base64Table kBase64;

[[noreturn]] void notBase64() { throw std::invalid_argument("the photo's text is not base64"); }

}  // namespace

// One pass: whole groups of four straight through, anything else (white
// space, padding) a character at a time. Without the white space the text is
// groups of four, at most two "=" end it and nothing follows them.
PhotoBytes decodeBase64Strict(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    PhotoBytes out(text.size() / 4 * 3 + 3);
    std::uint8_t* o = out.data();
    std::uint32_t bits = 0;
    int held = 0, pads = 0;
    while (p < end) {
        // Between groups: whole groups of four straight through.
        while (held == 0 && pads == 0 && end - p >= 4) {
            const std::uint32_t a = kBase64.v[p[0]], b = kBase64.v[p[1]], c = kBase64.v[p[2]], d = kBase64.v[p[3]];
            if ((a | b | c | d) >= 64) break;
            const std::uint32_t group = a << 18 | b << 12 | c << 6 | d;
            o[0] = static_cast<std::uint8_t>(group >> 16);
            o[1] = static_cast<std::uint8_t>(group >> 8);
            o[2] = static_cast<std::uint8_t>(group);
            o += 3;
            p += 4;
        }
        if (p == end) break;
        const std::uint8_t k = kBase64.v[*p++];
        if (k == kBase64Space) continue;
        if (k == kBase64Bad) notBase64();
        if (k == kBase64Pad) {
            if (++pads > 2) notBase64();
            continue;
        }
        if (pads) notBase64();
        bits = bits << 6 | k;
        if (++held == 4) {
            o[0] = static_cast<std::uint8_t>(bits >> 16);
            o[1] = static_cast<std::uint8_t>(bits >> 8);
            o[2] = static_cast<std::uint8_t>(bits);
            o += 3;
            held = 0;
            bits = 0;
        }
    }
    if ((held + pads) % 4 != 0) notBase64();
    if (held == 2) {
        *o++ = static_cast<std::uint8_t>(bits >> 4);
    } else if (held == 3) {
        *o++ = static_cast<std::uint8_t>(bits >> 10);
        *o++ = static_cast<std::uint8_t>(bits >> 2);
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

platform::Future<PhotoBytes> decodeBase64OnWorker(std::string text) {
    return platform::image::imagingPool().run([text = std::move(text)] { return decodeBase64Strict(text); });
}

}  // namespace quorvane
