#pragma once
// The credentials area: the renewal readiness of the token's member for a
// jurisdiction, the member's credentials (list, one with its full number,
// create, change, delete), the rule profile, the sharing of the vault with
// the member's practices, a deterministic reading of a training
// certificate steered by its document's title, and the catalog (the kinds, training topics, CE categories,
// formats and jurisdictions the vault knows, the same for every member).
// Only the token's member is ever read or written; no route takes a member
// id, and another member's credential id answers 404.
#include "devserver/areas/credential_documents/credential_documents_api.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

#include <map>

#include <nlohmann/json.hpp>

namespace quorvane::devserver {

// A member's vault: the readiness facts and the credentials on file.
struct VaultRecord {
    std::string jurisdiction;
    std::string title;
    int scorePercent = 0;
    int required = 0;
    int satisfied = 0;
    // Each requirement {"id", "label", "status", "detail", "hours_needed"}, met or not.
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    // The open requirements, in the same form.
    nlohmann::ordered_json gaps = nlohmann::ordered_json::array();
    // The CE hours the current CE year asks for; the counted ones are the ledger's.
    double requiredHours = 0;
    // Days from today to the renewal deadline.
    int renewalInDays = 0;
    // Further deadlines {"id", "label", "in_days"}, counted from today.
    nlohmann::ordered_json deadlines = nlohmann::ordered_json::array();
    std::vector<std::string> notes;
    // Each with its full "number"; lists show it masked.
    nlohmann::ordered_json credentials = nlohmann::ordered_json::array();
    // The rule facts; empty until first written.
    nlohmann::ordered_json profile = nlohmann::ordered_json::object();
    // {"space_id", "space_name", "granted_at"} of each practice shared with.
    nlohmann::ordered_json consents = nlohmann::ordered_json::array();
};

struct CredentialsStore {
    RecordedValue<std::map<std::string, VaultRecord>> vaults;
    RecordedValue<int> nextNumber;
    void recordChangesIn(UndoLog& undo) {
        vaults.recordChangesIn(undo);
        nextNumber.recordChangesIn(undo);
    }
};

// The catalog's answer.
nlohmann::ordered_json vaultCatalogJson();

// The readiness answer of a vault on the day `now` (seconds since the epoch),
// its CE figures from the member's ledger `ceEntries` in the current year.
nlohmann::ordered_json readinessJson(const VaultRecord& vault, std::int64_t now,
                                     const std::vector<nlohmann::ordered_json>& ceEntries);
// The CE hours a member's current CE year asks for: the vault's, else `fallback`.
double vaultRequiredCeHours(const CredentialsStore& store, const std::string& memberId, double fallback);

// A stored credential as lists show it: the number masked to its last four
// characters and the expiry graded on the day `now`.
nlohmann::ordered_json publicCredentialJson(const nlohmann::ordered_json& stored, std::int64_t now);

struct SpaceStore;
struct CeEntriesStore;

class CredentialsApi : public Area {
public:
    static std::vector<AreaSetting> settings();

    explicit CredentialsApi(AreaContext& context);
    std::string name() const override { return "credentials"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    ApiReply create(const ApiRequest& request);
    ApiReply update(const ApiRequest& request);
    ApiReply putProfile(const ApiRequest& request);
    ApiReply setSharing(const ApiRequest& request);
    ApiReply extract(const ApiRequest& request) const;
    // The stored credential `id` of the token's member.
    std::optional<std::size_t> placeOf(const ApiRequest& request) const;

    CredentialsStore& store_;
    SpaceStore& spaces_;
    const CeEntriesStore& ceEntries_;
    CredentialDocumentsStore& documents_;
    Clock clock_;
    bool unavailable_ = false;
};

}  // namespace quorvane::devserver
