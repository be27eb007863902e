#include "app/utils/temporary_files.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace quorvane {

namespace {

std::mutex g_dirMutex;
std::string g_dir;
std::atomic<std::uint64_t> g_counter{0};
std::atomic<std::uint64_t> g_generation{0};

bool plainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
    for (char c : name)
        if (c == '/' || c == '\0' || c == '\\') return false;
    return true;
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Folders inside are emptied too; a link is removed, never followed.
void removeTree(const std::string& dir) {
    GDir* d = g_dir_open(dir.c_str(), 0, nullptr);
    if (d) {
        while (const char* entry = g_dir_read_name(d)) {
            gchar* path = g_build_filename(dir.c_str(), entry, nullptr);
            struct stat st {};
            if (::lstat(path, &st) == 0 && S_ISDIR(st.st_mode))
                removeTree(path);
            else
                g_unlink(path);
            g_free(path);
        }
        g_dir_close(d);
    }
    g_rmdir(dir.c_str());
}

// `name` inside the session's directory, made 0700; empty when it cannot be
// made or is not a folder of ours.
std::string privateSubdirectory(std::string_view name) {
    const std::string root = temporaryDirectory();
    if (root.empty()) return {};
    const std::string dir = root + "/" + std::string(name);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
    return dir;
}

}  // namespace

std::string temporaryDirectory() {
    std::lock_guard lock(g_dirMutex);
    if (!g_dir.empty() && g_file_test(g_dir.c_str(), G_FILE_TEST_IS_DIR)) return g_dir;
    // Made 0700 under a name of our own.
    gchar* made = g_dir_make_tmp("quorvane-XXXXXX", nullptr);
    g_dir = made ? made : "";
    g_free(made);
    return g_dir;
}

void removeTemporaryFiles() {
    ++g_generation;
    std::lock_guard lock(g_dirMutex);
    if (!g_dir.empty()) removeTree(g_dir);
    g_dir.clear();
}

std::optional<TemporaryFileHandle> saveBytesToTemporaryFile(const std::vector<std::uint8_t>& bytes,
                                                            std::string_view fileName) {
    return saveBytesToTemporaryFile(bytes, fileName, {}, false);
}

std::optional<TemporaryFileHandle> saveBytesToTemporaryFile(const std::vector<std::uint8_t>& bytes,
                                                            std::string_view fileName, std::string_view folder,
                                                            bool flushToDisk) {
    try {
        if (!plainFileName(fileName)) return std::nullopt;
        if (!folder.empty() && !plainFileName(folder)) return std::nullopt;
        const std::string dir = folder.empty() ? temporaryDirectory() : privateSubdirectory(folder);
        if (dir.empty()) return std::nullopt;
        const std::string path = dir + "/" + std::string(fileName);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return std::nullopt;
        const bool ok = writeAll(fd, bytes.data(), bytes.size()) && (!flushToDisk || ::fsync(fd) == 0);
        const bool closed = ::close(fd) == 0;
        if (!ok || !closed) {
            ::unlink(path.c_str());
            return std::nullopt;
        }
        return TemporaryFileHandle{path, std::string(fileName), bytes.size()};
    } catch (...) {
        return std::nullopt;
    }
}

std::string temporaryFolderPath(std::string_view folder) {
    if (folder.empty() || !plainFileName(folder)) return {};
    std::lock_guard lock(g_dirMutex);
    if (g_dir.empty()) return {};
    return g_dir + "/" + std::string(folder);
}

std::uint64_t temporaryFilesGeneration() { return g_generation.load(); }

void removeTemporaryFolder(std::string_view folder) { removeRetiredTemporaryFolder(retireTemporaryFolder(folder)); }

std::string retireTemporaryFolder(std::string_view folder) {
    ++g_generation;
    return temporaryFolderPath(folder);
}

void removeRetiredTemporaryFolder(const std::string& dir) {
    if (dir.empty()) return;
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode))
        removeTree(dir);
    else
        g_unlink(dir.c_str());
}

std::string uniqueTemporaryFileName(std::string_view prefix, const platform::Clock& clock) {
    const std::uint64_t n = ++g_counter;
    return std::string(prefix) + "_" + std::to_string(clock.now().microsecondsSinceEpoch()) + "_" + std::to_string(n) +
           ".jpg";
}

}  // namespace quorvane
