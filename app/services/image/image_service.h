#pragma once
// Rotation of staged photos on the imaging workers, and the check the
// staging code runs before it accepts files.
#include <cstdint>
#include <optional>
#include <vector>

#include "app/models/photo/picked_file.h"
#include "platform/async/future.h"

namespace quorvane {

using ImageBytes = std::vector<std::uint8_t>;

inline constexpr int kRotateJpegQuality = 90;

// What the rotation worker is sent.
struct RotateImageRequest {
    ImageBytes bytes;
    int quarterTurns = 1;  // 1 to 3, clockwise
    int quality = kRotateJpegQuality;
};

// The worker's body: decoded, turned upright by its orientation, rotated
// clockwise, JPEG at the request's quality. None when it does not decode.
std::optional<ImageBytes> rotateEncodedImage(const RotateImageRequest& request);

// Rotated clockwise by `quarterTurns` (taken by its two lowest bits, so -1
// is 3). Zero gives the input at once, without a worker. None when the image
// does not decode or the worker fails.
platform::Future<std::optional<ImageBytes>> rotateImageBytes(ImageBytes bytes, int quarterTurns);

struct DecodablePartition {
    std::vector<PickedFile> decodable;
    std::vector<PickedFile> undecodable;
};

// The display engine here reads every format the pickers offer, so every
// file counts as decodable and nothing is ever warned about.
DecodablePartition partitionBrowserDecodable(const std::vector<PickedFile>& files);

}  // namespace quorvane
