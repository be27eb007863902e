#include "app/models/credential/credential_model.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace quorvane {

namespace {

std::optional<std::string> credentialText(const nlohmann::ordered_json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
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
    c.isPrimary = primary != j.end() && primary->is_boolean() && primary->get<bool>();
    c.source = credentialText(j, "source").value_or("manual");
    c.createdAt = credentialDate(j, "createdAt");
    c.updatedAt = credentialDate(j, "updatedAt");
    c.educationSourceType = credentialText(j, "educationSourceType");
    c.educationSourceId = credentialText(j, "educationSourceId");
    c.institutionName = credentialText(j, "institutionName");
    auto year = j.find("graduationYear");
    if (year != j.end() && year->is_number_integer()) c.graduationYear = year->get<int>();
    return c;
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
