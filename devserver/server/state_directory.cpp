#include "devserver/server/state_directory.h"

#include "devserver/server/crypto.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace quorvane::devserver {
namespace {

constexpr std::size_t kKeyBytes = 32;

std::runtime_error failure(const std::string& what, const std::filesystem::path& path) {
    return std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

bool writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The key written in a key file, or "" when the text holds none.
std::string keyFromText(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    std::string key = fromHex(text).value_or(std::string());
    return key.size() < kKeyBytes ? std::string() : key;
}

}  // namespace

StateDirectory::StateDirectory(std::filesystem::path dir) : dir_(std::move(dir)) {
    std::error_code error;
    std::filesystem::create_directories(dir_, error);
    if (error) throw std::runtime_error("cannot create " + dir_.string() + ": " + error.message());
    struct stat info {};
    if (::lstat(dir_.c_str(), &info) != 0) throw failure("cannot read", dir_);
    if (!S_ISDIR(info.st_mode)) throw std::runtime_error(dir_.string() + " is not a directory");
    if (info.st_uid != ::geteuid()) throw std::runtime_error(dir_.string() + " belongs to another user");
    if ((info.st_mode & 0777) != 0700 && ::chmod(dir_.c_str(), 0700) != 0) throw failure("cannot protect", dir_);
}

std::string StateDirectory::signingKey() const {
    const auto file = dir_ / "signing-key";
    if (auto text = readPrivateFile(file)) {
        std::string key = keyFromText(*text);
        if (key.empty()) {
            throw std::runtime_error(file.string() + " does not hold a usable key; delete it to make a new one");
        }
        return key;
    }
    std::string key = randomBytes(kKeyBytes);
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) {  // another start made it first
            if (auto text = readPrivateFile(file)) {
                if (std::string existing = keyFromText(*text); !existing.empty()) return existing;
            }
        }
        throw failure("cannot create", file);
    }
    bool ok = writeAll(fd, toHex(key) + "\n") && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(file.c_str());
        throw failure("cannot write", file);
    }
    return key;
}

TlsMaterial StateDirectory::grpcTlsMaterial(std::int64_t now) const {
    const auto serverFile = dir_ / "grpc-server.pem";
    const auto keyFile = dir_ / "grpc-server-key.pem";
    auto ca = readPrivateFile(grpcCaFile());
    auto server = readPrivateFile(serverFile);
    auto key = readPrivateFile(keyFile);
    if (ca && server && key) {
        TlsMaterial kept{*ca, *server, *key};
        if (usableTlsMaterial(kept, now)) return kept;
    }
    TlsMaterial made = makeLoopbackTlsMaterial(now);
    // The key and certificate first: a client that reads the authority
    // while this runs finds the old one, whose server is gone anyway.
    writePrivateFileAtomically(keyFile, made.serverKeyPem);
    writePrivateFileAtomically(serverFile, made.serverCertificatePem);
    writePrivateFileAtomically(grpcCaFile(), made.caCertificatePem);
    return made;
}

std::optional<std::filesystem::path> StateDirectory::defaultPath(const char* xdgStateHome, const char* home) {
    if (xdgStateHome != nullptr && xdgStateHome[0] == '/') {
        return std::filesystem::path(xdgStateHome) / "quorvane" / "devserver";
    }
    if (home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / ".local" / "state" / "quorvane" / "devserver";
    }
    return std::nullopt;
}

std::optional<std::string> readPrivateFile(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw failure("cannot open", file);
    }
    std::string content;
    char buffer[4096];
    while (true) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            throw failure("cannot read", file);
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return content;
}

void writePrivateFileAtomically(const std::filesystem::path& file, std::string_view content) {
    auto temp = file;
    temp += ".tmp-" + randomToken(8);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw failure("cannot create", temp);
    bool ok = writeAll(fd, content) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
        auto error = failure("cannot write", file);
        ::unlink(temp.c_str());
        throw error;
    }
    int dirFd = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

}  // namespace quorvane::devserver
