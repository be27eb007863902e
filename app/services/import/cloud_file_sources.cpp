#include "app/services/import/cloud_file_sources.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>

#include "app/services/import/cloud_image_downscale.h"
#include "embedding/app/clients/file_selector_client.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

std::mutex g_cloudSourcesMutex;

CloudFileSources& registeredCloudSources() {
    static CloudFileSources sources{std::make_shared<NativeFilesSource>()};
    return sources;
}

// The size of a file on disk, itself a regular file (not followed through a link).
std::optional<std::uint64_t> regularFileSize(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::uint64_t> knownSize(const PickedFile& f) {
    if (f.bytes) return f.bytes->size();
    return regularFileSize(f.path);
}

}  // namespace

std::optional<std::string> cloudFileExtension(const PickedFile& file) {
    const std::string name = file.name().empty() ? file.path : file.name();
    const auto cut = name.find_last_of("/\\");
    const std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    const auto dot = last.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == last.size()) return std::nullopt;
    std::string ext = last.substr(dot + 1);
    ext = platform::asciiLower(ext);
    return ext;
}

std::vector<PickedFile> filterCloudImagesNow(const std::vector<PickedFile>& files, std::uint64_t maxBytes) {
    std::vector<PickedFile> out;
    for (const PickedFile& f : files) {
        const auto ext = cloudFileExtension(f);
        if (!ext || std::find(kCloudImageExtensions.begin(), kCloudImageExtensions.end(), *ext) ==
                        kCloudImageExtensions.end())
            continue;
        const auto size = knownSize(f);
        if (!size || *size > maxBytes) continue;
        PickedFile kept = f;
        if (!kept.bytes) kept.length = *size;
        out.push_back(std::move(kept));
    }
    return out;
}

platform::Future<std::vector<PickedFile>> filterCloudImages(std::vector<PickedFile> files, std::uint64_t maxBytes) {
    return platform::makeReadyFuture(filterCloudImagesNow(files, maxBytes));
}

platform::Future<std::vector<PickedFile>> prepareCloudImages(std::vector<PickedFile> files, std::uint64_t maxReadBytes,
                                                             std::uint64_t maxStagedBytes) {
    std::vector<PickedFile> accepted = filterCloudImagesNow(files, maxReadBytes);
    if (accepted.empty()) co_return accepted;
    auto downscaling = downscaleCloudImages(std::move(accepted), false);
    std::vector<PickedFile> downscaled = co_await std::move(downscaling);
    std::vector<PickedFile> out;
    for (PickedFile& f : downscaled) {
        // A size that cannot be read counts as small enough here: the file
        // passed the read limit above.
        const auto size = knownSize(f);
        if (size && *size > maxStagedBytes) continue;
        out.push_back(std::move(f));
    }
    co_return out;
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
    std::vector<PickedFile> picked;
    for (const std::string& p : paths) picked.push_back(PickedFile::onDisk(p));
    std::vector<PickedFile> usable = filterCloudImagesNow(picked, kCloudReadLimit);
    if (usable.empty()) co_return usable;
    if (max && *max >= 0 && static_cast<std::size_t>(*max) < usable.size()) usable.resize(static_cast<std::size_t>(*max));
    auto preparing = prepareCloudImages(std::move(usable));
    auto prepared = co_await std::move(preparing);
    co_return prepared;
}

platform::Future<std::vector<PickedFile>> GoogleDriveWebSource::pickImages(std::optional<int>) {
    return platform::makeReadyFuture(std::vector<PickedFile>{});
}

void registerCloudFileSource(std::shared_ptr<CloudFileSource> source) {
    if (!source) return;
    std::lock_guard lock(g_cloudSourcesMutex);
    CloudFileSources& all = registeredCloudSources();
    const std::string id = source->id();
    all.erase(std::remove_if(all.begin(), all.end(), [&](const auto& s) { return s->id() == id; }), all.end());
    all.push_back(std::move(source));
}

CloudFileSources availableCloudFileSources() {
    std::lock_guard lock(g_cloudSourcesMutex);
    CloudFileSources available;
    for (auto& s : registeredCloudSources())
        if (s->available()) available.push_back(s);
    return available;
}

const platform::Provider<CloudFileSources> availableCloudFileSourcesProvider(
    "availableCloudFileSourcesProvider", [](platform::Ref) { return availableCloudFileSources(); });

}  // namespace quorvane
