#include "app/views/shared/images/cover_resize_image.h"

#include <cmath>

#include "platform/image/display_decode.h"

namespace quorvane {

namespace {

std::optional<int> roundedBox(std::optional<int> v) {
    if (!v || *v < 1) return std::nullopt;
    return (*v + 63) / 64 * 64;
}

std::string boxText(std::optional<int> v) { return v ? std::to_string(*v) : "null"; }

}  // namespace

std::optional<int> fillDecodeExtent(double extent, double pixelRatio) {
    if (!std::isfinite(extent) || extent <= 0) return std::nullopt;
    const double c = std::ceil(extent * pixelRatio);
    if (!std::isfinite(c) || c <= 0) return std::nullopt;
    return static_cast<int>(c);
}

int fixedDecodeWidth(double radius) { return static_cast<int>(std::lround(radius * 2 * 3)); }

CoverResizeImage::CoverResizeImage(std::shared_ptr<platform::image::ImageSource> provider,
                                   std::optional<int> boxWidth, std::optional<int> boxHeight)
    : provider_(std::move(provider)), boxWidth_(boxWidth), boxHeight_(boxHeight) {}

std::shared_ptr<platform::image::ImageSource> CoverResizeImage::resizeIfNeeded(
    std::shared_ptr<platform::image::ImageSource> provider, std::optional<int> boxWidth,
    std::optional<int> boxHeight) {
    const auto w = roundedBox(boxWidth);
    const auto h = roundedBox(boxHeight);
    if (!w && !h) return provider;
    return std::make_shared<CoverResizeImage>(std::move(provider), w, h);
}

std::optional<std::pair<int, int>> CoverResizeImage::targetSize(int imageWidth, int imageHeight,
                                                                std::optional<int> boxWidth,
                                                                std::optional<int> boxHeight) {
    if (imageWidth <= 0 || imageHeight <= 0) return std::nullopt;
    const double sx = boxWidth ? static_cast<double>(*boxWidth) / imageWidth : 0.0;
    const double sy = boxHeight ? static_cast<double>(*boxHeight) / imageHeight : 0.0;
    const double scale = std::max(sx, sy);
    if (scale <= 0 || scale >= 1) return std::nullopt;
    // A hair below the ceiling, so that 3000 × (448 / 3000) stays 448.
    const int w = std::min(imageWidth, static_cast<int>(std::ceil(imageWidth * scale - 1e-9)));
    const int h = std::min(imageHeight, static_cast<int>(std::ceil(imageHeight * scale - 1e-9)));
    return std::make_pair(w, h);
}

std::string CoverResizeImage::cacheKey() const {
    return "CoverResizeImage(" + provider_->cacheKey() + ", box: " + boxText(boxWidth_) + "x" + boxText(boxHeight_) +
           ")";
}

int CoverResizeImage::decodeWidth(const platform::image::Bytes& encoded, int requested) const {
    // The header alone gives the size; the pixels are decoded on a worker.
    auto header = platform::image::readDisplayHeader(encoded);
    if (!header) return requested;
    auto target = targetSize(header->width, header->height, boxWidth_, boxHeight_);
    return target ? std::min(requested, target->first) : requested;
}

void CoverResizeImage::loadFailed(platform::image::ImageMemoryCache& cache) {
    provider_->loadFailed(cache);
    // The next build loads again rather than replaying the failure.
    cache.evictLater(cacheKey());
}

}  // namespace quorvane
