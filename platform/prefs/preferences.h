#pragma once
// The key-value preferences: small typed settings that outlive the process.
//
// Reads answer at once from an in-memory view. Writes change that view at
// once and answer, later, whether they were persisted. A value keeps the type
// it was written with: getBool of a key that holds text answers nothing.
//
// Implementations override the virtual core (get, set, remove, ...); the typed
// accessors are built on it, so a wrapper that keeps some keys elsewhere only
// routes the core.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/async/future.h"

namespace platform {

using PreferenceValue = std::variant<std::string, bool, std::int64_t, double, std::vector<std::string>>;

class Preferences {
public:
    virtual ~Preferences();

    // The value of `key` as written, or nothing when the key is absent.
    virtual std::optional<PreferenceValue> get(const std::string& key) const = 0;
    virtual bool containsKey(const std::string& key) const = 0;
    // Every key, sorted.
    virtual std::vector<std::string> getKeys() const = 0;

    // Each write answers true once it is persisted, false when it was refused
    // or could not be persisted; the in-memory view changes either way unless
    // the write was refused.
    virtual Future<bool> set(const std::string& key, PreferenceValue value) = 0;
    virtual Future<bool> remove(const std::string& key) = 0;
    // Removes every key that begins with `prefix`.
    virtual Future<bool> removeByPrefix(const std::string& prefix) = 0;
    virtual Future<bool> clear() = 0;
    // Adopts what was persisted meanwhile by others; unsaved writes of this
    // instance stay on top.
    virtual Future<bool> reload() = 0;

    std::optional<std::string> getString(const std::string& key) const;
    std::optional<bool> getBool(const std::string& key) const;
    std::optional<std::int64_t> getInt(const std::string& key) const;
    std::optional<double> getDouble(const std::string& key) const;
    std::optional<std::vector<std::string>> getStringList(const std::string& key) const;

    Future<bool> setString(const std::string& key, std::string value);
    Future<bool> setBool(const std::string& key, bool value);
    Future<bool> setInt(const std::string& key, std::int64_t value);
    Future<bool> setDouble(const std::string& key, double value);
    Future<bool> setStringList(const std::string& key, std::vector<std::string> value);

protected:
    Preferences() = default;
    Preferences(const Preferences&) = default;
    Preferences& operator=(const Preferences&) = default;
};

}  // namespace platform
