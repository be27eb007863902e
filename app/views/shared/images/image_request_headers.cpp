#include "app/views/shared/images/image_request_headers.h"

#include "app/services/auth/store/session_preferences.h"
#include "app/services/image/photo_disk_cache.h"
#include "app/utils/signed_url.h"
#include "platform/base/ascii.h"
#include "platform/http/vexo.h"
#include "platform/prefs/preferences.h"

namespace quorvane {

platform::Headers imageRequestHeaders(const std::string& url, const ApiConfig& api, const BearerReader& bearer) {
    const std::string lower = platform::asciiLower(url);
    if (lower.rfind("blob:", 0) == 0 || lower.rfind("data:", 0) == 0 || isGcsSignedUrl(lower)) return {};
    if (!bearer || !credentialsAllowed(api, url)) return {};
    try {
        auto token = bearer();
        if (!token || token->empty()) return {};
        return platform::Headers{{"Authorization", "Bearer " + *token}};
    } catch (...) {
        return {};
    }
}

BearerReader sessionBearerReader(platform::ProviderContainer* container) {
    return [store = sessionStoreOf(container)]() -> std::optional<std::string> {
        return store ? currentBearer(*store) : std::nullopt;
    };
}

platform::Headers imageRequestHeaders(const std::string& url, platform::ProviderContainer* container) {
    return imageRequestHeaders(url, apiConfig(), sessionBearerReader(container));
}

platform::Future<platform::image::Bytes> HeaderedNetworkImage::load() {
    platform::Options options;
    options.headers = headers_;
    options.responseType = platform::ResponseType::bytes;
    auto client = photos_->downloadClient();
    auto getF = client->get(url_, {}, options);
    platform::Response response = co_await std::move(getF);
    const auto* body = response.data.bytes();
    if (response.statusCode != 200 || !body || body->empty()) throw std::runtime_error("the image download gave no image");
    co_return *body;
}

std::shared_ptr<platform::image::ImageSource> viewImageProvider(const std::string& url,
                                                                const platform::Headers& headers,
                                                                std::shared_ptr<PhotoDiskCache> photos) {
    if (!headers.empty()) return std::make_shared<HeaderedNetworkImage>(url, headers, std::move(photos));
    return photoImageProvider(url, std::move(photos));
}

}  // namespace quorvane
