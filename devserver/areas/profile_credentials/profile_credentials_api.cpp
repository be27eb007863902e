#include "devserver/areas/profile_credentials/profile_credentials_api.h"

#include <array>

#include "devserver/server/access.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::array<const char*, 3> kCredentialTypes = {"license", "certification", "degree"};
// Texts a write may set or, sent as null, clear.
constexpr std::array<const char*, 6> kCredentialTexts = {"issuingState",        "licenseNumber",     "expirationDate",
                                                         "educationSourceType", "educationSourceId", "institutionName"};
constexpr std::size_t kCredentialTextMax = 200;

bool knownCredentialType(const std::string& type) {
    for (const char* t : kCredentialTypes)
        if (type == t) return true;
    return false;
}

Json credentialForClient(Json record) {
    record.erase("ownerId");
    return record;
}

// Copies the fields of `body` a write may carry into `record`; the refusal
// naming the first bad one, or none.
std::optional<ApiReply> applyCredentialFields(const Json& body, Json& record, bool creating) {
    for (const char* key : {"credentialType", "credentialValue", "source"}) {
        auto it = body.find(key);
        if (it == body.end()) continue;
        if (!it->is_string() || it->get<std::string>().size() > kCredentialTextMax)
            return invalidField(key, std::string("\"") + key + "\" must be text");
        record[key] = *it;
    }
    if (!knownCredentialType(record.value("credentialType", "")))
        return invalidField("credentialType", "\"credentialType\" must be license, certification or degree");
    if (creating && record.value("credentialValue", "").empty())
        return invalidField("credentialValue", "\"credentialValue\" is required");
    for (const char* key : kCredentialTexts) {
        auto it = body.find(key);
        if (it == body.end()) continue;
        if (!it->is_null() && (!it->is_string() || it->get<std::string>().size() > kCredentialTextMax))
            return invalidField(key, std::string("\"") + key + "\" must be text or null");
        record[key] = *it;
    }
    if (auto it = body.find("isPrimary"); it != body.end()) {
        if (!it->is_boolean()) return invalidField("isPrimary", "\"isPrimary\" must be true or false");
        record["isPrimary"] = *it;
    }
    if (auto it = body.find("graduationYear"); it != body.end()) {
        const bool year = it->is_number_integer() && it->get<std::int64_t>() >= 1900 && it->get<std::int64_t>() <= 2100;
        if (!it->is_null() && !year) return invalidField("graduationYear", "\"graduationYear\" must be a year or null");
        record["graduationYear"] = *it;
    }
    return std::nullopt;
}

}  // namespace

ProfileCredentialsApi::ProfileCredentialsApi(AreaContext& context)
    : store_(context.store.part<ProfileCredentialStore>()), clock_(context.clock ? context.clock : Clock(systemNow)) {}

void ProfileCredentialsApi::seed(const SeedOptions&) {
    const std::string dana = demoMemberId(kDemoMemberName);
    const std::string now = utcTimestamp(clock_());
    auto add = [&](const char* name, Json fields) {
        Json record{{"id", demoId("profile-credential", name)},
                    {"ownerId", dana},
                    {"credentialType", "license"},
                    {"credentialValue", ""},
                    {"issuingState", nullptr},
                    {"licenseNumber", nullptr},
                    {"expirationDate", nullptr},
                    {"isPrimary", false},
                    {"source", "manual"},
                    {"educationSourceType", nullptr},
                    {"educationSourceId", nullptr},
                    {"institutionName", nullptr},
                    {"graduationYear", nullptr},
                    {"createdAt", now},
                    {"updatedAt", now}};
        for (auto& [key, value] : fields.items()) record[key] = value;
        store_.credentials.push_back(std::move(record));
    };
    add("dana-dds", {{"credentialType", "degree"},
                     {"credentialValue", "DDS"},
                     {"isPrimary", true},
                     {"educationSourceType", "dental_school"},
                     {"educationSourceId", demoId("dental-school", "umich")},
                     {"institutionName", "University of Michigan School of Dentistry"},
                     {"graduationYear", 2012}});
    add("dana-mi-license", {{"credentialValue", "General Dentistry"},
                            {"issuingState", "MI"},
                            {"licenseNumber", "****4821"},
                            {"expirationDate", "2027-03-31"}});
    add("dana-npi-license",
        {{"credentialValue", "General Dentistry"}, {"issuingState", "OH"}, {"licenseNumber", "****7730"}, {"source", "npi"}});
}

void ProfileCredentialsApi::addRoutes(Router& router) {
    router.add("GET", "/api/user-profiles/credentials", Access::member(), [this](ApiRequest& r) { return list(r); });
    router.add("POST", "/api/user-profiles/credentials", Access::member(), [this](ApiRequest& r) { return create(r); });
    router.add("PATCH", "/api/user-profiles/credentials/:id", Access::member(),
               [this](ApiRequest& r) { return update(r); });
    router.add("DELETE", "/api/user-profiles/credentials/:id", Access::member(),
               [this](ApiRequest& r) { return remove(r); });
}

ApiReply ProfileCredentialsApi::list(const ApiRequest& request) const {
    Json out = Json::array();
    for (const Json& c : store_.credentials)
        if (c.value("ownerId", "") == request.memberId) out.push_back(credentialForClient(c));
    return jsonReply(Json{{"credentials", out}});
}

std::optional<std::size_t> ProfileCredentialsApi::ownPlace(const ApiRequest& request) const {
    const std::string id = request.param("id");
    for (std::size_t i = 0; i < store_.credentials.size(); ++i) {
        const Json& c = store_.credentials[i];
        if (c.value("id", "") == id && c.value("ownerId", "") == request.memberId) return i;
    }
    return std::nullopt;
}

ApiReply ProfileCredentialsApi::create(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    const std::string now = utcTimestamp(clock_());
    Json record{{"id", "profile-credential-" + std::to_string(store_.nextId.get())},
                {"ownerId", request.memberId},
                {"credentialType", ""},
                {"credentialValue", ""},
                {"issuingState", nullptr},
                {"licenseNumber", nullptr},
                {"expirationDate", nullptr},
                {"isPrimary", false},
                {"source", "manual"},
                {"educationSourceType", nullptr},
                {"educationSourceId", nullptr},
                {"institutionName", nullptr},
                {"graduationYear", nullptr},
                {"createdAt", now},
                {"updatedAt", now}};
    if (auto refusal = applyCredentialFields(*body, record, true)) return *refusal;
    store_.nextId.edit()++;
    store_.credentials.push_back(record);
    return jsonReply(credentialForClient(record), 201);
}

ApiReply ProfileCredentialsApi::update(const ApiRequest& request) {
    const auto place = ownPlace(request);
    if (!place) return notFound("No such credential.");
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    Json record = store_.credentials[*place];
    if (auto refusal = applyCredentialFields(*body, record, false)) return *refusal;
    record["updatedAt"] = utcTimestamp(clock_());
    store_.credentials.edit(*place) = record;
    return jsonReply(credentialForClient(record));
}

ApiReply ProfileCredentialsApi::remove(const ApiRequest& request) {
    const auto place = ownPlace(request);
    if (!place) return notFound("No such credential.");
    store_.credentials.erase(*place);
    return jsonReply(Json::object());
}

}  // namespace quorvane::devserver
