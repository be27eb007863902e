#include "app/services/import/cloud_file_sources.h"

#include <filesystem>
#include <system_error>

#include "app/services/import/cloud_image_downscale.h"
#include "embedding/app/clients/file_selector_client.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

bool nativeImageExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".heic" || ext == ".heif" || ext == ".webp";
}

}  // namespace

std::vector<PickedFile> usablePickedImages(const std::vector<std::string>& paths, std::optional<int> max) {
    std::vector<PickedFile> out;
    for (const std::string& path : paths) {
        if (max && static_cast<int>(out.size()) >= *max) break;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec) || !nativeImageExtension(path)) continue;
        const auto size = std::filesystem::file_size(path, ec);
        if (ec || size > NativeFilesSource::kReadLimit) continue;
        out.push_back(PickedFile::onDisk(path, std::nullopt, size));
    }
    return out;
}

platform::Future<std::vector<PickedFile>> NativeFilesSource::pickImages(std::optional<int> max) {
    embedding::OpenFileOptions options;
    options.multiple = true;
    options.title = "Choose photos";
    options.typeGroups.push_back({"Images",
                                  {"jpg", "jpeg", "png", "heic", "heif", "webp"},
                                  {"image/jpeg", "image/png", "image/heic", "image/heif", "image/webp"}});
    embedding::FileSelectorClient client;
    auto opening = client.openFiles(options);
    auto paths = co_await std::move(opening);
    std::vector<PickedFile> usable = usablePickedImages(paths, max);
    if (usable.empty()) co_return usable;
    auto preparing = downscaleCloudImages(std::move(usable), false);
    auto prepared = co_await std::move(preparing);
    co_return prepared;
}

const platform::Provider<CloudFileSources> availableCloudFileSourcesProvider(
    "availableCloudFileSourcesProvider", [](platform::Ref) {
        CloudFileSources all{std::make_shared<NativeFilesSource>()};
        CloudFileSources available;
        for (auto& s : all)
            if (s->available()) available.push_back(s);
        return available;
    });

}  // namespace quorvane
