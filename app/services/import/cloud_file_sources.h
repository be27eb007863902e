#pragma once
// Sources of image files besides the photo library. On this desktop build
// the only available one is the files on this computer ("native_files"),
// through the desktop's open dialog.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/photo/picked_file.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class CloudFileSource {
public:
    virtual ~CloudFileSource() = default;
    virtual std::string id() const = 0;
    virtual std::string label() const = 0;
    virtual std::string subtitle() const = 0;
    virtual std::string icon() const = 0;
    virtual bool available() const { return true; }
    // The usable images picked, at most `max` when given; empty when the
    // member cancelled or nothing usable was left.
    virtual platform::Future<std::vector<PickedFile>> pickImages(std::optional<int> max = std::nullopt) = 0;
};

using CloudFileSources = std::vector<std::shared_ptr<CloudFileSource>>;

// Files on this computer.
class NativeFilesSource : public CloudFileSource {
public:
    // Files larger than this are left out of a pick.
    static constexpr std::uint64_t kReadLimit = 50ull * 1024 * 1024;
    std::string id() const override { return "native_files"; }
    std::string label() const override { return "Files"; }
    std::string subtitle() const override { return "Browse files on this computer"; }
    std::string icon() const override { return "folder-symbolic"; }
    platform::Future<std::vector<PickedFile>> pickImages(std::optional<int> max = std::nullopt) override;
};

// What a chooser gave, narrowed to image files within the read limit, cut to `max`.
std::vector<PickedFile> usablePickedImages(const std::vector<std::string>& paths, std::optional<int> max);

// The registered sources that are available here, in registration order.
extern const platform::Provider<CloudFileSources> availableCloudFileSourcesProvider;

}  // namespace quorvane
