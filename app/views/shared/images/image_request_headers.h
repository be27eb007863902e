#pragma once
// The headers of an image request: the bearer goes only to the API's own
// origin; signed storage, "blob:" and "data:" addresses never carry it.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/api/api_config.h"
#include "platform/http/headers.h"
#include "platform/image/image_memory_cache.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class PhotoDiskCache;

using BearerReader = std::function<std::optional<std::string>()>;

// A reader that throws or gives nothing leaves the headers empty.
platform::Headers imageRequestHeaders(const std::string& url, const ApiConfig& api, const BearerReader& bearer);
// The build's API base and the bearer of the session store the view's
// container holds (credentials from the keyring, never the plain
// preferences); without a container, no bearer.
platform::Headers imageRequestHeaders(const std::string& url, platform::ProviderContainer* container);
BearerReader sessionBearerReader(platform::ProviderContainer* container);

// An image drawn straight from its URL with the given headers (the bearer
// of an API address), on the download client of `photos`; keyed by the URL
// alone.
class HeaderedNetworkImage final : public platform::image::ImageSource {
public:
    HeaderedNetworkImage(std::string url, platform::Headers headers, std::shared_ptr<PhotoDiskCache> photos)
        : url_(std::move(url)), headers_(std::move(headers)), photos_(std::move(photos)) {}
    std::string cacheKey() const override { return "network|" + url_; }
    platform::Future<platform::image::Bytes> load() override;
    void loadFailed(platform::image::ImageMemoryCache& cache) override { cache.evictLater(cacheKey()); }

private:
    std::string url_;
    platform::Headers headers_;
    std::shared_ptr<PhotoDiskCache> photos_;
};

// The source a view draws `url` with: with headers, straight from the API;
// otherwise the photo caches' source (disk-cached for signed storage), both
// through the view's `photos`.
std::shared_ptr<platform::image::ImageSource> viewImageProvider(const std::string& url,
                                                                const platform::Headers& headers,
                                                                std::shared_ptr<PhotoDiskCache> photos);

}  // namespace quorvane
