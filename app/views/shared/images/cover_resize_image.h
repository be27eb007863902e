#pragma once
// The decode cap of views sized by their layout: an image source that
// decodes at the smallest size still covering a box, the box rounded up to
// multiples of 64 so that small layout changes reuse one decoded image.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/image/image_memory_cache.h"

namespace quorvane {

// ceil(extent × ratio) when the extent is finite and positive and that
// ceiling is positive; none otherwise.
std::optional<int> fillDecodeExtent(double extent, double pixelRatio);

// The decode width of a box of `radius`: radius × 2 × 3, rounded.
int fixedDecodeWidth(double radius);

class CoverResizeImage final : public platform::image::ImageSource {
public:
    CoverResizeImage(std::shared_ptr<platform::image::ImageSource> provider, std::optional<int> boxWidth,
                     std::optional<int> boxHeight);

    // Box values below 1 become none, others are rounded up to a multiple
    // of 64; with both none the provider comes back unchanged.
    static std::shared_ptr<platform::image::ImageSource> resizeIfNeeded(
        std::shared_ptr<platform::image::ImageSource> provider, std::optional<int> boxWidth,
        std::optional<int> boxHeight);
    // The decode size for an image of the given size; none for full size
    // (unknown size, nothing to shrink, or a box larger than the image).
    static std::optional<std::pair<int, int>> targetSize(int imageWidth, int imageHeight, std::optional<int> boxWidth,
                                                         std::optional<int> boxHeight);

    std::string cacheKey() const override;
    platform::Future<platform::image::Bytes> load() override { return provider_->load(); }
    int decodeWidth(const platform::image::Bytes& encoded, int requested) const override;
    void loadFailed(platform::image::ImageMemoryCache& cache) override;

    const std::shared_ptr<platform::image::ImageSource>& provider() const { return provider_; }
    std::optional<int> boxWidth() const { return boxWidth_; }
    std::optional<int> boxHeight() const { return boxHeight_; }
    bool operator==(const CoverResizeImage& o) const {
        return provider_->cacheKey() == o.provider_->cacheKey() && boxWidth_ == o.boxWidth_ &&
               boxHeight_ == o.boxHeight_;
    }

private:
    std::shared_ptr<platform::image::ImageSource> provider_;
    std::optional<int> boxWidth_;
    std::optional<int> boxHeight_;
};

}  // namespace quorvane
