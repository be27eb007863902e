#include "app/models/waitlist/waitlist_models.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "platform/base/ascii.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

const Json* waitlistFind(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

void requireObject(const Json& json, const char* record) {
    if (!json.is_object()) throw WaitlistDecodeError(std::string(record) + " is not an object");
}

std::optional<std::string> optionalText(const Json& object, const char* key) {
    const Json* v = waitlistFind(object, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) throw WaitlistDecodeError(std::string("\"") + key + "\" is not text");
    return v->get<std::string>();
}

std::string requiredText(const Json& object, const char* key) {
    auto text = optionalText(object, key);
    if (!text) throw WaitlistDecodeError(std::string("\"") + key + "\" is missing");
    return *text;
}

std::optional<platform::DateTime> optionalTime(const Json& object, const char* key) {
    auto text = optionalText(object, key);
    if (!text) return std::nullopt;
    auto parsed = platform::DateTime::parse(*text);
    if (!parsed) throw WaitlistDecodeError(std::string("\"") + key + "\" is not a date");
    return parsed;
}

platform::DateTime requiredTime(const Json& object, const char* key) {
    auto time = optionalTime(object, key);
    if (!time) throw WaitlistDecodeError(std::string("\"") + key + "\" is missing");
    return *time;
}

std::optional<Json> optionalObject(const Json& object, const char* key) {
    const Json* v = waitlistFind(object, key);
    if (!v) return std::nullopt;
    if (!v->is_object()) throw WaitlistDecodeError(std::string("\"") + key + "\" is not an object");
    return *v;
}

Json textJson(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// UTC with fractional seconds and "Z", whatever form the text was read in.
Json timeJson(const platform::DateTime& time) {
    return platform::DateTime::fromMicrosecondsSinceEpoch(time.microsecondsSinceEpoch(), true).toIso8601();
}
Json timeJson(const std::optional<platform::DateTime>& time) { return time ? timeJson(*time) : Json(nullptr); }

std::optional<std::string> dataText(const Json& data, const char* key) {
    if (!data.is_object()) return std::nullopt;
    const Json* v = waitlistFind(data, key);
    return v && v->is_string() ? std::optional<std::string>(v->get<std::string>()) : std::nullopt;
}

}  // namespace

WaitlistApplication WaitlistApplication::fromJson(const Json& json) {
    requireObject(json, "an application");
    WaitlistApplication a;
    a.id = requiredText(json, "id");
    a.email = requiredText(json, "email");
    auto data = optionalObject(json, "applicationData");
    if (!data) throw WaitlistDecodeError("\"applicationData\" is missing");
    a.applicationData = std::move(*data);
    // An older record has only its creation time.
    if (waitlistFind(json, "appliedAt")) a.appliedAt = requiredTime(json, "appliedAt");
    else if (waitlistFind(json, "createdAt")) a.appliedAt = requiredTime(json, "createdAt");
    else throw WaitlistDecodeError("\"appliedAt\" is missing");
    a.status = requiredText(json, "status");
    a.statusChangedAt = optionalTime(json, "statusChangedAt");
    a.statusChangedBy = optionalText(json, "statusChangedBy");
    a.rejectionReason = optionalText(json, "rejectionReason");
    a.oauthProvider = optionalText(json, "oauthProvider");
    a.oauthProviderId = optionalText(json, "oauthProviderId");
    a.profileImageUrl = optionalText(json, "profileImageUrl");
    a.ipAddress = optionalText(json, "ipAddress");
    a.userAgent = optionalText(json, "userAgent");
    a.deletedAt = optionalTime(json, "deletedAt");
    a.firstName = optionalText(json, "firstName");
    a.lastName = optionalText(json, "lastName");
    a.position = optionalText(json, "position");
    a.dentalSchool = optionalText(json, "dentalSchool");
    a.npiNumber = optionalText(json, "npiNumber");
    a.createdAt = optionalTime(json, "createdAt");
    return a;
}

Json WaitlistApplication::toJson() const {
    return {{"id", id},
            {"email", email},
            {"applicationData", applicationData},
            {"appliedAt", timeJson(appliedAt)},
            {"status", status},
            {"statusChangedAt", timeJson(statusChangedAt)},
            {"statusChangedBy", textJson(statusChangedBy)},
            {"rejectionReason", textJson(rejectionReason)},
            {"approvalToken", nullptr},
            {"approvalTokenExpiresAt", nullptr},
            {"oauthProvider", textJson(oauthProvider)},
            {"oauthProviderId", textJson(oauthProviderId)},
            {"profileImageUrl", textJson(profileImageUrl)},
            {"ipAddress", textJson(ipAddress)},
            {"userAgent", textJson(userAgent)},
            {"deletedAt", timeJson(deletedAt)},
            {"firstName", textJson(firstName)},
            {"lastName", textJson(lastName)},
            {"position", textJson(position)},
            {"dentalSchool", textJson(dentalSchool)},
            {"npiNumber", textJson(npiNumber)},
            {"createdAt", timeJson(createdAt)}};
}

std::string WaitlistApplication::displayName() const {
    std::string name;
    if (!firstName && !lastName) {
        name = platform::asciiTrim(dataText(applicationData, "firstName").value_or("") + " " +
                             dataText(applicationData, "lastName").value_or(""));
    } else {
        name = platform::asciiTrim(firstName.value_or("") + " " + lastName.value_or(""));
    }
    return name.empty() ? email : name;
}

std::map<std::string, bool> WaitlistApplication::professionalRoles() const {
    std::map<std::string, bool> roles;
    const Json* given = applicationData.is_object() ? waitlistFind(applicationData, "professionalRoles") : nullptr;
    if (!given || !given->is_object()) return roles;
    for (const char* key : {"practiceOwner", "associate", "programDirector", "researcher", "facultyMember"}) {
        const Json* flag = waitlistFind(*given, key);
        roles[key] = flag && flag->is_boolean() && flag->get<bool>();
    }
    return roles;
}

std::optional<std::string> WaitlistApplication::professionalTitle() const {
    if (position) return position;
    return dataText(applicationData, "position");
}

std::optional<std::string> WaitlistApplication::practiceName() const {
    return dataText(applicationData, "practiceName");
}

WaitlistAuditEntry WaitlistAuditEntry::fromJson(const Json& json) {
    requireObject(json, "an audit entry");
    WaitlistAuditEntry e;
    const Json* id = waitlistFind(json, "id");
    if (!id) throw WaitlistDecodeError("\"id\" is missing");
    if (!id->is_number()) throw WaitlistDecodeError("\"id\" is not a number");
    if (id->is_number_float()) {
        const double value = id->get<double>();
        if (!std::isfinite(value) || std::fabs(value) > 9.0e15) throw WaitlistDecodeError("\"id\" is out of range");
        e.id = static_cast<std::int64_t>(std::trunc(value));
    } else if (id->is_number_unsigned()) {
        e.id = static_cast<std::int64_t>(std::min<std::uint64_t>(id->get<std::uint64_t>(), INT64_MAX));
    } else {
        e.id = id->get<std::int64_t>();
    }
    e.waitlistId = requiredText(json, "waitlistId");
    e.action = requiredText(json, "action");
    e.performedBy = optionalText(json, "performedBy");
    e.performedAt = requiredTime(json, "performedAt");
    e.oldData = optionalObject(json, "oldData");
    e.newData = optionalObject(json, "newData");
    e.ipAddress = optionalText(json, "ipAddress");
    e.userAgent = optionalText(json, "userAgent");
    e.notes = optionalText(json, "notes");
    return e;
}

Json WaitlistAuditEntry::toJson() const {
    return {{"id", id},
            {"waitlistId", waitlistId},
            {"action", action},
            {"performedBy", textJson(performedBy)},
            {"performedAt", timeJson(performedAt)},
            {"oldData", oldData ? *oldData : Json(nullptr)},
            {"newData", newData ? *newData : Json(nullptr)},
            {"ipAddress", textJson(ipAddress)},
            {"userAgent", textJson(userAgent)},
            {"notes", textJson(notes)}};
}

std::string WaitlistAuditEntry::actionDisplayName() const {
    static const std::array<std::pair<const char*, const char*>, 6> names = {{
        {"create", "Application Submitted"},
        {"update", "Application Updated"},
        {"approve", "Application Approved"},
        {"reject", "Application Rejected"},
        {"delete", "Application Deleted"},
        {"view", "Application Viewed"},
    }};
    for (const auto& [key, name] : names)
        if (action == key) return name;
    std::string upper = action;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    return upper;
}

ApplicationActionResponse ApplicationActionResponse::fromJson(const Json& json) {
    requireObject(json, "an action answer");
    ApplicationActionResponse r;
    const Json* success = waitlistFind(json, "success");
    if (!success) throw WaitlistDecodeError("\"success\" is missing");
    if (!success->is_boolean()) throw WaitlistDecodeError("\"success\" is not a bool");
    r.success = success->get<bool>();
    r.message = requiredText(json, "message");
    r.data = optionalObject(json, "data");
    // Secrets of the applicant stay out of the administrator's client.
    if (r.data) {
        r.data->erase("tempPassword");
        r.data->erase("approvalToken");
        r.data->erase("approvalTokenExpiresAt");
    }
    return r;
}

Json ApplicationActionResponse::toJson() const {
    return {{"success", success}, {"message", message}, {"data", data ? *data : Json(nullptr)}, {"approvalToken", nullptr}};
}

std::optional<std::string> ApplicationActionResponse::email() const {
    return data ? dataText(*data, "email") : std::nullopt;
}

std::optional<WaitlistApplication> ApplicationActionResponse::application() const {
    if (!data) return std::nullopt;
    const Json* record = waitlistFind(*data, "application");
    if (!record) return std::nullopt;
    return WaitlistApplication::fromJson(*record);
}

bool ApplicationActionResponse::welcomeEmailSent() const {
    if (!data) return false;
    const Json* sent = waitlistFind(*data, "welcomeEmailSent");
    return sent && sent->is_boolean() && sent->get<bool>();
}

}  // namespace quorvane
