#include "app/models/privacy/privacy_records.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "platform/base/ascii.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

// The value under `key` of an object, or null when it is not there.
const Json& privacyEntryOf(const Json& object, const char* key) {
    static const Json none;
    if (!object.is_object()) return none;
    auto it = object.find(key);
    return it == object.end() ? none : *it;
}

bool privacyBlankText(const std::string& text) { return platform::asciiTrim(text).empty(); }

// Text, or absent for a missing key or null; any other type fails the read.
std::optional<std::string> privacyOptionalText(const Json& entry, const char* key) {
    auto it = entry.find(key);
    if (it == entry.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw std::invalid_argument(std::string(key) + " must be text");
    return it->get<std::string>();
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
    const Json& searchable = privacyEntryOf(data, "searchable");
    if (searchable.is_boolean()) out.searchable = searchable.get<bool>();
    else if (!searchable.is_null()) throw std::invalid_argument("searchable must be a boolean");
    out.whoCanMessage = parseWhoCanMessage(privacyEntryOf(data, "whoCanMessage"));
    out.defaultCaseAudience = parseCaseAudience(privacyEntryOf(data, "defaultCaseAudience"));
    return out;
}

std::string BlockedMember::displayName() const {
    std::string name;
    for (const auto* part : {&firstName, &lastName}) {
        if (!*part || privacyBlankText(**part)) continue;
        if (!name.empty()) name += ' ';
        name += **part;
    }
    if (!name.empty()) return name;
    if (handle && !handle->empty()) return "@" + *handle;
    return "Quorvane member";
}

std::optional<BlockedMember> BlockedMember::fromJson(const Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    auto id = entry.find("id");
    if (id == entry.end() || !id->is_string() || id->get_ref<const std::string&>().empty()) return std::nullopt;
    BlockedMember out;
    out.id = id->get<std::string>();
    out.firstName = privacyOptionalText(entry, "firstName");
    out.lastName = privacyOptionalText(entry, "lastName");
    out.handle = privacyOptionalText(entry, "handle");
    return out;
}

}  // namespace quorvane
