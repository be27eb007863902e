#pragma once
// The organization locations area: the offices of organizations that have
// more than one, each with its type, address and whether it is still in
// use. Any member reads any organization's list; nothing is written here.
// Seeds: the Lakeside Dental chain (its Ann Arbor main office, Ypsilanti,
// and Saline, no longer in use), Liu Dental Group (Downtown and Bellevue)
// and the University of Michigan's clinics where Helen Brooks teaches.
// Ids come from names (demoId("organization-location", "lakeside-dental-saline")).
#include <nlohmann/json.hpp>

#include <string>

#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

struct OrganizationLocationStore {
    // {"organizationId", "location": snake_case location}
    RecordedList<nlohmann::ordered_json> locations;
    void recordChangesIn(UndoLog& undo) { locations.recordChangesIn(undo); }
};

std::string organizationLocationId(const char* slug);

class OrganizationLocationsApi : public Area {
public:
    explicit OrganizationLocationsApi(AreaContext& context);
    std::string name() const override { return "organization_locations"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    ApiReply list(const ApiRequest& request) const;

    OrganizationLocationStore& store_;
};

}  // namespace quorvane::devserver
