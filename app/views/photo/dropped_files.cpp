#include "app/views/photo/dropped_files.h"

#include <gio/gio.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/async/best_effort.h"
#include "platform/async/worker_pool.h"

namespace quorvane {

namespace {

platform::WorkerPool& dropPool() {
    static platform::WorkerPool pool(1);
    return pool;
}

std::string lowerText(const std::string& text) {
    gchar* lower = g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size()));
    std::string out = lower ? lower : text;
    g_free(lower);
    return out;
}

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Regular files of one folder and, while `depth` allows, of its
// subfolders, in the order the file system gives them. A file-system error
// ends that folder's listing.
void walkDiskFolder(GFile* folder, const std::string& folderPath, int depth, std::vector<PickedFile>& out) {
    // Name and type only: the type then comes with the directory entry and
    // no file is looked at one by one (the length is read when it is needed).
    GFileEnumerator* entries =
        g_file_enumerate_children(folder, G_FILE_ATTRIBUTE_STANDARD_NAME "," G_FILE_ATTRIBUTE_STANDARD_TYPE,
                                  G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr);
    if (!entries) return;
    while (GFileInfo* info = g_file_enumerator_next_file(entries, nullptr, nullptr)) {
        const GFileType type = g_file_info_get_file_type(info);
        const char* name = g_file_info_get_name(info);
        if (name && type == G_FILE_TYPE_REGULAR) {
            out.push_back(PickedFile::onDisk(folderPath + "/" + name));
        } else if (name && type == G_FILE_TYPE_DIRECTORY && depth < kDroppedFolderDepth) {
            GFile* child = g_file_get_child(folder, name);
            walkDiskFolder(child, folderPath + "/" + name, depth + 1, out);
            g_object_unref(child);
        }
        // Links are neither followed nor taken: one could lead anywhere.
        g_object_unref(info);
    }
    g_object_unref(entries);
}

// None when the folder is not on disk or checking it failed.
std::optional<std::vector<PickedFile>> listFolderFromDisk(const std::string& path, int depth) {
    if (path.empty()) return std::nullopt;
    GFile* folder = g_file_new_for_path(path.c_str());
    const GFileType type = g_file_query_file_type(folder, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr);
    std::optional<std::vector<PickedFile>> out;
    if (type == G_FILE_TYPE_DIRECTORY) {
        out.emplace();
        std::string folderPath = path;
        while (folderPath.size() > 1 && folderPath.back() == '/') folderPath.pop_back();
        walkDiskFolder(folder, folderPath, depth, *out);
    }
    g_object_unref(folder);
    return out;
}

struct DropWalk {
    std::function<bool(const PickedFile&)> isImage;
    int maxFiles = kMaxDroppedImages;
    DroppedImages result;

    void take(const PickedFile& file) {
        if (!isImage(file)) return;
        result.found += 1;
        if (static_cast<int>(result.staged.size()) >= maxFiles) return;
        result.staged.push_back(file);
        // The walk reads no lengths; the few files staged get theirs here.
        PickedFile& staged = result.staged.back();
        if (!staged.isInMemory() && staged.length == 0) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(staged.path, ec);
            if (!ec) staged.length = size;
        }
    }
};

platform::Future<void> walkDroppedItems(std::shared_ptr<DropWalk> walk, std::vector<DroppedItem> items, int depth) {
    for (auto& item : items) {
        if (!item.isFolder) {
            walk->take(item.file);
            continue;
        }
        if (depth >= kDroppedFolderDepth) continue;
        std::optional<std::vector<PickedFile>> listed;
        try {
            auto listF = dropPool().run([path = item.file.path, depth] { return listFolderFromDisk(path, depth + 1); });
            listed = co_await std::move(listF);
        } catch (...) {
            platform::noteIgnoredFailure("dropped folder listing", std::current_exception());
        }
        if (listed) {
            for (const auto& f : *listed) walk->take(f);
            continue;
        }
        auto childrenF = walkDroppedItems(walk, std::move(item.children), depth + 1);
        co_await std::move(childrenF);
    }
}

void walkChildLists(const std::vector<DroppedItem>& items, int depth, DropWalk& walk) {
    for (const auto& item : items) {
        if (!item.isFolder)
            walk.take(item.file);
        else if (depth < kDroppedFolderDepth)
            walkChildLists(item.children, depth + 1, walk);
    }
}

struct KeyFacts {
    std::int64_t length = -1;
    std::string digest;
};

KeyFacts contentFacts(const PickedFile& file) {
    KeyFacts facts;
    GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
    if (file.bytes) {
        facts.length = static_cast<std::int64_t>(file.bytes->size());
        g_checksum_update(sum, file.bytes->data(), static_cast<gssize>(file.bytes->size()));
        facts.digest = g_checksum_get_string(sum);
    } else {
        std::error_code ec;
        const auto size = std::filesystem::file_size(file.path, ec);
        if (!ec) facts.length = static_cast<std::int64_t>(size);
        std::ifstream in(file.path, std::ios::binary);
        if (in) {
            std::array<char, 1 << 16> chunk;
            while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0)
                g_checksum_update(sum, reinterpret_cast<const guchar*>(chunk.data()), in.gcount());
            if (!in.bad()) facts.digest = g_checksum_get_string(sum);
        }
    }
    g_checksum_free(sum);
    return facts;
}

}  // namespace

bool isDroppedImageFile(const PickedFile& file) {
    if (file.mimeType && lowerText(*file.mimeType).rfind("image/", 0) == 0) return true;
    const std::string name = lowerText(file.name());
    for (const char* ext : {".jpg", ".jpeg", ".png", ".webp", ".heic", ".heif", ".gif", ".bmp"})
        if (endsWith(name, ext)) return true;
    return false;
}

platform::Future<DroppedImages> collectDroppedImagesFromDisk(std::vector<DroppedItem> items,
                                                             std::function<bool(const PickedFile&)> isImage,
                                                             int maxFiles) {
    auto walk = std::make_shared<DropWalk>();
    walk->isImage = std::move(isImage);
    walk->maxFiles = maxFiles;
    auto walkF = walkDroppedItems(walk, std::move(items), 0);
    co_await std::move(walkF);
    co_return walk->result;
}

DroppedImages collectDroppedImages(const std::vector<DroppedItem>& items) {
    DropWalk walk;
    walk.isImage = isDroppedImageFile;
    walk.maxFiles = 1;
    walkChildLists(items, 0, walk);
    return walk.result;
}

platform::Future<std::string> dropDedupeKey(PickedFile file) {
    std::string name = file.name().empty() ? file.path : file.name();
    const auto cut = name.find_last_of("/\\");
    if (cut != std::string::npos) name = name.substr(cut + 1);
    name = lowerText(name);
    auto factsF = dropPool().run([file = std::move(file)] { return contentFacts(file); });
    KeyFacts facts = co_await std::move(factsF);
    co_return name + ":" + std::to_string(facts.length) + ":" + facts.digest;
}

std::string droppedFilesCappedMessage(int staged, int found) {
    return "Added the first " + std::to_string(staged) + " of " + std::to_string(found) + " " +
           (staged == 1 ? "photo" : "photos") + ". Drop the rest in another batch.";
}

}  // namespace quorvane
