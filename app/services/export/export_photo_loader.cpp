#include "app/services/export/export_photo_loader.h"

#include "app/api/vexo_instance.h"
#include "app/utils/signed_url.h"
#include "platform/http/url.h"
#include "platform/http/vexo.h"
#include "platform/http/vexo_exception.h"
#include "platform/time/clock.h"

namespace quorvane {

namespace {

// The authority of an absolute URL holds user information.
bool exportUrlHasUserInfo(const std::string& url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) return true;
    const std::size_t start = scheme + 3;
    const std::size_t end = url.find_first_of("/?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start).find('@') !=
           std::string::npos;
}

}  // namespace

std::shared_ptr<platform::Vexo> buildExportBareVexo(const ImagingConfig& imaging, std::int64_t maxBytes) {
    platform::BaseOptions b;
    b.timeouts.connect = std::chrono::seconds(20);
    b.timeouts.receive = std::chrono::seconds(30);
    b.responseType = platform::ResponseType::bytes;
    b.wire.plainHeaders = true;
    b.wire.httpsOnly = !imaging.loopbackHttp;
    b.wire.maxBodyBytes = maxBytes;
    return platform::Vexo::create(std::move(b));
}

bool exportUrlCarriesToken(const std::string& url, const std::string& apiBaseUrl) {
    const auto origin = platform::uriOrigin(url);
    const auto base = platform::uriOrigin(apiBaseUrl);
    if (!origin || !base || !(*origin == *base)) return false;
    if (exportUrlHasUserInfo(url) || exportUrlHasUserInfo(apiBaseUrl)) return false;
    std::string basePath = platform::uriPath(apiBaseUrl);
    while (!basePath.empty() && basePath.back() == '/') basePath.pop_back();
    const std::string path = platform::uriPath(url);
    if (basePath.empty()) return true;
    return path.rfind(basePath, 0) == 0 && (path.size() == basePath.size() || path[basePath.size()] == '/');
}

platform::Future<std::optional<std::vector<std::uint8_t>>> fetchExportBytes(std::shared_ptr<platform::Vexo> client,
                                                                            std::string url, std::int64_t maxBytes) {
    if (url.empty() || !client) co_return std::nullopt;
    platform::Options options;
    options.responseType = platform::ResponseType::bytes;
    options.maxBodyBytes = maxBytes;
    std::optional<platform::Response> answer;
    try {
        auto pending = client->get(url, {}, options);
        answer = co_await std::move(pending);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    if (answer->statusCode != 200) co_return std::nullopt;
    const std::vector<std::uint8_t>* bytes = answer->data.bytes();
    if (!bytes || bytes->empty()) co_return std::nullopt;
    co_return *bytes;
}

ExportPhotoLoader::ExportPhotoLoader(Parts parts) : parts_(std::move(parts)) {
    if (!parts_.bare) parts_.bare = buildExportBareVexo(parts_.imaging);
}

bool ExportPhotoLoader::needsRenewing(const std::string& url) const {
    if (url.empty()) return true;
    if (!isGcsSignedUrl(url, parts_.imaging)) return false;
    return isSignedUrlExpired(url, parts_.clock ? *parts_.clock : platform::Clock::system(), parts_.imaging.storageHost);
}

platform::Future<std::optional<std::string>> ExportPhotoLoader::freshUrl(bool enhanced, std::string photoId) {
    if (photoId.empty() || !parts_.freshPhoto) co_return std::nullopt;
    std::optional<PhotoModel> photo;
    try {
        auto reading = parts_.freshPhoto(photoId);
        photo = co_await std::move(reading);
    } catch (...) {
        co_return std::nullopt;
    }
    if (!photo) co_return std::nullopt;
    std::string url = enhanced ? photo->resolvedEnhancedUrl().value_or("") : photo->url();
    if (!url.empty() && url.front() == '/') url = platform::joinUrl(parts_.apiBaseUrl, url);
    if (url.empty() && !enhanced) url = platform::joinUrl(parts_.apiBaseUrl, "/photos/" + photoId);
    if (url.empty()) co_return std::nullopt;
    co_return url;
}

platform::Future<std::optional<std::vector<std::uint8_t>>> ExportPhotoLoader::fetch(std::string url) {
    if (url.empty()) co_return std::nullopt;
    if (!isGcsSignedUrl(url, parts_.imaging) && exportUrlCarriesToken(url, parts_.apiBaseUrl) && parts_.api) {
        auto viaApi = fetchExportBytes(parts_.api->client(), url, kExportPhotoMaxBytes);
        co_return co_await std::move(viaApi);
    }
    if (!isSecureImageUrl(url, parts_.imaging)) co_return std::nullopt;
    auto bare = fetchExportBytes(parts_.bare, url, kExportPhotoMaxBytes);
    co_return co_await std::move(bare);
}

platform::Future<std::optional<std::vector<std::uint8_t>>> ExportPhotoLoader::load(bool enhanced, std::string photoId,
                                                                                   std::string url) {
    std::optional<std::string> previous;
    if (needsRenewing(url)) {
        previous = url;
        auto renewing = freshUrl(enhanced, photoId);
        if (std::optional<std::string> fresh = co_await std::move(renewing)) url = *fresh;
    }
    auto first = fetch(url);
    if (std::optional<std::vector<std::uint8_t>> bytes = co_await std::move(first)) co_return bytes;
    if (previous == url) co_return std::nullopt;
    auto renewing = freshUrl(enhanced, photoId);
    std::optional<std::string> again = co_await std::move(renewing);
    if (!again || *again == url) co_return std::nullopt;
    auto second = fetch(*again);
    co_return co_await std::move(second);
}

}  // namespace quorvane
