#pragma once
// The organizations area: one organization by its id, for the space pages'
// owner lines. The organizations are those that own the seeded spaces (the
// spaces area's store part); any signed-in member may read one.
#include <nlohmann/json.hpp>

#include "devserver/areas/spaces/space_store.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

// The record the app reads: id, name, type, externalId, externalType, address.
nlohmann::ordered_json organizationRecord(const StoredOrganization& organization);

class OrganizationsApi : public Area {
public:
    explicit OrganizationsApi(AreaContext& context);
    std::string name() const override { return "organizations"; }
    void addRoutes(Router& router) override;

private:
    ApiReply one(const ApiRequest& request) const;
    const SpaceStore& spaces_;
};

}  // namespace quorvane::devserver
