#include "app/providers/credentials/vault_catalog.h"

#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
#include "platform/http/vexo.h"
#include "platform/state/providers.h"

namespace quorvane {

VaultCatalog VaultCatalog::fromJson(const nlohmann::ordered_json& json) {
    VaultCatalog out;
    const nlohmann::ordered_json* body = &json;
    if (body->is_object() && body->contains("data") && (*body)["data"].is_object()) body = &(*body)["data"];
    if (!body->is_object()) return out;
    auto it = body->find("ce_categories");
    if (it == body->end()) return out;
    auto labelOr = [](const nlohmann::ordered_json& v, const std::string& id) {
        return v.is_string() && !v.get<std::string>().empty() ? v.get<std::string>() : id;
    };
    if (it->is_object()) {
        for (auto entry = it->begin(); entry != it->end(); ++entry)
            if (!entry.key().empty()) out.ceCategories.emplace_back(entry.key(), labelOr(entry.value(), entry.key()));
    } else if (it->is_array()) {
        for (const auto& entry : *it) {
            if (!entry.is_object()) continue;
            auto id = entry.find("id");
            if (id == entry.end() || !id->is_string() || id->get<std::string>().empty()) continue;
            const std::string key = id->get<std::string>();
            auto label = entry.find("label");
            out.ceCategories.emplace_back(key, label == entry.end() ? key : labelOr(*label, key));
        }
    }
    return out;
}

const platform::FutureProvider<VaultCatalog> vaultCatalogProvider(
    "vaultCatalogProvider", [](platform::Ref ref) -> platform::Future<VaultCatalog> {
        std::shared_ptr<platform::Vexo> api = ref.read(vexoInstanceProvider(std::nullopt));
        auto getF = api->get("/api/credentials/catalog");
        auto response = co_await std::move(getF);
        const nlohmann::ordered_json* body = response.data.json();
        if (!body) throw std::runtime_error("catalog answer is not JSON");
        co_return VaultCatalog::fromJson(*body);
    });

}  // namespace quorvane
