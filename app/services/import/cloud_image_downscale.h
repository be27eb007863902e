#pragma once
// Re-encoding of picked and dropped images before they are staged: no wider
// than 2400 pixels, JPEG quality 85, on the imaging workers. The files are
// done one after another, each waiting for its worker.
#include <cstdint>
#include <optional>
#include <vector>

#include "app/models/photo/picked_file.h"
#include "platform/async/future.h"
#include "platform/time/clock.h"

namespace quorvane {

inline constexpr int kDownscaleMaxWidth = 2400;
inline constexpr int kDownscaleJpegQuality = 85;

// What the re-encoding worker is sent.
struct DownscaleRequest {
    std::vector<std::uint8_t> bytes;
    int maxWidth = kDownscaleMaxWidth;
    int quality = kDownscaleJpegQuality;
    // Everything goes: EXIF, ICC profile, text chunks (the orientation is
    // applied to the pixels first).
    bool stripMetadata = false;
};

// The worker's body; none when the bytes do not decode.
std::optional<std::vector<std::uint8_t>> downscaleBytes(const DownscaleRequest& request);

// Same length and order as `files`: each the re-encoded image when that made
// it smaller, else the input file. Metadata stays. In memory, or written to
// the session's private temporary directory as "cloud_<us>_<index>.jpg".
platform::Future<std::vector<PickedFile>> downscaleCloudImages(std::vector<PickedFile> files, bool inMemory,
                                                               const platform::Clock& clock = platform::Clock::system());

// The re-encoded files, stripped of metadata, in input order, held in
// memory; files that could not be read or decoded are left out.
platform::Future<std::vector<PickedFile>> downscaleDroppedImagesInMemory(
    std::vector<PickedFile> files, const platform::Clock& clock = platform::Clock::system());

}  // namespace quorvane
