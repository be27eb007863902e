#include "app/views/profile/providers/credentials_provider.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kCredentialsPath = "/api/user-profiles/credentials";

std::string credentialPath(const std::string& id) { return std::string(kCredentialsPath) + "/" + Endpoints::seg(id); }

Json credentialOrNull(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

std::string credentialRankForm(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '.') continue;
        out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out;
}

int credentialRank(const std::string& degree) {
    static const char* const kRanks[] = {"D.D.S.", "D.D.S", "DDS",   "D.M.D.", "D.M.D", "DMD",  "M.S.", "M.S",
                                         "MS",     "M.S.D.", "M.S.D", "MSD",   "M.Sc.", "M.Sc", "MSc",  "M.A.",
                                         "M.A",    "MA",     "Ph.D.", "Ph.D",  "PhD",   "M.D.", "M.D",  "MD"};
    const std::string form = credentialRankForm(degree);
    for (int i = 0; i < 24; ++i)
        if (credentialRankForm(kRanks[i]) == form) return i;
    return 999;
}

}  // namespace

Json credentialCreateBody(const CredentialCreate& c) {
    Json body = Json::object();
    body["credentialType"] = c.credentialType;
    body["credentialValue"] = c.credentialValue;
    body["issuingState"] = credentialOrNull(c.issuingState);
    body["licenseNumber"] = credentialOrNull(c.licenseNumber);
    body["expirationDate"] = credentialOrNull(c.expirationDate);
    body["isPrimary"] = c.isPrimary;
    body["source"] = c.source;
    if (c.educationSourceType) body["educationSourceType"] = *c.educationSourceType;
    if (c.educationSourceId) body["educationSourceId"] = *c.educationSourceId;
    if (c.institutionName) body["institutionName"] = *c.institutionName;
    if (c.graduationYear) body["graduationYear"] = *c.graduationYear;
    return body;
}

Json credentialUpdateBody(const CredentialUpdate& c) {
    Json body = Json::object();
    if (c.credentialType) body["credentialType"] = *c.credentialType;
    if (c.credentialValue) body["credentialValue"] = *c.credentialValue;
    if (c.issuingState) body["issuingState"] = *c.issuingState;
    if (c.licenseNumber) body["licenseNumber"] = *c.licenseNumber;
    if (c.expirationDate) body["expirationDate"] = *c.expirationDate;
    if (c.isPrimary) body["isPrimary"] = *c.isPrimary;
    if (c.educationSourceType) body["educationSourceType"] = *c.educationSourceType;
    if (c.educationSourceId) body["educationSourceId"] = *c.educationSourceId;
    if (c.institutionName) body["institutionName"] = *c.institutionName;
    if (c.graduationYear) body["graduationYear"] = *c.graduationYear;
    return body;
}

Json credentialUnlinkBody() {
    Json body = Json::object();
    body["educationSourceType"] = nullptr;
    body["educationSourceId"] = nullptr;
    body["institutionName"] = nullptr;
    body["graduationYear"] = nullptr;
    return body;
}

std::shared_ptr<VexoInstance> CredentialsNotifier::api() const {
    return ref().notifier(vexoInstanceProvider(std::nullopt));
}

platform::Future<std::vector<CredentialModel>> CredentialsNotifier::build() {
    auto pending = fetch(api());
    auto list = co_await std::move(pending);
    co_return list;
}

platform::Future<std::vector<CredentialModel>> CredentialsNotifier::fetch(std::shared_ptr<VexoInstance> api) {
    auto pending = api->client()->get(kCredentialsPath);
    platform::Response response = co_await std::move(pending);
    std::vector<CredentialModel> out;
    if (response.statusCode != 200) co_return out;
    const Json* body = response.data.json();
    if (body == nullptr || !body->is_object()) throw std::runtime_error("credentials answer is not an object");
    auto list = body->find("credentials");
    if (list == body->end() || list->is_null()) co_return out;
    if (!list->is_array()) throw std::runtime_error("credentials answer has no list");
    for (const Json& entry : *list) out.push_back(CredentialModel::fromJson(entry));
    co_return out;
}

platform::Future<void> CredentialsNotifier::runWrite(Request request) {
    auto self = shared_from_this();
    auto vexo = api();
    std::optional<std::vector<CredentialModel>> previous;
    if (mounted()) {
        const auto& now = state();
        previous = now.value();
        setState(now.reloading());
    }
    // The write's own failure goes to the caller; the reload's stays in the state.
    auto sending = request(vexo);
    co_await std::move(sending);
    try {
        auto reloading = fetch(vexo);
        auto fresh = co_await std::move(reloading);
        if (mounted()) setState(platform::AsyncValue<std::vector<CredentialModel>>::data(std::move(fresh)));
    } catch (...) {
        if (mounted())
            setState(platform::AsyncValue<std::vector<CredentialModel>>::error(std::current_exception(), previous));
    }
}

platform::Future<void> CredentialsNotifier::createCredential(CredentialCreate credential) {
    Json body = credentialCreateBody(credential);
    auto writing = runWrite([body](std::shared_ptr<VexoInstance> api) -> platform::Future<void> {
        auto pending = api->client()->post(kCredentialsPath, platform::RequestData::json(body));
        co_await std::move(pending);
    });
    try {
        co_await std::move(writing);
    } catch (...) {
        failWrite(std::current_exception());
        throw;
    }
}

platform::Future<void> CredentialsNotifier::updateCredential(std::string id, CredentialUpdate changes) {
    Json body = credentialUpdateBody(changes);
    auto writing = runWrite([id, body](std::shared_ptr<VexoInstance> api) -> platform::Future<void> {
        auto pending = api->client()->patch(credentialPath(id), platform::RequestData::json(body));
        co_await std::move(pending);
    });
    try {
        co_await std::move(writing);
    } catch (...) {
        failWrite(std::current_exception());
        throw;
    }
}

platform::Future<void> CredentialsNotifier::linkToEducation(std::string id, std::string educationSourceType,
                                                            std::optional<int> graduationYear,
                                                            std::optional<std::string> institutionName,
                                                            std::optional<std::string> educationSourceId) {
    CredentialUpdate u;
    u.educationSourceType = std::move(educationSourceType);
    u.graduationYear = graduationYear;
    u.institutionName = std::move(institutionName);
    u.educationSourceId = std::move(educationSourceId);
    auto pending = updateCredential(std::move(id), std::move(u));
    co_await std::move(pending);
}

platform::Future<void> CredentialsNotifier::unlinkFromEducation(std::string id) {
    Json body = credentialUnlinkBody();
    auto writing = runWrite([id, body](std::shared_ptr<VexoInstance> api) -> platform::Future<void> {
        auto pending = api->client()->patch(credentialPath(id), platform::RequestData::json(body));
        co_await std::move(pending);
    });
    try {
        co_await std::move(writing);
    } catch (...) {
        failWrite(std::current_exception());
        throw;
    }
}

platform::Future<void> CredentialsNotifier::deleteCredential(std::string id) {
    auto writing = runWrite([id](std::shared_ptr<VexoInstance> api) -> platform::Future<void> {
        auto pending = api->client()->del(credentialPath(id));
        co_await std::move(pending);
    });
    try {
        co_await std::move(writing);
    } catch (...) {
        failWrite(std::current_exception());
        throw;
    }
}

void CredentialsNotifier::failWrite(std::exception_ptr error) {
    if (!mounted()) return;
    const auto& now = state();
    setState(platform::AsyncValue<std::vector<CredentialModel>>::error(error, now.value()));
}

std::string formatCredentialsForDisplay(const std::vector<CredentialModel>& credentials) {
    std::vector<std::pair<int, std::string>> degrees;
    for (const auto& c : credentials)
        if (c.credentialType == "degree") degrees.emplace_back(credentialRank(c.credentialValue), c.credentialValue);
    std::stable_sort(degrees.begin(), degrees.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    for (const auto& d : degrees) out += (out.empty() ? "" : ", ") + d.second;
    return out;
}

const platform::AsyncNotifierProvider<CredentialsNotifier> credentialsProvider("credentialsProvider");

const platform::Provider<std::string> currentUserCredentialsDisplayProvider(
    "currentUserCredentialsDisplayProvider",
    [](platform::Ref ref) {
        const auto state = ref.watch(credentialsProvider);
        const auto* list = state.valueOrNull();
        return list ? formatCredentialsForDisplay(*list) : std::string();
    },
    platform::Lifetime::autoDispose);

}  // namespace quorvane
