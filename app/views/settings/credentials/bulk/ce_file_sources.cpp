#include "app/views/settings/credentials/bulk/ce_file_sources.h"

#include <gio/gio.h>

#include <array>

#include "app/views/settings/credentials/widgets/vault_documents.h"
#include "platform/async/worker_pool.h"
#include "platform/base/ascii.h"

namespace quorvane {
namespace {

platform::WorkerPool& readingPool() {
    static platform::WorkerPool* pool = new platform::WorkerPool(1);
    return *pool;
}

// The file's size, or none when it cannot be asked.
std::optional<std::uint64_t> sizeOf(GFile* file) {
    GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_SIZE, G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    if (info == nullptr) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(g_file_info_get_size(info));
    g_object_unref(info);
    return size;
}

std::shared_ptr<const std::vector<std::uint8_t>> contentsOf(GFile* file) {
    char* data = nullptr;
    gsize length = 0;
    if (!g_file_load_contents(file, nullptr, &data, &length, nullptr, nullptr)) return nullptr;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(reinterpret_cast<std::uint8_t*>(data),
                                                             reinterpret_cast<std::uint8_t*>(data) + length);
    g_free(data);
    return bytes;
}

}  // namespace

bool isCeFile(const std::string& fileName) {
    static const std::array<const char*, 6> kinds = {"pdf", "jpg", "jpeg", "png", "heic", "webp"};
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string ending = platform::asciiLower(fileName.substr(dot + 1));
    for (const char* kind : kinds)
        if (ending == kind) return true;
    return false;
}

std::vector<std::string> onlyCeFiles(const std::vector<std::string>& fileNames) {
    std::vector<std::string> out;
    for (const auto& name : fileNames)
        if (isCeFile(name)) out.push_back(name);
    return out;
}

CeReadFiles readCeFilesNow(const std::vector<CeFileHandle>& handles) {
    CeReadFiles out;
    for (const CeFileHandle& handle : handles) {
        CeCaptureFile file;
        const auto slash = handle.path.rfind('/');
        file.name = slash == std::string::npos ? handle.path : handle.path.substr(slash + 1);
        file.contentType = contentTypeFor(file.name, handle.mimeType);
        if (handle.bytes) {
            file.sizeBytes = handle.bytes->size();
            if (file.sizeBytes <= CeBulkController::kMaxBytes) file.bytes = handle.bytes;
            out.files.push_back(std::move(file));
            continue;
        }
        GFile* gfile = g_file_new_for_path(handle.path.c_str());
        const auto size = sizeOf(gfile);
        if (size) {
            file.sizeBytes = *size;
            if (*size <= CeBulkController::kMaxBytes) file.bytes = contentsOf(gfile);
        }
        g_object_unref(gfile);
        if (!size || (file.sizeBytes <= CeBulkController::kMaxBytes && !file.bytes)) {
            ++out.unreadable;
            continue;
        }
        out.files.push_back(std::move(file));
    }
    return out;
}

platform::Future<CeReadFiles> readCeFiles(std::vector<CeFileHandle> handles) {
    return readingPool().run([handles = std::move(handles)] { return readCeFilesNow(handles); });
}

std::string ceDropCapMessage(std::size_t accepted, std::size_t found) {
    return "Added the first " + std::to_string(accepted) + " of " + std::to_string(found) +
           ". Drop the rest in another batch.";
}

std::string ceBatchCapMessage(std::size_t accepted) {
    return "Up to " + std::to_string(CeBulkController::kMaxItems) + " certificates at a time. Added the first " +
           std::to_string(accepted) + ".";
}

std::string ceUnreadableMessage(int unreadable) {
    return "Could not read " + std::to_string(unreadable) + " of those files.";
}

}  // namespace quorvane
