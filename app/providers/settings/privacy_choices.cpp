#include "app/providers/settings/privacy_choices.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "platform/state/providers.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

// The value under `key` of an object, or null when it is not there.
const Json& entryOf(const Json& object, const char* key) {
    static const Json none;
    if (!object.is_object()) return none;
    auto it = object.find(key);
    return it == object.end() ? none : *it;
}

}  // namespace

const char* wireWord(WhoCanMessage value) {
    switch (value) {
        case WhoCanMessage::everyone: return "everyone";
        case WhoCanMessage::following: return "following";
        case WhoCanMessage::nobody: return "nobody";
    }
    return "everyone";
}

const char* label(WhoCanMessage value) {
    switch (value) {
        case WhoCanMessage::everyone: return "Everyone";
        case WhoCanMessage::following: return "People I follow";
        case WhoCanMessage::nobody: return "Nobody";
    }
    return "Everyone";
}

const char* wireWord(CaseAudience value) { return value == CaseAudience::feed ? "feed" : "spaces"; }

WhoCanMessage parseWhoCanMessage(const Json& value) {
    if (!value.is_string()) return WhoCanMessage::everyone;
    for (WhoCanMessage v : {WhoCanMessage::everyone, WhoCanMessage::following, WhoCanMessage::nobody})
        if (value.get_ref<const std::string&>() == wireWord(v)) return v;
    return WhoCanMessage::everyone;
}

CaseAudience parseCaseAudience(const Json& value) {
    if (!value.is_string()) return CaseAudience::spaces;
    for (CaseAudience v : {CaseAudience::spaces, CaseAudience::feed})
        if (value.get_ref<const std::string&>() == wireWord(v)) return v;
    return CaseAudience::spaces;
}

PrivacyChoices PrivacyChoices::fromJson(const Json& data) {
    PrivacyChoices out;
    const Json& searchable = entryOf(data, "searchable");
    if (searchable.is_boolean()) out.searchable = searchable.get<bool>();
    else if (!searchable.is_null()) throw std::invalid_argument("searchable must be a boolean");
    out.whoCanMessage = parseWhoCanMessage(entryOf(data, "whoCanMessage"));
    out.defaultCaseAudience = parseCaseAudience(entryOf(data, "defaultCaseAudience"));
    return out;
}

const platform::FutureProvider<PrivacyChoices> privacyChoicesProvider("privacyChoicesProvider", [](platform::Ref) {
    return platform::Future<PrivacyChoices>::failed(
        std::make_exception_ptr(std::runtime_error("privacy choices are not available")));
});

}  // namespace quorvane
