#include "app/services/import/cloud_image_downscale.h"

#include <cctype>
#include <exception>
#include <string>

#include "app/utils/temporary_files.h"
#include "platform/async/developer_lines.h"
#include "platform/async/errors.h"
#include "platform/image/image_jobs.h"
#include "platform/base/ascii.h"

namespace quorvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

platform::Future<std::optional<Bytes>> runDownscaleWorker(DownscaleRequest request) {
    return platform::image::imagingPool().run([request = std::move(request)] { return downscaleBytes(request); });
}

bool endsWithJpegExtension(const std::string& fileName) {
    const std::string name = platform::asciiLower(fileName);
    auto endsWith = [&](std::string_view suffix) {
        return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    return endsWith(".jpg") || endsWith(".jpeg");
}

}  // namespace

std::optional<Bytes> downscaleBytes(const DownscaleRequest& request) {
    return platform::image::downscaleToJpeg(request.bytes, request.maxWidth, request.quality, request.stripMetadata);
}

platform::Future<std::vector<PickedFile>> downscaleCloudImages(std::vector<PickedFile> files, bool inMemory,
                                                               const platform::Clock& clock) {
    std::vector<PickedFile> out;
    out.reserve(files.size());
    for (std::size_t index = 0; index < files.size(); ++index) {
        const PickedFile& file = files[index];
        std::optional<Bytes> input;
        try {
            input = file.readBytes();
        } catch (const std::exception&) {
            out.push_back(file);
            continue;
        }
        const std::size_t inputLength = input->size();
        std::optional<Bytes> result;
        try {
            auto pending = runDownscaleWorker(DownscaleRequest{std::move(*input), kDownscaleMaxWidth,
                                                               kDownscaleJpegQuality, false});
            result = co_await std::move(pending);
        } catch (...) {
            result.reset();
        }
        if (!result || result->size() >= inputLength) {
            out.push_back(file);
            continue;
        }
        const std::string name =
            "cloud_" + std::to_string(clock.now().microsecondsSinceEpoch()) + "_" + std::to_string(index) + ".jpg";
        if (inMemory) {
            out.push_back(PickedFile::inMemory(name, std::move(*result), "image/jpeg"));
            continue;
        }
        // A private directory and an exclusive, no-follow create: nobody
        // else can read the pick or plant a file under its name.
        auto saved = saveBytesToTemporaryFile(*result, name);
        if (!saved) {
            out.push_back(file);
            continue;
        }
        out.push_back(PickedFile::onDisk(saved->path, "image/jpeg", saved->size));
    }
    co_return out;
}

platform::Future<std::vector<PickedFile>> downscaleDroppedImagesInMemory(std::vector<PickedFile> files,
                                                                         const platform::Clock& clock) {
    std::vector<PickedFile> out;
    for (std::size_t index = 0; index < files.size(); ++index) {
        const PickedFile& file = files[index];
        std::optional<Bytes> result;
        std::exception_ptr failure;
        try {
            Bytes input = file.readBytes();
            auto pending = runDownscaleWorker(DownscaleRequest{std::move(input), kDownscaleMaxWidth,
                                                               kDownscaleJpegQuality, true});
            result = co_await std::move(pending);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            platform::DeveloperLines::write("downscaleDroppedImagesInMemory: skipping drop " + file.name() +
                                            " after a decode/strip failure: " + platform::describeError(failure));
            continue;
        }
        if (!result) {
            platform::DeveloperLines::write("downscaleDroppedImagesInMemory: skipping undecodable drop " + file.name());
            continue;
        }
        std::string name = file.name();
        if (!endsWithJpegExtension(name)) name += ".jpg";
        const std::string path =
            "drop_" + std::to_string(clock.now().microsecondsSinceEpoch()) + "_" + std::to_string(index) + "/" + name;
        out.push_back(PickedFile::inMemory(path, std::move(*result), "image/jpeg"));
    }
    co_return out;
}

}  // namespace quorvane
