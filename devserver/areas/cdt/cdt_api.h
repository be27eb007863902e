#pragma once
// The procedure-code area: the code set and each code's documentation
// stages, over REST (GET "/cdt-codes", GET "/cdt-codes/:code/stages") and
// over gRPC (vorn.v1.ReferenceService ListCdtCodes and ListCdtCodeStages).
// Every call needs a signed-in member. The descriptors are invented for the
// demo, never the licensed texts.
#include "devserver/server/area.h"
#include "devserver/server/store.h"
#include "devserver/server/router.h"

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quorvane::devserver {

// The area's part of the store: codes in serving order, stages by code.
struct CdtCatalog {
    RecordedList<nlohmann::ordered_json> codes;
    RecordedMap<std::string, std::vector<nlohmann::ordered_json>> stages;

    void recordChangesIn(UndoLog& undo) {
        codes.recordChangesIn(undo);
        stages.recordChangesIn(undo);
    }
};

// Codes in serving order: of `category`, or every inactive one too when
// `includeInactive` (category empty); a code's stages. Both the REST routes
// and the gRPC service answer these.
std::vector<nlohmann::ordered_json> cdtCodesFor(const CdtCatalog& catalog, const std::string& category,
                                                bool includeInactive);
std::vector<nlohmann::ordered_json> cdtStagesFor(const CdtCatalog& catalog, const std::string& code);
bool cdtCodeIsActive(const nlohmann::ordered_json& code);

namespace cdt_methods {
inline constexpr const char* kReferenceService = "vorn.v1.ReferenceService";
inline constexpr const char* kListCdtCodes = "/vorn.v1.ReferenceService/ListCdtCodes";
inline constexpr const char* kListCdtCodeStages = "/vorn.v1.ReferenceService/ListCdtCodeStages";
// Declared by the dental-school area, served here.
inline constexpr const char* kListDentalSchools = "/vorn.v1.ReferenceService/ListDentalSchools";
inline constexpr const char* kGetDentalSchool = "/vorn.v1.ReferenceService/GetDentalSchool";
}  // namespace cdt_methods

class CdtApi : public Area {
public:
    explicit CdtApi(AreaContext& context);
    std::string name() const override { return "cdt_codes"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;
    void addGrpc(GrpcServices& services) override;

private:
    ApiReply listCodes(const ApiRequest& request) const;
    ApiReply listStages(const ApiRequest& request) const;

    CdtCatalog& catalog_;
};

}  // namespace quorvane::devserver
