#pragma once
// Where CE certificate files come from on this desktop: the file test, the
// reader of dropped or picked files (sizes first, so a file over the limit
// is never read; reading on a worker), the texts a capture says about a
// batch, and the sources this platform does not have (a folder, a drive,
// the touch add sheet).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/views/settings/credentials/bulk/ce_bulk_controller.h"
#include "platform/async/future.h"

namespace quorvane {

// "pdf", "jpg", "jpeg", "png", "heic" or "webp" after the last dot, in any case.
bool isCeFile(const std::string& fileName);
std::vector<std::string> onlyCeFiles(const std::vector<std::string>& fileNames);

// A file the system handed over: its path, the type it reported ("" when
// none) and, when it carries them, its bytes.
struct CeFileHandle {
    std::string path;
    std::string mimeType;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
};

struct CeReadFiles {
    std::vector<CeCaptureFile> files;
    // Files that could not be read, left out.
    int unreadable = 0;
};

// Reads the handles in order on a worker: the name after the last "/", the
// size before the bytes (a file over 5 MB keeps its size only), the type
// from the name and the reported type.
platform::Future<CeReadFiles> readCeFiles(std::vector<CeFileHandle> handles);
CeReadFiles readCeFilesNow(const std::vector<CeFileHandle>& handles);

// "Added the first 100 of 150. Drop the rest in another batch."
std::string ceDropCapMessage(std::size_t accepted, std::size_t found);
// "Up to 100 certificates at a time. Added the first 37."
std::string ceBatchCapMessage(std::size_t accepted);
// "Could not read 2 of those files."
std::string ceUnreadableMessage(int unreadable);

// This platform adds certificates by dropping or picking them.
inline constexpr bool ceUsesTouchAdd = false;
inline constexpr bool ceDriveAvailable = false;

}  // namespace quorvane
