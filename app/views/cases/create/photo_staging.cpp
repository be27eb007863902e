#include "app/views/cases/create/photo_staging.h"

#include <set>

#include "app/config/imaging/drop_image_downscale_config.h"
#include "app/services/import/cloud_image_downscale.h"
#include "app/services/image/image_service.h"
#include "app/views/cases/components/photo_card.h"
#include "app/views/photo/uploader_controller.h"
#include "platform/state/providers.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

std::string skippedUndecodableMessage(int count) {
    return count == 1 ? "1 photo can't be shown here and was skipped."
                      : std::to_string(count) + " photos can't be shown here and were skipped.";
}

void showPhotoWarning(Gtk::Widget& context, const std::string& text, platform::Duration duration) {
    platform::SnackbarHost* host = photoSnackbarHost(context);
    if (!host) return;
    platform::SnackbarOptions o;
    o.message = text;
    o.colorRole = "warning";
    o.duration = duration;
    host->showSnackbar(std::move(o));
}

platform::Future<void> stagePickedPhotos(Gtk::Widget& context, platform::ProviderContainer& container,
                                         std::vector<PickedFile> files, bool runPreviews,
                                         platform::WidgetLifetime::Token alive) {
    if (files.empty() || !alive) co_return;
    DecodablePartition parts = partitionBrowserDecodable(files);
    if (!parts.undecodable.empty())
        showPhotoWarning(context, skippedUndecodableMessage(static_cast<int>(parts.undecodable.size())));
    if (parts.decodable.empty()) co_return;
    auto controller = platform::notifier(container, uploaderControllerProvider);
    auto staging = controller->uploadMedia(runPreviews, std::move(parts.decodable));
    co_await std::move(staging);
}

namespace {

platform::Future<void> stageDedupedPhotos(Gtk::Widget& context, platform::ProviderContainer& container,
                                          std::vector<PickedFile> dropped, std::shared_ptr<PhotoDropMemory> memory,
                                          bool runPreviews, platform::WidgetLifetime::Token alive) {
    auto controller = platform::notifier(container, uploaderControllerProvider);
    std::vector<StagedFile> staged = controller->state().files;
    std::set<std::string> stagedPaths;
    for (const auto& f : staged) stagedPaths.insert(f->path);
    for (auto it = memory->keys.begin(); it != memory->keys.end();)
        it = stagedPaths.count(it->second) ? std::next(it) : memory->keys.erase(it);
    std::set<std::string> known;
    for (const auto& [key, path] : memory->keys) known.insert(key);
    for (const auto& f : staged) {
        auto keying = dropDedupeKey(*f);
        auto key = co_await std::move(keying);
        known.insert(key);
    }
    if (!alive) co_return;
    std::vector<std::pair<PickedFile, std::string>> kept;
    for (PickedFile& file : dropped) {
        auto keying = dropDedupeKey(file);
        auto key = co_await std::move(keying);
        if (!alive) co_return;
        // Known at once, so a file twice in one drop is kept once.
        if (!known.insert(key).second) continue;
        kept.emplace_back(std::move(file), key);
    }
    if (kept.empty() || !alive) co_return;
    const bool downscale = platform::read(container, dropImageDownscaleEnabledProvider);
    std::vector<std::pair<PickedFile, std::string>> ready;
    for (auto& [file, key] : kept) {
        if (!downscale) {
            ready.emplace_back(file, key);
            continue;
        }
        auto shrinking = downscaleDroppedImagesInMemory({file});
        auto shrunk = co_await std::move(shrinking);
        if (!alive) co_return;
        if (!shrunk.empty()) ready.emplace_back(std::move(shrunk.front()), key);
    }
    if (ready.size() < kept.size()) showPhotoWarning(context, kDroppedUndecodableText);
    if (ready.empty() || !alive) co_return;
    std::vector<PickedFile> files;
    for (const auto& [file, key] : ready) files.push_back(file);
    auto staging = stagePickedPhotos(context, container, std::move(files), runPreviews, alive);
    co_await std::move(staging);
    if (!alive) co_return;
    const UploaderState after = controller->state();
    for (const auto& [file, key] : ready)
        if (after.indexOfPath(file.path) >= 0) memory->keys[key] = file.path;
}

}  // namespace

platform::Future<void> stageDroppedPhotos(Gtk::Widget& context, platform::ProviderContainer& container,
                                          std::vector<DroppedItem> items, std::shared_ptr<PhotoDropMemory> memory,
                                          bool runPreviews, platform::WidgetLifetime::Token alive) {
    const bool anything = !items.empty();
    auto collecting = collectDroppedImagesFromDisk(std::move(items));
    auto images = co_await std::move(collecting);
    if (!alive) co_return;
    const int taken = static_cast<int>(images.staged.size());
    if (taken < images.found) showPhotoWarning(context, droppedFilesCappedMessage(taken, images.found));
    if (taken > 0) {
        auto deduping =
            stageDedupedPhotos(context, container, std::move(images.staged), std::move(memory), runPreviews, alive);
        co_await std::move(deduping);
    } else if (anything) {
        showPhotoWarning(context, kOnlyPhotosText, std::chrono::seconds(3));
    }
}

}  // namespace quorvane
