#include "app/providers/credentials/vault_readiness.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "app/api/grpc_remote_flags.h"
#include "app/api/vexo_instance.h"
#include "app/providers/user/user_lookups.h"
#include "platform/http/vexo.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

std::optional<double> readinessNumber(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

int readinessCount(const Json& object, const char* key) {
    auto v = readinessNumber(object, key);
    return v ? static_cast<int>(std::trunc(*v)) : 0;
}

std::string readinessText(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

const Json& readinessBody(const Json& json) {
    if (json.is_object() && json.size() == 1 && json.contains("data") && json["data"].is_object())
        return json["data"];
    return json;
}

}  // namespace

CredentialReadiness CredentialReadiness::fromJson(const Json& json) {
    CredentialReadiness r;
    const Json& body = readinessBody(json);
    if (!body.is_object()) return r;
    r.required = readinessCount(body, "required");
    r.satisfied = readinessCount(body, "satisfied");
    if (auto gaps = body.find("gaps"); gaps != body.end() && gaps->is_array())
        for (const auto& g : *gaps)
            if (g.is_object()) r.gaps.push_back({readinessText(g, "label")});
    if (auto ce = body.find("ce"); ce != body.end() && ce->is_object()) {
        r.ce.countedHours = readinessNumber(*ce, "counted_hours").value_or(0);
        r.ce.requiredHours = readinessNumber(*ce, "required_hours");
        r.ce.remainingHours = readinessNumber(*ce, "remaining_hours");
    }
    if (auto list = body.find("deadlines"); list != body.end() && list->is_array())
        for (const auto& d : *list) {
            if (!d.is_object()) continue;
            ReadinessDeadline deadline;
            deadline.id = readinessText(d, "id");
            deadline.label = readinessText(d, "label");
            if (auto date = d.find("date"); date != d.end() && date->is_string()) deadline.date = date->get<std::string>();
            if (auto days = readinessNumber(d, "days_until")) deadline.daysUntil = static_cast<int>(std::trunc(*days));
            r.deadlines.push_back(std::move(deadline));
        }
    return r;
}

const ReadinessDeadline* CredentialReadiness::renewalDeadline() const {
    for (const auto& d : deadlines)
        if (d.id == "renewal_due") return &d;
    return nullptr;
}

std::vector<VaultCredential> parseVaultCredentials(const Json& json) {
    std::vector<VaultCredential> out;
    const Json& body = readinessBody(json);
    const Json* list = nullptr;
    if (body.is_array())
        list = &body;
    else if (body.is_object() && body.contains("credentials") && body["credentials"].is_array())
        list = &body["credentials"];
    if (!list) return out;
    for (const auto& c : *list) {
        if (!c.is_object()) continue;
        std::string kind = readinessText(c, "kind");
        if (kind.empty()) kind = readinessText(c, "kind_id");
        out.push_back({std::move(kind)});
    }
    return out;
}

const platform::FutureProvider<CredentialReadiness> vaultReadinessProvider(
    "vaultReadinessProvider", [](platform::Ref ref) -> platform::Future<CredentialReadiness> {
        const auto id = ref.watch(currentUserIdProvider);
        if (!id || id->empty()) throw std::runtime_error("no member");
        std::shared_ptr<platform::Vexo> api = ref.read(vexoInstanceProvider(std::nullopt));
        auto getF = api->get("/api/credentials/readiness", {{"jurisdiction", {kReadinessJurisdiction}}});
        auto response = co_await std::move(getF);
        const Json* body = response.data.json();
        if (!body) throw std::runtime_error("readiness answer is not JSON");
        co_return CredentialReadiness::fromJson(*body);
    });

const platform::FutureProvider<std::vector<VaultCredential>> vaultCredentialsProvider(
    "vaultCredentialsProvider", [](platform::Ref ref) -> platform::Future<std::vector<VaultCredential>> {
        const auto id = ref.watch(currentUserIdProvider);
        if (!id || id->empty()) co_return std::vector<VaultCredential>{};
        std::shared_ptr<platform::Vexo> api = ref.read(vexoInstanceProvider(std::nullopt));
        auto getF = api->get("/api/credentials");
        auto response = co_await std::move(getF);
        const Json* body = response.data.json();
        co_return body ? parseVaultCredentials(*body) : std::vector<VaultCredential>{};
    });

const platform::Provider<bool> ceFrontDoorEnabledProvider("ceFrontDoorEnabledProvider", [](platform::Ref ref) {
    const auto flags = ref.watch(grpcRemoteFlagsProvider);
    if (flags.isLoading() || flags.hasError()) return false;
    const RemoteFlags* loaded = flags.valueOrNull();
    return loaded != nullptr && loaded->switchOn("ce_front_door");
});

}  // namespace quorvane
