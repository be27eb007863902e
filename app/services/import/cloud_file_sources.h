#pragma once
// Sources of image files besides the photo library, their registry, and the
// one preparation of picked, shared and imported image files: accepted
// kinds, a read limit, the downscale, a staged limit. On this desktop build
// the only available source is the files on this computer ("native_files").
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/photo/picked_file.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace quorvane {

inline constexpr std::uint64_t kCloudReadLimit = 524288000;
inline constexpr std::uint64_t kCloudStagedLimit = 52428800;
inline const std::vector<std::string> kCloudImageExtensions{"jpg", "jpeg", "png", "heic", "heif", "webp"};

class CloudFileSource {
public:
    virtual ~CloudFileSource() = default;
    virtual std::string id() const = 0;
    virtual std::string label() const = 0;
    virtual std::string subtitle() const = 0;
    virtual std::string icon() const = 0;
    virtual bool available() const { return true; }
    // The prepared images picked, at most `max` when given; empty when the
    // member cancelled or nothing usable was left.
    virtual platform::Future<std::vector<PickedFile>> pickImages(std::optional<int> max = std::nullopt) = 0;
};

using CloudFileSources = std::vector<std::shared_ptr<CloudFileSource>>;

// Files on this computer.
class NativeFilesSource : public CloudFileSource {
public:
    std::string id() const override { return "native_files"; }
    std::string label() const override { return "Files"; }
    std::string subtitle() const override { return "Browse files on this computer"; }
    std::string icon() const override { return "folder-symbolic"; }
    platform::Future<std::vector<PickedFile>> pickImages(std::optional<int> max = std::nullopt) override;
};

// Google Drive in a browser: never available on the desktop.
class GoogleDriveWebSource : public CloudFileSource {
public:
    std::string id() const override { return "google_drive_web"; }
    std::string label() const override { return "Google Drive"; }
    std::string subtitle() const override { return ""; }
    std::string icon() const override { return "folder-remote-symbolic"; }
    bool available() const override { return false; }
    platform::Future<std::vector<PickedFile>> pickImages(std::optional<int> max = std::nullopt) override;
};

// The lower-cased extension of the name (else the path), or none.
std::optional<std::string> cloudFileExtension(const PickedFile& file);
// The accepted files, in order: an accepted extension and at most `maxBytes`.
// A file on disk must be a regular file itself (a link, a pipe or a device
// is left out) whose size can be read.
platform::Future<std::vector<PickedFile>> filterCloudImages(std::vector<PickedFile> files,
                                                            std::uint64_t maxBytes = kCloudReadLimit);
// Filtered, downscaled, and whatever is above `maxStagedBytes` left out.
platform::Future<std::vector<PickedFile>> prepareCloudImages(std::vector<PickedFile> files,
                                                             std::uint64_t maxReadBytes = kCloudReadLimit,
                                                             std::uint64_t maxStagedBytes = kCloudStagedLimit);
std::vector<PickedFile> filterCloudImagesNow(const std::vector<PickedFile>& files, std::uint64_t maxBytes);

// Replaces any registered source of the same id, at the end.
void registerCloudFileSource(std::shared_ptr<CloudFileSource> source);
// The registered sources that are available, in order.
CloudFileSources availableCloudFileSources();
extern const platform::Provider<CloudFileSources> availableCloudFileSourcesProvider;

}  // namespace quorvane
