#include "app/services/image/image_service.h"

#include "platform/image/image_jobs.h"

namespace quorvane {

std::optional<ImageBytes> rotateEncodedImage(const RotateImageRequest& request) {
    return platform::image::rotateToJpeg(request.bytes, request.quarterTurns & 3, request.quality);
}

platform::Future<std::optional<ImageBytes>> rotateImageBytes(ImageBytes bytes, int quarterTurns) {
    const int turns = quarterTurns & 3;
    if (turns == 0) return platform::makeReadyFuture(std::optional<ImageBytes>(std::move(bytes)));
    RotateImageRequest request{std::move(bytes), turns, kRotateJpegQuality};
    auto job = platform::image::imagingPool().run(
        [request = std::move(request)] { return rotateEncodedImage(request); });
    // Anything the worker throws (out of memory, an encoder fault) is none too.
    return job.catchError([](std::exception_ptr) { return std::optional<ImageBytes>(); });
}

DecodablePartition partitionBrowserDecodable(const std::vector<PickedFile>& files) {
    return DecodablePartition{files, {}};
}

}  // namespace quorvane
