#pragma once
// The vault's catalog as the CE screens read it: the CE categories, each
// id with its label, in the catalog's order.
#include <nlohmann/json_fwd.hpp>

#include <string>
#include <utility>
#include <vector>

#include "platform/state/provider_types.h"

namespace quorvane {

struct VaultCatalog {
    // Id and label; a missing label is the id.
    std::vector<std::pair<std::string, std::string>> ceCategories;
    // "ce_categories" as a map of id to label or a list of {"id","label"},
    // bare or under "data"; anything else holds no categories.
    static VaultCatalog fromJson(const nlohmann::ordered_json& json);
    bool operator==(const VaultCatalog&) const = default;
};

extern const platform::FutureProvider<VaultCatalog> vaultCatalogProvider;

}  // namespace quorvane
