#include "devserver/areas/user/users_api.h"

#include "devserver/server/demo_seed.h"
#include "devserver/areas/npi/npi_api.h"
#include "devserver/server/store.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <vector>

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kDefaultPageSize = 100;
constexpr std::size_t kMaxPageSize = 500;
constexpr std::size_t kMaxBatchIds = 1000;

// The fields a member may change, with the key the record keeps and the
// other spellings the client may send.
enum class FieldType { text, integer, flag, textList };
struct EditableField {
    const char* key;
    FieldType type;
    std::vector<const char*> aliases;
};

const std::vector<EditableField>& editableFields() {
    static const std::vector<EditableField> fields = {
        {"firstName", FieldType::text, {"first_name"}},
        {"lastName", FieldType::text, {"last_name"}},
        {"preferredFirstName", FieldType::text, {"preferred_first_name"}},
        {"phone", FieldType::text, {}},
        {"position", FieldType::text, {"jobPos", "job_position", "jobPosition"}},
        {"bio", FieldType::text, {}},
        {"address", FieldType::text, {}},
        {"city", FieldType::text, {}},
        {"state", FieldType::text, {}},
        {"country", FieldType::text, {}},
        {"zipcode", FieldType::text, {}},
        {"npi", FieldType::text, {}},
        {"credential", FieldType::text, {}},
        {"dentalSchool", FieldType::text, {"dental_school"}},
        {"dentalSchoolId", FieldType::text, {"dental_school_id"}},
        {"facultySchoolId", FieldType::text, {"faculty_school_id"}},
        {"practiceName", FieldType::text, {"practice_name"}},
        {"secondaryEmail", FieldType::text, {"secondary_email"}},
        {"residencyProgram", FieldType::text, {"residency_program"}},
        {"additionalResidencyProgram", FieldType::text, {"additional_residency_program"}},
        {"residencyYearsBasis", FieldType::text, {"residency_years_basis"}},
        {"graduationYear", FieldType::integer, {"graduation_year"}},
        {"residencyGraduationYear", FieldType::integer, {"residency_graduation_year"}},
        {"additionalResidencyGraduationYear", FieldType::integer, {"additional_residency_graduation_year"}},
        {"yearsInPractice", FieldType::integer, {"years_in_practice"}},
        {"isPracticeOwner", FieldType::flag, {"practiceOwner", "practice_owner"}},
        {"isFacultyMember", FieldType::flag, {"facultyMember", "faculty_member"}},
        {"isAssociate", FieldType::flag, {"associate"}},
        {"isProgramDirector", FieldType::flag, {"programDirector", "program_director"}},
        {"isResearcher", FieldType::flag, {"researcher"}},
        {"showScheduleOnProfile", FieldType::flag, {"show_schedule_on_profile"}},
        {"publicProfileEnabled", FieldType::flag, {"public_profile_enabled"}},
        {"networkDiscoverable", FieldType::flag, {"network_discoverable"}},
        {"shareContactWithConnections", FieldType::flag, {"share_contact_with_connections"}},
        {"sharePhoneWithConnections", FieldType::flag, {"share_phone_with_connections"}},
        {"searchable", FieldType::flag, {}},
        {"interests", FieldType::textList, {}},
        {"displaySpecialty", FieldType::text, {"display_specialty"}},
        {"secondarySpecialties", FieldType::textList, {"secondary_specialties"}},
        {"professionalRoles", FieldType::textList, {"professional_roles"}},
        {"goals", FieldType::textList, {}},
    };
    return fields;
}

const EditableField* findEditable(const std::string& key) {
    for (const auto& field : editableFields()) {
        if (key == field.key) return &field;
        for (const char* alias : field.aliases) {
            if (key == alias) return &field;
        }
    }
    return nullptr;
}

bool hasType(const Json& value, FieldType type) {
    if (value.is_null()) return true;
    switch (type) {
        case FieldType::text: return value.is_string();
        case FieldType::integer: return value.is_number_integer();
        case FieldType::flag: return value.is_boolean();
        case FieldType::textList:
            if (!value.is_array()) return false;
            for (const auto& item : value) {
                if (!item.is_string()) return false;
            }
            return true;
    }
    return false;
}

// A flag written "true" or "false" and a whole number written in decimal
// digits, as their own types; anything else as it came.
Json wireValue(const Json& value, FieldType type) {
    if (!value.is_string()) return value;
    const auto& text = value.get_ref<const std::string&>();
    if (type == FieldType::flag) {
        if (text == "true") return true;
        if (text == "false") return false;
    }
    if (type == FieldType::integer && !text.empty() && text.size() <= 9 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::stoll(text);
    return value;
}

const char* typeName(FieldType type) {
    switch (type) {
        case FieldType::text: return "text";
        case FieldType::integer: return "a whole number";
        case FieldType::flag: return "true or false";
        case FieldType::textList: return "a list of texts";
    }
    return "";
}

std::optional<std::size_t> parseCount(const std::string& text) {
    std::size_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// The short form of a member that lists show.
Json summaryOf(const Json& record) {
    Json summary = Json::object();
    for (const char* key : {"id", "firstName", "lastName", "preferredFirstName", "role", "position",
                            "displaySpecialty", "credential", "handle", "isQuorvaneTeam", "photo"}) {
        auto it = record.find(key);
        if (it != record.end()) summary[key] = *it;
    }
    return summary;
}

// The member's details as texts, the form the metadata endpoint answers.
Json metadataOf(const Json& record) {
    Json metadata = Json::object();
    for (const auto& [key, value] : record.items()) {
        if (key == "id" || key == "email") continue;
        if (value.is_string()) {
            metadata[key] = value;
        } else if (value.is_number_integer()) {
            metadata[key] = std::to_string(value.get<std::int64_t>());
        } else if (value.is_boolean()) {
            metadata[key] = value.get<bool>() ? "true" : "false";
        } else if (key == "dataSourceMetadata" && value.is_object()) {
            metadata[key] = value.dump();
        }
    }
    return metadata;
}

// The words a privacy choice may hold, or null for another key.
const std::vector<std::string>* privacyWordsOf(const std::string& key) {
    static const std::vector<std::string> whoCanMessage = {"everyone", "following", "nobody"};
    static const std::vector<std::string> audience = {"spaces", "feed"};
    if (key == "whoCanMessage") return &whoCanMessage;
    if (key == "defaultCaseAudience") return &audience;
    return nullptr;
}

}  // namespace

UsersApi::UsersApi(AreaContext& context)
    : members_(context.store.part<MemberStore>()),
      follows_(context.store.part<FollowStore>()),
      clock_(context.clock ? context.clock : Clock(systemNow)) {}

void UsersApi::addRoutes(Router& router) {
    auto member = [this](ApiRequest& r) { return this->member(r); };
    const Access selfOrAdmin = Access::memberInPath("id").orAdmin();
    router.add("GET", "/users/me/privacy", Access::member(), [this](ApiRequest& r) { return privacy(r); });
    router.add("GET", "/users/profile/:id", Access::member(), member);
    router.add("GET", "/users/authenticated/:id", Access::member(), member);
    router.add("GET", "/users/:id", Access::member(), member);
    router.add("PATCH", "/users/profile/:id", selfOrAdmin, [this](ApiRequest& r) { return updateProfile(r); });
    router.add("GET", "/users", Access::member(), [this](ApiRequest& r) { return list(r); });
    router.addReading("POST", "/users/batch/summary", Access::member(), [this](ApiRequest& r) { return batch(r, true); });
    router.addReading("POST", "/sso/client/application_users/batch/complete", Access::member(),
               [this](ApiRequest& r) { return batch(r, false); });
    router.add("GET", "/sso/client/users_metadata/:id", selfOrAdmin, [this](ApiRequest& r) { return metadata(r); });
}

Json UsersApi::forViewer(Json record, const ApiRequest& request) const {
    return visibleRecord(std::move(record), Viewer{request.memberId, members_.isAdmin(request.memberId)}, follows_);
}

ApiReply UsersApi::member(const ApiRequest& request) const {
    auto record = members_.record(request.param("id"));
    if (!record) return notFound("No member with this id.");
    return jsonReply(forViewer(std::move(*record), request));
}

ApiReply UsersApi::privacy(const ApiRequest& request) const {
    auto record = members_.record(request.memberId);
    if (!record) return notFound("No member with this id.");
    return jsonReply(Json{{"data",
                           {{"searchable", record->value("searchable", true)},
                            {"whoCanMessage", record->value("whoCanMessage", "everyone")},
                            {"defaultCaseAudience", record->value("defaultCaseAudience", "spaces")}}}});
}

ApiReply UsersApi::list(const ApiRequest& request) const {
    std::size_t limit = kDefaultPageSize;
    std::size_t offset = 0;
    if (auto text = request.queryValue("limit")) {
        auto value = parseCount(*text);
        if (!value || *value == 0) return invalidRequest("limit must be a positive whole number.");
        limit = std::min(*value, kMaxPageSize);
    }
    if (auto text = request.queryValue("offset")) {
        auto value = parseCount(*text);
        if (!value) return invalidRequest("offset must be a whole number.");
        offset = *value;
    }
    const bool includeInternal = request.queryValue("includeInternalAccounts").value_or("") == "true";
    // The internal accounts are the platform administrators' business.
    if (includeInternal && !members_.isAdmin(request.memberId))
        return forbidden("Only platform administrators may list internal accounts.");

    Json page = Json::array();
    std::size_t index = 0;
    for (auto& record : members_.records()) {
        if (!includeInternal && record.value("isInternal", false)) continue;
        if (index++ < offset) continue;
        if (page.size() == limit) break;
        page.push_back(forViewer(std::move(record), request));
    }
    return jsonReply(page);
}

ApiReply UsersApi::batch(const ApiRequest& request, bool summary) const {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto ids = body->find("userIds");
    if (ids == body->end() || !ids->is_array()) return invalidRequest("userIds must be a list of member ids.");
    if (ids->size() > kMaxBatchIds) return invalidRequest("At most 1000 userIds at a time.");
    for (const auto& id : *ids) {
        if (!id.is_string()) return invalidRequest("userIds must be a list of member ids.");
    }
    Json answer = Json::array();
    std::set<std::string> seen;
    for (const auto& id : *ids) {
        const auto& text = id.get_ref<const std::string&>();
        if (!seen.insert(text).second) continue;
        if (auto record = members_.record(text)) {
            answer.push_back(summary ? summaryOf(*record) : forViewer(std::move(*record), request));
        }
    }
    return jsonReply(answer);
}

ApiReply UsersApi::metadata(const ApiRequest& request) const {
    auto record = members_.record(request.param("id"));
    if (!record) return notFound("No member with this id.");
    return jsonReply(metadataOf(*record));
}

ApiReply UsersApi::updateProfile(const ApiRequest& request) {
    const std::string id = request.param("id");
    if (!members_.contains(id)) return notFound("No member with this id.");
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;

    // Check the whole change first so that a bad field changes nothing.
    std::vector<std::pair<std::string, Json>> changes;
    const std::string now = utcTimestamp(clock_());
    for (const auto& [key, rawValue] : body->items()) {
        if (key == "aboutYouComplete" || key == "aboutYouDismissed") {
            if (!rawValue.is_boolean()) return invalidField(key, key + " must be true or false.");
            if (rawValue.get<bool>()) {
                changes.emplace_back(key == "aboutYouComplete" ? "aboutYouCompletedAt" : "aboutYouDismissedAt", now);
            }
            continue;
        }
        if (const auto* words = privacyWordsOf(key)) {
            const bool known = rawValue.is_string() &&
                               std::find(words->begin(), words->end(), rawValue.get<std::string>()) != words->end();
            if (!known) return invalidField(key, "The field " + key + " must be one of its words.");
            changes.emplace_back(key, rawValue);
            continue;
        }
        const EditableField* field = findEditable(key);
        if (field == nullptr) return invalidRequest("The field " + key + " cannot be changed here.");
        // The profile form sends flags as "true"/"false" and years as
        // decimal text; both are stored as their own types.
        const Json value = wireValue(rawValue, field->type);
        if (!hasType(value, field->type)) {
            return invalidField(key, "The field " + key + " must be " + typeName(field->type) + ".");
        }
        if (key == "npi" && value.is_string() && !value.get_ref<const std::string&>().empty()) {
            // One member's NPI, and a real one: another's would show as theirs.
            auto npi = checkedNpi(value.get<std::string>());
            if (!npi) return invalidField("npi", "That NPI doesn't look right. Check the digits.");
            for (const auto& other : members_.records()) {
                if (other.value("id", "") == id) continue;
                auto held = other.find("npi");
                if (held != other.end() && held->is_string() && checkedNpi(held->get<std::string>()) == npi) {
                    return errorReply(409, "npi_taken", "Another member holds this NPI.");
                }
            }
            changes.emplace_back(field->key, *npi);
            continue;
        }
        if (std::string(field->key) == "displaySpecialty") {
            changes.emplace_back("displaySpecialtySource", value.is_null() ? Json() : Json("self"));
        }
        changes.emplace_back(field->key, value);
    }
    auto updated = members_.update(id, [&](Json& record) {
        for (const auto& [key, value] : changes) {
            if (value.is_null()) {
                record.erase(key);
            } else {
                record[key] = value;
            }
        }
    });
    if (!updated) return notFound("No member with this id.");
    return jsonReply(*updated);
}

}  // namespace quorvane::devserver
