#include "platform/fs/set_aside.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

namespace platform {

std::string utcFileStamp(WallTime t) {
    std::time_t secs = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
    std::tm tm{};
    ::gmtime_r(&secs, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

bool renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without no-replace renames: check, then rename, which
    // races only with whoever else writes the folder.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

std::string setAsideCorrupt(const std::string& path, const std::string& stamp) {
    for (int n = 0; n < 1000; ++n) {
        std::string target = path + ".corrupt-" + stamp + (n ? "-" + std::to_string(n) : "");
        if (renameNoReplace(path, target)) return target;
        if (errno != EEXIST) return {};
    }
    return {};
}

}  // namespace platform
