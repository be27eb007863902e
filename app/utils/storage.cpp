#include "app/utils/storage.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "app/utils/unicode_text.h"
#include "platform/async/best_effort.h"
#include "platform/prefs/file_preferences.h"

namespace quorvane {

using platform::Future;
using Json = nlohmann::ordered_json;

namespace {
std::shared_ptr<platform::Preferences>& store() {
    static std::shared_ptr<platform::Preferences> s;
    return s;
}
}  // namespace

// Plain continuations rather than a coroutine: g++ 12 destroys the awaited
// temporary of the open too early in this shape.
Future<void> Storage::ensureInitialized(std::shared_ptr<platform::Preferences> given) {
    if (given) {
        store() = std::move(given);
        return platform::makeReadyFuture();
    }
    if (store()) return platform::makeReadyFuture();
    return platform::FilePreferences::open().then([](std::shared_ptr<platform::FilePreferences> opened) {
        if (!store()) store() = std::move(opened);
    });
}

std::shared_ptr<platform::Preferences> Storage::handle() { return store(); }
void Storage::reset() { store().reset(); }

Future<std::optional<Json>> Storage::get(const std::string& key, const std::string& type) {
    const auto& s = store();
    std::optional<Json> out;
    if (!s) return Future<std::optional<Json>>::ready(out);
    if (type == "bool") {
        if (auto v = s->getBool(key)) out = Json(*v);
    } else if (type == "int") {
        if (auto v = s->getInt(key)) out = Json(*v);
    } else if (type == "double") {
        if (auto v = s->getDouble(key)) out = Json(*v);
    } else if (type == "string") {
        if (auto v = s->getString(key)) out = Json(*v);
    } else if (type == "list" || type == "map") {
        if (auto v = s->getString(key)) {
            Json parsed = Json::parse(*v, nullptr, false);
            const bool ok = type == "list" ? parsed.is_array() : parsed.is_object();
            if (!ok)
                return Future<std::optional<Json>>::failed(std::make_exception_ptr(
                    std::invalid_argument("stored value of \"" + key + "\" is not a JSON " + type)));
            out = std::move(parsed);
        }
    }
    return Future<std::optional<Json>>::ready(out);
}

Future<std::optional<bool>> Storage::getBool(const std::string& key) {
    const auto& s = store();
    return Future<std::optional<bool>>::ready(s ? s->getBool(key) : std::nullopt);
}

Future<std::optional<std::int64_t>> Storage::getInt(const std::string& key) {
    const auto& s = store();
    return Future<std::optional<std::int64_t>>::ready(s ? s->getInt(key) : std::nullopt);
}

Future<std::optional<std::string>> Storage::getString(const std::string& key) {
    const auto& s = store();
    return Future<std::optional<std::string>>::ready(s ? s->getString(key) : std::nullopt);
}

Future<void> Storage::set(const std::string& key, const platform::PreferenceValue& value) {
    auto s = store();
    if (!s) co_return;
    if (const bool* b = std::get_if<bool>(&value)) {
        auto pendingSetBool = s->setBool(key, *b);
        co_await std::move(pendingSetBool);
    } else if (const std::string* t = std::get_if<std::string>(&value)) {
        auto pendingSetString = s->setString(key, *t);
        co_await std::move(pendingSetString);
    }
}

Future<void> Storage::setBool(const std::string& key, bool value) { return set(key, platform::PreferenceValue(value)); }
Future<void> Storage::setString(const std::string& key, const std::string& value) {
    return set(key, platform::PreferenceValue(value));
}

void storeLastSignInEmail(platform::Preferences& prefs, const std::string& email) {
    const std::string trimmed = text::trim(email);
    if (trimmed.empty()) return;
    // A broken store never blocks signing in.
    platform::bestEffort("last sign-in email write", [&] { prefs.setString(kLastSignInEmailKey, trimmed).ignore(); });
}

std::optional<std::string> readLastSignInEmail(const platform::Preferences& prefs) {
    try {
        auto stored = prefs.getString(kLastSignInEmailKey);
        if (!stored) return std::nullopt;
        std::string trimmed = text::trim(*stored);
        if (trimmed.empty()) return std::nullopt;
        return trimmed;
    } catch (...) {
        return std::nullopt;
    }
}

void storeIntendedDestinationLabel(platform::Preferences& prefs, const std::string& route, const std::string& label) {
    const std::string trimmed = text::trim(label);
    platform::bestEffort("destination label write", [&] {
        if (!trimmed.empty() && !route.empty()) {
            std::string value = route;
            value.push_back('\0');
            value += trimmed;
            prefs.setString(kIntendedDestinationLabelKey, value).ignore();
        } else {
            prefs.remove(kIntendedDestinationLabelKey).ignore();
        }
    });
}

std::optional<std::string> readIntendedDestinationLabel(const platform::Preferences& prefs, const std::string& route) {
    if (route.empty()) return std::nullopt;
    try {
        auto stored = prefs.getString(kIntendedDestinationLabelKey);
        if (!stored) return std::nullopt;
        const std::size_t sep = stored->find('\0');
        if (sep == std::string::npos || sep == 0) return std::nullopt;
        if (stored->compare(0, sep, route) != 0 || sep != route.size()) return std::nullopt;
        std::string label = text::trim(std::string_view(*stored).substr(sep + 1));
        if (label.empty()) return std::nullopt;
        return label;
    } catch (...) {
        return std::nullopt;
    }
}

void clearIntendedDestinationLabel(platform::Preferences& prefs) {
    platform::bestEffort("destination label removal", [&] { prefs.remove(kIntendedDestinationLabelKey).ignore(); });
}

std::string signInDestinationLine(const std::optional<std::string>& label) {
    const std::string trimmed = text::trim(label.value_or(""));
    if (trimmed.empty()) return "Sign in to continue";
    return "Sign in to open " + trimmed;
}

}  // namespace quorvane
