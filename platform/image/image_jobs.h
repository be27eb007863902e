#pragma once
// Image work off the UI thread: each job takes its bytes by value, runs on
// the imaging pool (at most min(cores, 4) threads) and answers on the
// calling loop.
#include "platform/async/future.h"
#include "platform/async/worker_pool.h"
#include "platform/image/image_codec.h"

namespace platform::image {

WorkerPool& imagingPool();

// Throws ImageError through the future.
Future<SanitizedImage> sanitizeForUploadAsync(Bytes bytes, std::uint64_t maxPixels = kDefaultMaxPixels);
Future<std::optional<Bytes>> downscaleToJpegAsync(Bytes bytes, int maxWidth, int quality, bool stripMetadata);
Future<std::optional<Bytes>> rotateToJpegAsync(Bytes bytes, int quarterTurns, int quality);
Future<std::optional<RgbaImage>> decodeRgbaAtWidthAsync(Bytes bytes, int width);

}  // namespace platform::image
