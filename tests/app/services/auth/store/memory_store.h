#pragma once
// Stores of the credential tests: a plain preferences file opened on the
// test loop, and a keyring held in memory.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/services/auth/store/tessel_secure_key_value_store.h"
#include "platform/async/future.h"
#include "platform/async/test_event_loop.h"
#include "platform/prefs/file_preferences.h"

namespace store_testing {

// Opens the plain store of `path` on the test loop.
inline std::shared_ptr<platform::FilePreferences> openPlain(platform::TestEventLoop& loop, const std::string& path) {
    platform::FilePreferences::Options options;
    options.path = path;
    auto f = platform::FilePreferences::open(options);
    loop.runUntilIdle();
    return f.get();
}

// The keyring as the credential store sees it: answers at once, or never
// answers a write or a deletion (a keyring stuck behind an unlock prompt).
class MemoryKeyring : public quorvane::TesselSecureKeyValueStore {
public:
    bool stuckWrites = false;
    // Deletions that never answer while set.
    bool stuckRemoves = false;
    std::map<std::string, std::string> values;
    // Writes that never answer while `stuckWrites` is set.
    mutable std::vector<platform::Promise<void>> stalled;

    platform::Future<std::optional<std::string>> read(std::string key) const override {
        auto it = values.find(key);
        return platform::makeReadyFuture(it == values.end() ? std::optional<std::string>() : it->second);
    }
    platform::Future<void> write(std::string key, std::string value) const override {
        if (stuckWrites) {
            platform::Promise<void> never;
            stalled.push_back(never);
            return never.future();
        }
        const_cast<MemoryKeyring*>(this)->values[key] = value;
        return platform::makeReadyFuture();
    }
    platform::Future<void> remove(std::string key) const override {
        if (stuckRemoves) {
            platform::Promise<void> never;
            stalled.push_back(never);
            return never.future();
        }
        const_cast<MemoryKeyring*>(this)->values.erase(key);
        return platform::makeReadyFuture();
    }
    platform::Future<std::map<std::string, std::string>> readAll(std::set<std::string> keys) const override {
        std::map<std::string, std::string> out;
        for (const auto& k : keys)
            if (auto it = values.find(k); it != values.end()) out[k] = it->second;
        return platform::makeReadyFuture(out);
    }
};

}  // namespace store_testing
