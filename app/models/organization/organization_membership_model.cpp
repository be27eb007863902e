#include "app/models/organization/organization_membership_model.h"

#include <array>
#include <functional>

#include "app/models/enums/enum_text.h"
#include "app/utils/json_fields.h"
#include "platform/base/ascii.h"
#include "platform/base/hash.h"

namespace quorvane {
namespace {

using json_fields::Json;

constexpr std::array<std::string_view, OrganizationRoleType::count> kRoleValues = {
    "owner", "partner", "admin", "program_director", "faculty", "associate", "locum_tenens",
    "researcher", "resident", "student", "member", "alumni", "guest"};
constexpr std::array<std::string_view, OrganizationRoleType::count> kRoleNames = {
    "owner", "partner", "admin", "programDirector", "faculty", "associate", "locumTenens",
    "researcher", "resident", "student", "member", "alumni", "guest"};
constexpr std::array<std::string_view, MembershipStatus::count> kStatusValues = {"active", "pending", "invited",
                                                                                 "suspended", "inactive"};

// "Enum.valueName"
std::string qualified(std::string_view enumName, std::string_view valueName) {
    std::string out(enumName);
    out += '.';
    out += valueName;
    return out;
}

// Text as the membership reads it: any non-null value in its text form.
std::optional<std::string> loose(const json_fields::Found& f) {
    if (!f) return std::nullopt;
    if (f.value->is_string()) return f.value->get<std::string>();
    return f.value->dump();
}

std::string required(const Json& json, std::initializer_list<const char*> keys) {
    auto text = loose(json_fields::firstNonNull(json, keys));
    if (!text || text->empty()) throw json_fields::JsonTypeError(*keys.begin(), "a non-empty identifier");
    return *text;
}

bool flag(const Json& json, std::initializer_list<const char*> keys, bool fallback) {
    return json_fields::optFlag(json_fields::firstNonNull(json, keys)).value_or(fallback);
}

// Trimmed text; empty, "null" or text that is no ISO-8601 date is absent.
std::optional<platform::DateTime> membershipDate(const Json& json, std::initializer_list<const char*> keys) {
    auto raw = loose(json_fields::firstNonNull(json, keys));
    if (!raw) return std::nullopt;
    const std::string text = platform::asciiTrim(*raw);
    if (text.empty() || text == "null") return std::nullopt;
    return platform::DateTime::parse(text);
}

std::vector<std::string> textList(const Json& list) {
    std::vector<std::string> out;
    for (const Json& v : list) {
        if (v.is_null()) continue;
        out.push_back(v.is_string() ? v.get<std::string>() : v.dump());
    }
    return out;
}

// The custom fields with the top-level timeline hint merged in.
std::optional<Json> customFieldsOf(const Json& json) {
    std::optional<Json> fields;
    if (const json_fields::Found f = json_fields::firstNonNull(json, {"customFields", "custom_fields"})) {
        if (!f.value->is_object()) throw json_fields::JsonTypeError(f.key, "an object");
        fields = *f.value;
    }
    const Json* hint = json_fields::find(json, "timelineShowSeparately");
    if (hint == nullptr || !hint->is_boolean()) return fields;
    if (fields && fields->contains("timeline_show_separately")) return fields;
    Json merged = fields ? *fields : Json::object();
    merged["timeline_show_separately"] = hint->get<bool>();
    return merged;
}

constexpr std::array<int, OrganizationRoleType::count> kRoleRanks = {100, 95, 90, 80, 70, 50, 45,
                                                                     45,  40, 30, 20, 15, 10};

}  // namespace

std::string_view OrganizationRoleType::value() const noexcept {
    return kRoleValues[static_cast<std::size_t>(value_)];
}

std::string_view OrganizationRoleType::label() const noexcept {
    constexpr std::string_view labels[count] = {
        "Owner",    "Partner",  "Admin",   "Program Director", "Faculty", "Associate", "Locum Tenens",
        "Researcher", "Resident", "Student", "Member",           "Alumni",  "Guest"};
    return labels[static_cast<std::size_t>(value_)];
}

OrganizationRoleType OrganizationRoleType::fromValue(std::string_view text) {
    return enum_detail::exactly<OrganizationRoleType>(kRoleValues, text).value_or(member);
}

std::string OrganizationRoleType::toString() const {
    return qualified("OrganizationRoleType", kRoleNames[static_cast<std::size_t>(value_)]);
}

int OrganizationRoleType::rank() const noexcept { return kRoleRanks[static_cast<std::size_t>(value_)]; }

std::vector<OrganizationRoleType> OrganizationRoleType::practiceRoles() { return {owner, partner, associate, locumTenens}; }
std::vector<OrganizationRoleType> OrganizationRoleType::dsoRoles() { return {owner, admin, member}; }
std::vector<OrganizationRoleType> OrganizationRoleType::residencyProgramRoles() {
    return {programDirector, faculty, admin, resident, alumni, member};
}
std::vector<OrganizationRoleType> OrganizationRoleType::dentalSchoolRoles() {
    return {faculty, admin, student, programDirector, resident, alumni, member};
}
std::vector<OrganizationRoleType> OrganizationRoleType::professionalOrganizationRoles() { return {member, admin, guest}; }

std::string_view MembershipStatus::value() const noexcept { return kStatusValues[static_cast<std::size_t>(value_)]; }

std::string_view MembershipScope::label() const noexcept {
    switch (value_) {
        case singleLocation: return "This location only";
        case allLocations: return "All locations";
        case selectedLocations: return "Selected locations";
    }
    return "This location only";
}

std::string MembershipScope::toString() const {
    switch (value_) {
        case singleLocation: return "MembershipScope.singleLocation";
        case allLocations: return "MembershipScope.allLocations";
        case selectedLocations: return "MembershipScope.selectedLocations";
    }
    return "MembershipScope.singleLocation";
}

std::string_view MembershipScope::value() const noexcept {
    switch (value_) {
        case singleLocation: return "single_location";
        case allLocations: return "all_locations";
        case selectedLocations: return "selected_locations";
    }
    return "single_location";
}

MembershipScope MembershipScope::fromString(const std::optional<std::string>& text) {
    if (text == "all_locations") return allLocations;
    if (text == "selected_locations") return selectedLocations;
    return singleLocation;
}

MembershipStatus MembershipStatus::fromValue(std::string_view text) {
    return enum_detail::exactly<MembershipStatus>(kStatusValues, text).value_or(active);
}

OrganizationMembershipModel OrganizationMembershipModel::fromJson(const Json& json) {
    if (!json.is_object()) throw json_fields::JsonTypeError("membership", "an object");
    OrganizationMembershipModel m;
    m.id = required(json, {"id"});
    m.userId = required(json, {"userId", "user_id"});
    m.organizationId = required(json, {"organizationId", "organization_id"});
    m.roleType = OrganizationRoleType::fromValue(
        loose(json_fields::firstNonNull(json, {"roleType", "role_type"})).value_or("member"));
    m.roleId = loose(json_fields::firstNonNull(json, {"roleId", "role_id"}));
    m.status = MembershipStatus::fromValue(
        loose(json_fields::firstNonNull(json, {"membershipStatus", "membership_status"})).value_or("active"));
    m.isCurrent = flag(json, {"isCurrent", "is_current"}, true);
    m.isPrimary = flag(json, {"isPrimary", "is_primary"}, false);
    m.title = loose(json_fields::firstNonNull(json, {"title"}));
    m.department = loose(json_fields::firstNonNull(json, {"department"}));
    m.startDate = membershipDate(json, {"startDate", "start_date"});
    m.endDate = membershipDate(json, {"endDate", "end_date"});
    m.verifiedAt = membershipDate(json, {"verifiedAt", "verified_at"});
    m.isPublicExtended = flag(json, {"isPublicExtended", "is_public_extended", "isPublic", "is_public"}, true);
    m.displayOnProfileExtended = flag(
        json, {"displayOnProfileExtended", "display_on_profile_extended", "displayOnProfile", "display_on_profile"},
        true);
    m.customFields = customFieldsOf(json);
    std::optional<std::string> scope;
    if (m.customFields)
        if (const Json* s = json_fields::nonNull(*m.customFields, "membership_scope"); s && s->is_string())
            scope = s->get<std::string>();
    if (!scope) scope = loose(json_fields::firstNonNull(json, {"membershipScope", "membership_scope"}));
    m.membershipScope = MembershipScope::fromString(scope);
    if (const json_fields::Found ids = json_fields::firstNonNull(json, {"selectedLocationIds", "selected_location_ids"})) {
        if (!ids.value->is_array()) throw json_fields::JsonTypeError(ids.key, "a list");
        for (const Json& id : *ids.value) m.selectedLocationIds.push_back(json_fields::asText(id, ids.key));
    }
    // The organization's type, flat or on the nested organization.
    std::optional<std::string> type = loose(json_fields::firstNonNull(json, {"organizationType", "organization_type"}));
    if (!type)
        if (const Json* org = json_fields::nonNull(json, "organization"))
            type = loose(json_fields::firstNonNull(*org, {"type", "organizationType", "organization_type"}));
    // A private, specialty or group practice; older answers say "practice".
    m.organizationIsPractice = type == "practice" || type == "private_practice" || type == "specialty_practice" ||
                               type == "group_practice";
    return m;
}

std::optional<std::vector<std::string>> OrganizationMembershipModel::inheritedLocations() const {
    if (!customFields) return std::nullopt;
    const Json* list = json_fields::find(*customFields, "inherited_locations");
    if (list == nullptr || !list->is_array()) return std::nullopt;
    return textList(*list);
}

std::vector<std::string> OrganizationMembershipModel::clinicalLocationIds() const {
    if (!customFields) return {};
    const Json* list = json_fields::find(*customFields, "clinical_locations");
    if (list == nullptr || !list->is_array()) return {};
    return textList(*list);
}

std::optional<WorkScheduleModel> OrganizationMembershipModel::workSchedule() const {
    if (!customFields) return std::nullopt;
    const Json* schedule = json_fields::find(*customFields, "work_schedule");
    if (schedule == nullptr || !schedule->is_object()) return std::nullopt;
    try {
        return WorkScheduleModel::fromJson(*schedule);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool OrganizationMembershipModel::showSeparatelyOnTimeline() const {
    if (!customFields) return false;
    const Json* v = json_fields::find(*customFields, "timeline_show_separately");
    return v != nullptr && v->is_boolean() && v->get<bool>();
}

std::size_t OrganizationMembershipModel::hashCode() const {
    std::size_t h = 0;
    auto mix = [&h](std::size_t part) { h = platform::hashCombine(h, part); };
    std::hash<std::string> text;
    mix(text(id));
    mix(text(userId));
    mix(text(organizationId));
    mix(static_cast<std::size_t>(OrganizationRoleType::Value(roleType)));
    mix(roleId ? text(*roleId) : 0);
    mix(static_cast<std::size_t>(MembershipStatus::Value(status)));
    mix(isCurrent);
    mix(isPrimary);
    mix(title ? text(*title) : 0);
    mix(department ? text(*department) : 0);
    mix(verifiedAt ? std::hash<std::int64_t>()(verifiedAt->microsecondsSinceEpoch()) : 0);
    mix(isPublicExtended);
    mix(displayOnProfileExtended);
    mix(customFields ? text(customFields->dump()) : 0);
    mix(startDate ? std::hash<std::int64_t>()(startDate->microsecondsSinceEpoch()) : 0);
    mix(endDate ? std::hash<std::int64_t>()(endDate->microsecondsSinceEpoch()) : 0);
    mix(static_cast<std::size_t>(MembershipScope::Value(membershipScope)));
    for (const std::string& id : selectedLocationIds) mix(text(id));
    mix(organizationIsPractice);
    return h;
}

}  // namespace quorvane
