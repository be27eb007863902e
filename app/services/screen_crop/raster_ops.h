#pragma once
// Pixel work of the screen crop in plain C++: the area-averaging resampler
// and the perspective warp.
#include <optional>

#include "app/services/screen_crop/crop_quad.h"
#include "platform/image/rgb_raster.h"

namespace quorvane {

using platform::image::RgbImage;

// Every target pixel is the mean of the source area it covers, partly
// covered source pixels counted by the share they cover. Never enlarges:
// a target side above the source's is taken as the source's.
RgbImage resampleArea(const RgbImage& source, int width, int height);

// The screen inside `normalizedQuad` cut out and straightened into a
// rectangle of the quadrilateral's output size, sampled bilinearly. None
// for a quadrilateral that is not convex; throws std::logic_error for
// collinear corners.
std::optional<RgbImage> warpImage(const RgbImage& source, const CropQuad& normalizedQuad);

}  // namespace quorvane
