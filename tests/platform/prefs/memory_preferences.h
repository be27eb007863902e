#pragma once
// A preferences store that lives in memory only, for tests.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/future.h"
#include "platform/prefs/preferences.h"

namespace quorvane::testing {

class MemoryPreferences final : public platform::Preferences {
public:
    std::optional<platform::PreferenceValue> get(const std::string& key) const override {
        auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    bool containsKey(const std::string& key) const override { return values.count(key) > 0; }
    std::vector<std::string> getKeys() const override {
        std::vector<std::string> out;
        for (auto& [k, v] : values) out.push_back(k);
        return out;
    }
    platform::Future<bool> set(const std::string& key, platform::PreferenceValue value) override {
        values[key] = std::move(value);
        return platform::makeReadyFuture(true);
    }
    platform::Future<bool> remove(const std::string& key) override {
        values.erase(key);
        return platform::makeReadyFuture(true);
    }
    platform::Future<bool> removeByPrefix(const std::string& prefix) override {
        for (auto it = values.begin(); it != values.end();)
            it = it->first.rfind(prefix, 0) == 0 ? values.erase(it) : std::next(it);
        return platform::makeReadyFuture(true);
    }
    platform::Future<bool> clear() override {
        values.clear();
        return platform::makeReadyFuture(true);
    }
    platform::Future<bool> reload() override { return platform::makeReadyFuture(true); }
    std::map<std::string, platform::PreferenceValue> values;
};

}  // namespace quorvane::testing
