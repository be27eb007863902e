#pragma once
// The desktop keyring as a key-value store of strings, reached through the
// secure-storage plug-in's channel with its default options.
#include <map>
#include <optional>
#include <set>
#include <string>

#include "embedding/app/clients/secure_storage_client.h"
#include "platform/async/future.h"

namespace quorvane {

class TesselSecureKeyValueStore {
public:
    // With no messenger the process-wide one is used at each call.
    explicit TesselSecureKeyValueStore(embedding::BinaryMessenger* messenger = nullptr);
    virtual ~TesselSecureKeyValueStore() = default;

    // Fails with embedding::SecureStorageError when the keyring fails.
    virtual platform::Future<std::optional<std::string>> read(std::string key) const;
    virtual platform::Future<void> write(std::string key, std::string value) const;
    virtual platform::Future<void> remove(std::string key) const;
    // Reads the keys one after another; keys without a value are left out.
    // The first failure fails the whole read.
    virtual platform::Future<std::map<std::string, std::string>> readAll(std::set<std::string> keys) const;

private:
    embedding::SecureStorageClient client_;
};

}  // namespace quorvane
