#include "app/views/cases/create/case_photo_picker.h"

#include "app/services/import/cloud_file_sources.h"
#include "app/utils/temporary_files.h"
#include "embedding/app/clients/file_selector_client.h"
#include "platform/image/display_decode.h"
#include "platform/image/image_jobs.h"
#include "platform/state/providers.h"

namespace quorvane {

platform::Future<std::vector<PickedFile>> limitPickedImageWidth(std::vector<PickedFile> files) {
    std::vector<PickedFile> out;
    for (PickedFile& file : files) {
        // Only the header is needed to decide; the bytes are read off the loop.
        auto reading = platform::image::imagingPool().run([file]() -> std::optional<std::vector<std::uint8_t>> {
            try {
                return file.readBytes();
            } catch (...) {
                return std::nullopt;
            }
        });
        auto bytes = co_await std::move(reading);
        if (!bytes) {
            out.push_back(std::move(file));
            continue;
        }
        auto header = platform::image::readDisplayHeader(*bytes);
        if (!header || header->width <= kPickerMaxWidth) {
            out.push_back(std::move(file));
            continue;
        }
        auto encoding =
            platform::image::downscaleToJpegAsync(std::move(*bytes), kPickerMaxWidth, kPickerJpegQuality, false);
        auto encoded = co_await std::move(encoding);
        std::optional<TemporaryFileHandle> saved;
        if (encoded) saved = saveBytesToTemporaryFile(*encoded, uniqueTemporaryFileName("picked"));
        if (saved) {
            out.push_back(PickedFile::onDisk(saved->path, std::string("image/jpeg"), saved->size));
        } else {
            out.push_back(std::move(file));
        }
    }
    co_return out;
}

platform::Future<std::vector<PickedFile>> ImagePickerCasePhotoPicker::pickGallery() {
    embedding::OpenFileOptions options;
    options.multiple = true;
    options.title = "Choose photos";
    options.typeGroups.push_back({"Images",
                                  {"jpg", "jpeg", "png", "heic", "heif", "webp", "gif", "tif", "tiff", "bmp"},
                                  {"image/jpeg", "image/png", "image/heic", "image/heif", "image/webp", "image/gif",
                                   "image/tiff", "image/bmp"}});
    embedding::FileSelectorClient client;
    auto opening = client.openFiles(options);
    auto paths = co_await std::move(opening);
    std::vector<PickedFile> files;
    for (const std::string& path : paths) files.push_back(PickedFile::onDisk(path));
    if (files.empty()) co_return files;
    auto limiting = limitPickedImageWidth(std::move(files));
    auto limited = co_await std::move(limiting);
    co_return limited;
}

platform::Future<std::optional<PickedFile>> ImagePickerCasePhotoPicker::pickCamera() {
    return platform::makeReadyFuture(std::optional<PickedFile>());
}

const platform::Provider<std::shared_ptr<CasePhotoPicker>> casePhotoPickerProvider(
    "casePhotoPickerProvider",
    [](platform::Ref) -> std::shared_ptr<CasePhotoPicker> { return std::make_shared<ImagePickerCasePhotoPicker>(); });

}  // namespace quorvane
