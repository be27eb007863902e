#pragma once
// The CE ledger area: the token's member's CE entries, all of them or one
// year's with the year's summary; one entry, create, change, delete and
// confirm; a draft read off a certificate (a deterministic reading of the
// stored document's title, or of an id no document has, either standing
// for the file's name); and the year's CSV
// transcript. Another member's entry id answers 404.
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "devserver/areas/credential_documents/credential_documents_api.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

struct CredentialsStore;

struct CeEntriesStore {
    // By member id, in the order they were made.
    RecordedValue<std::map<std::string, std::vector<nlohmann::ordered_json>>> entries;
    RecordedValue<int> nextNumber;
    void recordChangesIn(UndoLog& undo) {
        entries.recordChangesIn(undo);
        nextNumber.recordChangesIn(undo);
    }
};

// The hours of `year` among `entries`: confirmed ones count, faculty credit
// apart, drafts counted on their own.
nlohmann::ordered_json ceYearSummary(const std::vector<nlohmann::ordered_json>& entries, int year,
                                     double requiredHours);

class CeEntriesApi : public Area {
public:
    explicit CeEntriesApi(AreaContext& context);
    // "ce-extract-delay": milliseconds every certificate reading waits.
    static std::vector<AreaSetting> settings();
    std::string name() const override { return "ce_entries"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    ApiReply list(const ApiRequest& request) const;
    ApiReply create(const ApiRequest& request);
    ApiReply update(const ApiRequest& request);
    ApiReply extract(ApiRequest& request);
    ApiReply transcript(const ApiRequest& request) const;
    std::optional<std::size_t> placeOf(const ApiRequest& request) const;
    std::string newId(const std::string& memberId);

    CeEntriesStore& store_;
    // The member's CE requirement, where the vault holds one.
    const CredentialsStore& vaults_;
    // A stored document is read as the file its title names.
    CredentialDocumentsStore& documents_;
    // "ce-extract-delay": every reading answers this late (outside the lock).
    std::chrono::milliseconds extractDelay_{0};
    Clock clock_;
};

// Tests only: how many capture sequences ran at once. GET
// /test/ce-capture answers {"inFlight", "mostInFlight"}; DELETE starts the
// count again. Added by tests, and by the program under --test-faults.
class CeCaptureProbeArea : public Area {
public:
    explicit CeCaptureProbeArea(AreaContext& context);
    std::string name() const override { return "ce_capture_probe"; }
    void addRoutes(Router& router) override;

private:
    CredentialDocumentsStore& documents_;
};

}  // namespace quorvane::devserver
