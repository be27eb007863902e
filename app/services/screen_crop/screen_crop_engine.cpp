#include "app/services/screen_crop/screen_crop_engine.h"

#include <algorithm>

#include "app/services/screen_crop/raster_ops.h"
#include "app/services/screen_crop/screen_rect_detector.h"
#include "platform/image/image_jobs.h"
#include "platform/state/providers.h"

namespace quorvane {

std::optional<ScreenCropPrepared> prepareScreenCropSync(const ScreenCropPrepareRequest& request) {
    auto upright = platform::image::decodeUprightRgb(request.bytes);
    if (!upright) return std::nullopt;
    ScreenCropPrepared out;
    out.width = upright->width;
    out.height = upright->height;
    if (request.detect) out.detected = ScreenRectDetector().detect(*upright);
    const int longer = std::max(upright->width, upright->height);
    if (longer > kScreenCropPreviewSide) {
        const double f = double(kScreenCropPreviewSide) / longer;
        const int w = upright->width >= upright->height ? kScreenCropPreviewSide
                                                         : std::max(1L, roundHalfAway(upright->width * f));
        const int h = upright->width >= upright->height ? std::max(1L, roundHalfAway(upright->height * f))
                                                         : kScreenCropPreviewSide;
        out.preview = platform::image::encodeRgbJpeg(resampleArea(*upright, w, h), kScreenCropPreviewQuality);
    } else {
        out.preview = platform::image::encodeRgbJpeg(*upright, kScreenCropPreviewQuality);
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> warpScreenCropSync(const ScreenCropWarpRequest& request) {
    auto upright = platform::image::decodeUprightRgb(request.bytes);
    if (!upright) return std::nullopt;
    auto straightened = warpImage(*upright, request.quad);
    if (!straightened) return std::nullopt;
    return platform::image::encodeRgbJpeg(*straightened, kScreenCropResultQuality);
}

platform::Future<std::optional<ScreenCropPrepared>> ScreenCropEngine::prepare(std::vector<std::uint8_t> bytes,
                                                                              bool detect) const {
    return platform::image::imagingPool().run(
        [request = ScreenCropPrepareRequest{std::move(bytes), detect}] { return prepareScreenCropSync(request); });
}

platform::Future<std::optional<std::vector<std::uint8_t>>> ScreenCropEngine::warp(std::vector<std::uint8_t> bytes,
                                                                                   CropQuad normalizedQuad) const {
    return platform::image::imagingPool().run([request = ScreenCropWarpRequest{std::move(bytes), normalizedQuad}] {
        return warpScreenCropSync(request);
    });
}

const platform::Provider<std::shared_ptr<const ScreenCropEngine>> screenCropEngineProvider(
    "screenCropEngineProvider", [](platform::Ref) {
        static const auto engine = std::make_shared<const ScreenCropEngine>();
        return engine;
    },
    platform::Lifetime::kept);

}  // namespace quorvane
