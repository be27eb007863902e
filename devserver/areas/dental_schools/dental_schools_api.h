#pragma once
// The dental-school directory: a few schools, searched by name. Open to
// anyone (the application wizard asks before there is an account). Ids are
// derived from stable short names (dentalSchoolId("umich")), so seeded
// members can name their school.
#include <nlohmann/json.hpp>

#include <string_view>
#include <vector>

#include "devserver/server/area.h"
#include "devserver/server/store.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

std::string dentalSchoolId(std::string_view shortName);

struct DentalSchoolStore {
    RecordedList<nlohmann::ordered_json> schools;

    void recordChangesIn(UndoLog& undo) { schools.recordChangesIn(undo); }
};

class DentalSchoolsApi : public Area {
public:
    explicit DentalSchoolsApi(AreaContext& context);
    std::string name() const override { return "dental_schools"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    ApiReply search(const ApiRequest& request) const;

    DentalSchoolStore& store_;
};

}  // namespace quorvane::devserver
