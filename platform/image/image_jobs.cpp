#include "platform/image/image_jobs.h"

#include <algorithm>
#include <thread>

namespace platform::image {

WorkerPool& imagingPool() {
    static WorkerPool pool(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    return pool;
}

Future<SanitizedImage> sanitizeForUploadAsync(Bytes bytes, std::uint64_t maxPixels) {
    return imagingPool().run(
        [bytes = std::move(bytes), maxPixels] { return sanitizeForUpload(bytes, maxPixels); });
}

Future<std::optional<Bytes>> downscaleToJpegAsync(Bytes bytes, int maxWidth, int quality, bool stripMetadata) {
    return imagingPool().run([bytes = std::move(bytes), maxWidth, quality, stripMetadata] {
        return downscaleToJpeg(bytes, maxWidth, quality, stripMetadata);
    });
}

Future<std::optional<Bytes>> rotateToJpegAsync(Bytes bytes, int quarterTurns, int quality) {
    return imagingPool().run(
        [bytes = std::move(bytes), quarterTurns, quality] { return rotateToJpeg(bytes, quarterTurns, quality); });
}

Future<std::optional<RgbaImage>> decodeRgbaAtWidthAsync(Bytes bytes, int width) {
    return imagingPool().run([bytes = std::move(bytes), width] { return decodeRgbaAtWidth(bytes, width); });
}

}  // namespace platform::image
