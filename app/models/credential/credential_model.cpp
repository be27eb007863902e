#include "app/models/credential/credential_model.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace quorvane {

namespace {

// Text or null; any other value fails the whole read.
std::optional<std::string> credentialText(const nlohmann::ordered_json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw std::invalid_argument(std::string("credential \"") + key + "\" is not text");
    return it->get<std::string>();
}

nlohmann::ordered_json orNull(const std::optional<std::string>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

std::optional<platform::DateTime> credentialDate(const nlohmann::ordered_json& j, const char* key) {
    auto text = credentialText(j, key);
    if (!text) return std::nullopt;
    return platform::DateTime::parse(*text);
}

}  // namespace

CredentialModel CredentialModel::fromJson(const nlohmann::ordered_json& j) {
    if (!j.is_object()) throw std::invalid_argument("credential is not an object");
    auto id = credentialText(j, "id");
    if (!id) throw std::invalid_argument("credential has no id");
    CredentialModel c;
    c.id = *id;
    c.credentialType = credentialText(j, "credentialType").value_or("license");
    c.credentialValue = credentialText(j, "credentialValue").value_or("");
    c.issuingState = credentialText(j, "issuingState");
    c.licenseNumber = credentialText(j, "licenseNumber");
    c.expirationDate = credentialDate(j, "expirationDate");
    auto primary = j.find("isPrimary");
    if (primary != j.end() && !primary->is_null()) {
        if (!primary->is_boolean()) throw std::invalid_argument("credential \"isPrimary\" is not a boolean");
        c.isPrimary = primary->get<bool>();
    }
    c.source = credentialText(j, "source").value_or("manual");
    c.createdAt = credentialDate(j, "createdAt");
    c.updatedAt = credentialDate(j, "updatedAt");
    c.educationSourceType = credentialText(j, "educationSourceType");
    c.educationSourceId = credentialText(j, "educationSourceId");
    c.institutionName = credentialText(j, "institutionName");
    auto year = j.find("graduationYear");
    if (year != j.end() && !year->is_null()) {
        if (!year->is_number_integer()) throw std::invalid_argument("credential \"graduationYear\" is not an integer");
        c.graduationYear = year->get<int>();
    }
    return c;
}

nlohmann::ordered_json CredentialModel::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = id;
    out["credentialType"] = credentialType;
    out["credentialValue"] = credentialValue;
    out["issuingState"] = orNull(issuingState);
    out["licenseNumber"] = orNull(licenseNumber);
    // Always the long form, whatever form the date was read in.
    out["expirationDate"] =
        expirationDate ? nlohmann::ordered_json(platform::DateTime::fromWallTime(expirationDate->toWallTime(),
                                                                                 expirationDate->isUtc())
                                                    .toIso8601())
                       : nlohmann::ordered_json(nullptr);
    out["isPrimary"] = isPrimary;
    out["source"] = source;
    out["educationSourceType"] = orNull(educationSourceType);
    out["educationSourceId"] = orNull(educationSourceId);
    out["institutionName"] = orNull(institutionName);
    out["graduationYear"] = graduationYear ? nlohmann::ordered_json(*graduationYear) : nlohmann::ordered_json(nullptr);
    return out;
}

std::optional<std::string> CredentialModel::educationDisplayString() const {
    if (!educationSourceType) return std::nullopt;
    std::string out;
    if (institutionName && !institutionName->empty()) out = *institutionName;
    if (graduationYear) out += (out.empty() ? "" : ", ") + std::string("Class of ") + std::to_string(*graduationYear);
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace quorvane
