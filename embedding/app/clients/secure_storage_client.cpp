#include "embedding/app/clients/secure_storage_client.h"

#include <nlohmann/json.hpp>

#include "embedding/app/errors.h"
#include "embedding/channel_names.h"

namespace embedding {
namespace {

// Failures of the channel become the storage's own error.
template <class T>
platform::Future<T> mapErrors(platform::Future<T> f) {
    return f.catchError([](std::exception_ptr e) -> T {
        try {
            std::rethrow_exception(e);
        } catch (const PlatformError& p) {
            throw SecureStorageError(p.code(), p.message());
        } catch (const MissingPluginError& m) {
            throw SecureStorageError("unavailable", m.what());
        }
    });
}

}  // namespace

SecureStorageClient::SecureStorageClient(BinaryMessenger* messenger) : channel_(channels::kSecureStorage, messenger) {}

platform::Future<std::optional<std::string>> SecureStorageClient::read(const std::string& key) const {
    return mapErrors(channel_.invokeMethod("read", Json{{"key", key}}).then([](const Json& r) -> std::optional<std::string> {
        if (r.is_object() && r.value("found", false) && r.contains("value") && r["value"].is_string())
            return r["value"].get<std::string>();
        if (r.is_object() && !r.value("found", true)) return std::nullopt;
        throw SecureStorageError("failed", "malformed answer");
    }));
}

platform::Future<void> SecureStorageClient::write(const std::string& key, const std::string& value) const {
    return mapErrors(channel_.invokeMethod("write", Json{{"key", key}, {"value", value}}).then([](const Json&) {}));
}

platform::Future<void> SecureStorageClient::remove(const std::string& key) const {
    return mapErrors(channel_.invokeMethod("delete", Json{{"key", key}}).then([](const Json&) {}));
}

platform::Future<std::map<std::string, std::string>> SecureStorageClient::readAll() const {
    return mapErrors(channel_.invokeMethod("readAll").then([](const Json& r) {
        std::map<std::string, std::string> out;
        if (r.is_object())
            for (const auto& [k, v] : r.items())
                if (v.is_string()) out[k] = v.get<std::string>();
        return out;
    }));
}

platform::Future<bool> SecureStorageClient::isAvailable() const {
    return channel_.invokeMethod("isAvailable")
        .then([](const Json& r) { return r.is_boolean() && r.get<bool>(); })
        .catchError([](std::exception_ptr) { return false; });
}

}  // namespace embedding
