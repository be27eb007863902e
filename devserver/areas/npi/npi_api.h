#pragma once
// The NPI registry lookups and the import of a member's NPI practice
// locations. A few registry records with valid check digits are seeded,
// each naming the seeded member it describes (demoMemberId); every other
// well-formed number is not found. Imported practices go to the practices
// area's store, which the practice search reads too, and the members'
// relationships to them to the organizations area's memberships; practice ids come from their names
// (npiPracticeId("reyes-family-dentistry")). POST
// "/api/npi/check-linked" answers, for each location sent, whether the
// acting member already holds a relationship to a practice at its address.
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/areas/organizations/organizations_api.h"
#include "devserver/server/area.h"
#include "devserver/server/store.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

std::string npiPracticeId(std::string_view shortName);

// The digits of an NPI as written (blanks and dashes dropped) when they are
// ten and the last is their check digit (Luhn over the prefix 80840 and the
// first nine), else nullopt.
std::optional<std::string> checkedNpi(std::string_view text);

// One address of a registry record, as the registry lists it.
struct NpiRegistryAddress {
    std::string purpose;  // "LOCATION" or "MAILING"
    std::string address1;
    std::string city;
    std::string state;
    std::string postalCode;
    std::string phone;
};

struct NpiRegistryRecord {
    std::string npi;
    std::string memberId;
    std::string firstName;
    std::string lastName;
    std::string credential;
    std::string address1;
    std::string city;
    std::string state;
    std::string postalCode;
    std::string phone;
    std::string taxonomyCode;
    std::string taxonomyDesc;
    std::string license;
    // Set: these addresses, in order, instead of the practice address and
    // its mailing copy.
    std::vector<NpiRegistryAddress> addresses;
    // A record that lists no address at all.
    bool noAddress = false;
};

struct NpiStore {
    RecordedList<NpiRegistryRecord> records;

    void recordChangesIn(UndoLog& undo) { records.recordChangesIn(undo); }
};

class NpiApi : public Area {
public:
    explicit NpiApi(AreaContext& context);
    std::string name() const override { return "npi"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    ApiReply validate(const ApiRequest& request) const;
    ApiReply publicLookup(const ApiRequest& request) const;
    ApiReply importFromNpi(const ApiRequest& request);
    ApiReply checkLinked(const ApiRequest& request) const;
    const NpiRegistryRecord* record(const std::string& npi) const;

    Store& stores_;
    NpiStore& store_;
    PracticeStore& practices_;
    const OrganizationStore& organizations_;
};

}  // namespace quorvane::devserver
