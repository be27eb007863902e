#pragma once
// The private directory (0700) where the local backend keeps what must
// survive a restart: its signing key, the refresh-token sessions and the
// TLS keys of its gRPC port. Files
// are created 0600, opened without following links and replaced atomically.
#include "devserver/server/tls_material.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::devserver {

class StateDirectory {
public:
    // Creates the directory when needed; throws std::runtime_error when it
    // cannot be made private.
    explicit StateDirectory(std::filesystem::path dir);

    const std::filesystem::path& path() const { return dir_; }
    std::filesystem::path sessionFile() const { return dir_ / "sessions.json"; }

    // The signing key kept in the directory, made from random bytes on first
    // use. Throws std::runtime_error for an unreadable or damaged key file.
    std::string signingKey() const;

    // The gRPC server's keys and the authority that signed them, kept in
    // grpc-ca.pem, grpc-server.pem and grpc-server-key.pem; made anew when
    // one is missing or damaged or the certificate is about to expire.
    TlsMaterial grpcTlsMaterial(std::int64_t now) const;
    // The authority's certificate, which a dev build trusts for the gRPC port.
    std::filesystem::path grpcCaFile() const { return dir_ / "grpc-ca.pem"; }

    // The default place: $XDG_STATE_HOME/quorvane/devserver, else
    // ~/.local/state/quorvane/devserver; nullopt without either variable.
    static std::optional<std::filesystem::path> defaultPath(const char* xdgStateHome, const char* home);

private:
    std::filesystem::path dir_;
};

// File helpers shared by the state files.
std::optional<std::string> readPrivateFile(const std::filesystem::path& file);
// Writes a temporary 0600 file beside `file`, syncs it and renames it over
// `file`. Throws std::runtime_error on failure; `file` is then unchanged.
void writePrivateFileAtomically(const std::filesystem::path& file, std::string_view content);

}  // namespace quorvane::devserver
