#pragma once
// A handle on an image the member picked or dropped: its path, the name
// shown for it (the path's last segment), an optional MIME type, and its
// bytes when they are already in memory. Staged photos are known by path.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/future.h"

namespace quorvane {

struct PickedFile {
    std::string path;
    std::optional<std::string> mimeType;
    std::optional<std::vector<std::uint8_t>> bytes;
    std::uint64_t length = 0;

    static PickedFile onDisk(std::string path, std::optional<std::string> mimeType = {}, std::uint64_t length = 0);
    static PickedFile inMemory(std::string path, std::vector<std::uint8_t> bytes, std::optional<std::string> mimeType);

    // The last segment of the path.
    std::string name() const;
    bool isInMemory() const { return bytes.has_value(); }
    // The bytes in memory, else the file's. Throws std::runtime_error when
    // the file cannot be read.
    std::vector<std::uint8_t> readBytes() const;

    friend bool operator==(const PickedFile&, const PickedFile&) = default;
};

// The bytes of each file, in order, read on the imaging pool: camera photos
// are megabytes each, too long a read for the window's thread. Fails as
// readBytes does.
platform::Future<std::vector<std::vector<std::uint8_t>>> readPickedFiles(std::vector<PickedFile> files);
platform::Future<std::vector<std::uint8_t>> readPickedFile(PickedFile file);

}  // namespace quorvane
