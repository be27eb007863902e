#include "app/models/space/enriched_space_member.h"

#include "app/models/space/space_json_reads.h"
#include "app/utils/credentials.h"
#include "app/utils/extensions/string_ext.h"
#include "app/utils/unicode_text.h"

namespace quorvane {
namespace {

// Text that is there, is text and is not blank, trimmed.
std::optional<std::string> trimmedText(const space_json::Json& json, const char* key) {
    const space_json::Json* v = json_fields::find(json, key);
    if (v == nullptr || !v->is_string()) return std::nullopt;
    std::string t = text::trim(v->get_ref<const std::string&>());
    if (t.empty()) return std::nullopt;
    return t;
}

std::string trimmedOrEmpty(const std::optional<std::string>& v) { return v ? text::trim(*v) : std::string(); }

}  // namespace

std::optional<SpaceRelationship> SpaceRelationship::fromJson(const space_json::Json& json) {
    if (!json.is_object()) return std::nullopt;
    auto label = trimmedText(json, "label");
    if (!label) return std::nullopt;
    SpaceRelationship r;
    r.kind = trimmedText(json, "kind").value_or("member");
    r.title = trimmedText(json, "title");
    r.label = std::move(*label);
    return r;
}

std::string SpaceRelationship::toString() const { return "SpaceRelationship(kind: " + kind + ", label: " + label + ")"; }

EnrichedSpaceMember EnrichedSpaceMember::fromJson(const space_json::Json& json) {
    if (!json.is_object()) throw json_fields::JsonTypeError("member", "an object");
    const space_json::KeyIndex keys(json);
    EnrichedSpaceMember m;
    m.userId = space_json::requiredText(keys, "userId");
    m.role = space_json::text(keys, "role").value_or("member");
    m.joinedAt = space_json::lenientTime(keys, "joinedAt");
    m.firstName = space_json::text(keys, "firstName");
    m.lastName = space_json::text(keys, "lastName");
    m.preferredFirstName = space_json::text(keys, "preferredFirstName");
    m.jobPosition = space_json::text(keys, "jobPosition");
    m.displayName = space_json::text(keys, "displayName");
    m.photoUrl = space_json::text(keys, "photoUrl");
    m.isLicensedDentist = space_json::flag(keys, "isLicensedDentist").value_or(false);
    m.isQuorvaneTeam = space_json::flag(keys, "isQuorvaneTeam").value_or(false);
    m.credential = space_json::text(keys, "credential");
    if (const space_json::Json* r = space_json::value(keys, "spaceRelationship")) {
        m.spaceRelationship = SpaceRelationship::fromJson(*r);
    }
    return m;
}

std::string EnrichedSpaceMember::effectiveDisplayName() const {
    const std::string preferred = trimmedOrEmpty(preferredFirstName);
    const std::string last = trimmedOrEmpty(lastName);
    if (!preferred.empty()) {
        if (last.empty()) return StringHelpers::titleCaseName(preferred);
        return StringHelpers::titleCaseName(preferred) + " " + StringHelpers::titleCaseName(last);
    }
    const std::string display = trimmedOrEmpty(displayName);
    if (!display.empty()) return StringHelpers::titleCaseName(display);
    const std::string full = text::trim(trimmedOrEmpty(firstName) + " " + last);
    if (full.empty()) return "Unknown";
    return StringHelpers::titleCaseName(full);
}

std::string EnrichedSpaceMember::displayNameWithCredential() const {
    return nameWithCredential(effectiveDisplayName(), credential);
}

std::string EnrichedSpaceMember::initials() const {
    const std::string first = trimmedOrEmpty(firstName);
    const std::string last = trimmedOrEmpty(lastName);
    if (!first.empty() || !last.empty()) {
        std::string out;
        if (!first.empty()) out += text::firstGrapheme(first);
        if (!last.empty()) out += text::firstGrapheme(last);
        return text::toUpper(out);
    }
    const std::string display = trimmedOrEmpty(displayName);
    if (!display.empty()) return text::toUpper(text::firstGrapheme(display));
    return "?";
}

}  // namespace quorvane
