#pragma once
// The TLS keys of the local backend's gRPC port: a certificate authority of
// its own, made at first start, and a server certificate it signs for the
// loopback addresses (127.0.0.1, ::1, localhost). The authority's key is
// thrown away once the server certificate is signed, and its name
// constraints allow loopback names only, so the authority a dev build trusts
// can vouch for nothing else.
#include <cstdint>
#include <string>

namespace quorvane::devserver {

struct TlsMaterial {
    std::string caCertificatePem;
    std::string serverCertificatePem;
    std::string serverKeyPem;
};

// Fresh keys (ECDSA P-256) and certificates valid from an hour before `now`
// (seconds since the epoch) for `days`. Throws std::runtime_error when
// OpenSSL fails.
TlsMaterial makeLoopbackTlsMaterial(std::int64_t now, int days = 825);

// Whether the server certificate is signed by the authority, names
// 127.0.0.1, matches the key and stays valid for at least a day after `now`.
bool usableTlsMaterial(const TlsMaterial& material, std::int64_t now);

}  // namespace quorvane::devserver
