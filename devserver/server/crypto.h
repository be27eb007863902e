#pragma once
// Small wrappers over OpenSSL for the local backend: random bytes, hashes,
// HMAC, base64url and password hashing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::devserver {

// Cryptographically random bytes; throws std::runtime_error when the system
// cannot provide them.
std::string randomBytes(std::size_t count);

// Random bytes encoded as base64url, for opaque tokens and ids.
std::string randomToken(std::size_t byteCount = 32);

std::string sha256(std::string_view data);
std::string sha256Hex(std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data);

std::string toHex(std::string_view bytes);
std::optional<std::string> fromHex(std::string_view hex);

// Base64url without padding (RFC 4648 section 5), as JWTs use it.
std::string base64UrlEncode(std::string_view bytes);
// Accepts input with or without padding; nullopt for any other character
// and for a text that is not the canonical encoding of its bytes.
std::optional<std::string> base64UrlDecode(std::string_view text);

// Equality that takes the same time wherever the inputs differ.
bool constantTimeEquals(std::string_view a, std::string_view b);

// PBKDF2-HMAC-SHA256 password hashes, stored as
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
std::string hashPassword(std::string_view password, int iterations);
bool verifyPassword(std::string_view password, std::string_view stored);

}  // namespace quorvane::devserver
