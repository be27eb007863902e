#pragma once
// The dental-school directory: the schools the seeded members attend or
// teach at and generated ones up to 250, as full snake_case records.
// Searched (GET "/public/dental-schools"), read by id (GET
// "/public/dental-schools/:id") and, over gRPC, listed page by page and read
// by id (vorn.v1.ReferenceService ListDentalSchools and GetDentalSchool,
// served beside the CDT methods). Open to anyone, signed in or not: the
// application wizard asks before there is an account; nothing is written.
// Ids are derived from stable short names (dentalSchoolId("umich")), so
// seeded members can name their school.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

std::string dentalSchoolId(std::string_view shortName);

inline constexpr std::size_t kDentalSchoolCount = 250;

struct DentalSchoolStore {
    RecordedList<nlohmann::ordered_json> schools;

    void recordChangesIn(UndoLog& undo) { schools.recordChangesIn(undo); }
};

// The schools whose name, short name, city or state holds `search` (case
// ignored), in directory order; all of them for an empty search.
std::vector<const nlohmann::ordered_json*> dentalSchoolsMatching(const DentalSchoolStore& store,
                                                                 const std::string& search);
const nlohmann::ordered_json* dentalSchoolById(const DentalSchoolStore& store, const std::string& id);

class DentalSchoolsApi : public Area {
public:
    explicit DentalSchoolsApi(AreaContext& context);
    std::string name() const override { return "dental_schools"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;
    void addGrpc(GrpcServices& services) override;

private:
    ApiReply search(const ApiRequest& request) const;
    ApiReply byId(const ApiRequest& request) const;

    DentalSchoolStore& store_;
};

}  // namespace quorvane::devserver
