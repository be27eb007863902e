#include "platform/prefs/preferences.h"

namespace platform {

namespace {
template <class T>
std::optional<T> typed(std::optional<PreferenceValue> value) {
    if (!value) return std::nullopt;
    if (auto* v = std::get_if<T>(&*value)) return std::move(*v);
    return std::nullopt;
}
}  // namespace

Preferences::~Preferences() = default;

std::optional<std::string> Preferences::getString(const std::string& key) const {
    return typed<std::string>(get(key));
}
std::optional<bool> Preferences::getBool(const std::string& key) const { return typed<bool>(get(key)); }
std::optional<std::int64_t> Preferences::getInt(const std::string& key) const {
    return typed<std::int64_t>(get(key));
}
std::optional<double> Preferences::getDouble(const std::string& key) const { return typed<double>(get(key)); }
std::optional<std::vector<std::string>> Preferences::getStringList(const std::string& key) const {
    return typed<std::vector<std::string>>(get(key));
}

Future<bool> Preferences::setString(const std::string& key, std::string value) {
    return set(key, PreferenceValue(std::in_place_type<std::string>, std::move(value)));
}
Future<bool> Preferences::setBool(const std::string& key, bool value) {
    return set(key, PreferenceValue(std::in_place_type<bool>, value));
}
Future<bool> Preferences::setInt(const std::string& key, std::int64_t value) {
    return set(key, PreferenceValue(std::in_place_type<std::int64_t>, value));
}
Future<bool> Preferences::setDouble(const std::string& key, double value) {
    return set(key, PreferenceValue(std::in_place_type<double>, value));
}
Future<bool> Preferences::setStringList(const std::string& key, std::vector<std::string> value) {
    return set(key, PreferenceValue(std::in_place_type<std::vector<std::string>>, std::move(value)));
}

}  // namespace platform
