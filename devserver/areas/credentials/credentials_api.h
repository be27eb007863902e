#pragma once
// The credentials area: GET "/api/credentials/readiness" (the renewal
// readiness of the token's member for a jurisdiction), GET
// "/api/credentials" (the member's credentials) and GET
// "/api/credentials/catalog" (the kinds, training topics, CE categories,
// formats and jurisdictions the vault knows, the same for every member).
// Only the token's member is ever read; no route takes a member id.
#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

#include <map>

#include <nlohmann/json.hpp>

namespace quorvane::devserver {

// A member's vault: the readiness facts and the credentials on file.
struct VaultRecord {
    std::string jurisdiction;
    int required = 0;
    int satisfied = 0;
    std::vector<std::string> gaps;
    double countedHours = 0;
    double requiredHours = 0;
    // Days from today to the renewal deadline.
    int renewalInDays = 0;
    nlohmann::ordered_json credentials = nlohmann::ordered_json::array();
};

struct CredentialsStore {
    RecordedValue<std::map<std::string, VaultRecord>> vaults;
    void recordChangesIn(UndoLog& undo) { vaults.recordChangesIn(undo); }
};

// The catalog's answer.
nlohmann::ordered_json vaultCatalogJson();

// The readiness answer of a vault on the day `now` (seconds since the epoch).
nlohmann::ordered_json readinessJson(const VaultRecord& vault, std::int64_t now);

class CredentialsApi : public Area {
public:
    explicit CredentialsApi(AreaContext& context);
    std::string name() const override { return "credentials"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    CredentialsStore& store_;
    Clock clock_;
};

}  // namespace quorvane::devserver
