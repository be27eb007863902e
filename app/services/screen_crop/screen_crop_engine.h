#pragma once
// The heavy half of the screen crop: decoding a photo, optionally finding
// the screen in it, a display preview, and the straightened cut-out of the
// full-resolution photo as a new JPEG. Each operation runs on one imaging
// worker and exchanges plain records with it.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/services/screen_crop/crop_quad.h"
#include "platform/async/future.h"
#include "platform/image/rgb_raster.h"
#include "platform/state/provider_types.h"

namespace quorvane {

// Whether the engine looks for the screen at all. Off: the detector is
// built and tested but idle, and the crop page starts from the inset.
inline constexpr bool screenCropCanDetect = false;

inline constexpr int kScreenCropPreviewSide = 1400;
inline constexpr int kScreenCropPreviewQuality = 85;
inline constexpr int kScreenCropResultQuality = 92;

enum class ScreenCropChoice { original, cropped };

struct ScreenCropPrepareRequest {
    std::vector<std::uint8_t> bytes;
    bool detect = false;
};

struct ScreenCropWarpRequest {
    std::vector<std::uint8_t> bytes;
    CropQuad quad;  // normalised
};

struct ScreenCropPrepared {
    std::vector<std::uint8_t> preview;  // JPEG
    int width = 0;                      // of the upright full photo
    int height = 0;
    std::optional<CropQuad> detected;  // normalised
};

// Any format the codec reads; none for bytes that do not decode.
std::optional<ScreenCropPrepared> prepareScreenCropSync(const ScreenCropPrepareRequest& request);
// None for undecodable bytes or a quadrilateral that is not convex; throws
// std::logic_error for collinear corners.
std::optional<std::vector<std::uint8_t>> warpScreenCropSync(const ScreenCropWarpRequest& request);

class ScreenCropEngine {
public:
    platform::Future<std::optional<ScreenCropPrepared>> prepare(std::vector<std::uint8_t> bytes, bool detect) const;
    // `bytes` are the photo as it was picked, never the preview.
    platform::Future<std::optional<std::vector<std::uint8_t>>> warp(std::vector<std::uint8_t> bytes,
                                                                    CropQuad normalizedQuad) const;
};

extern const platform::Provider<std::shared_ptr<const ScreenCropEngine>> screenCropEngineProvider;

}  // namespace quorvane
