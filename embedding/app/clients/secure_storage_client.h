#pragma once
// Secrets in the desktop keyring. A read tells a value, an absent key and a
// failure apart; a keyring that cannot be reached fails every call with the
// code "unavailable".
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "embedding/app/platform_channel.h"

namespace embedding {

class SecureStorageError : public std::runtime_error {
public:
    SecureStorageError(std::string code, const std::string& message)
        : std::runtime_error(message), code_(std::move(code)) {}
    // "unavailable", "locked", "timeout" or "failed".
    const std::string& code() const { return code_; }
    bool unavailable() const { return code_ == "unavailable"; }

private:
    std::string code_;
};

class SecureStorageClient {
public:
    explicit SecureStorageClient(BinaryMessenger* messenger = nullptr);

    // The value, or none when the key is not stored.
    platform::Future<std::optional<std::string>> read(const std::string& key) const;
    platform::Future<void> write(const std::string& key, const std::string& value) const;
    // Removing a key that is not stored succeeds.
    platform::Future<void> remove(const std::string& key) const;
    platform::Future<std::map<std::string, std::string>> readAll() const;
    // Never fails: false when the keyring cannot be used.
    platform::Future<bool> isAvailable() const;

private:
    PlatformChannel channel_;
};

}  // namespace embedding
