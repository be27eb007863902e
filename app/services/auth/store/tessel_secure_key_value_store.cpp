#include "app/services/auth/store/tessel_secure_key_value_store.h"

namespace quorvane {

using platform::Future;

namespace {

// A call that throws before it has a future (no messenger) fails its future.
template <class T, class F>
Future<T> guarded(F call) {
    try {
        return call();
    } catch (...) {
        return Future<T>::failed(std::current_exception());
    }
}

}  // namespace

TesselSecureKeyValueStore::TesselSecureKeyValueStore(embedding::BinaryMessenger* messenger) : client_(messenger) {}

Future<std::optional<std::string>> TesselSecureKeyValueStore::read(std::string key) const {
    return guarded<std::optional<std::string>>([&] { return client_.read(key); });
}

Future<void> TesselSecureKeyValueStore::write(std::string key, std::string value) const {
    return guarded<void>([&] { return client_.write(key, value); });
}

Future<void> TesselSecureKeyValueStore::remove(std::string key) const {
    return guarded<void>([&] { return client_.remove(key); });
}

Future<std::map<std::string, std::string>> TesselSecureKeyValueStore::readAll(std::set<std::string> keys) const {
    std::map<std::string, std::string> found;
    for (const std::string& key : keys) {
        Future<std::optional<std::string>> pending = read(key);
        std::optional<std::string> value = co_await pending;
        if (value) found[key] = std::move(*value);
    }
    co_return found;
}

}  // namespace quorvane
