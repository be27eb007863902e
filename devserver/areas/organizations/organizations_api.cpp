#include "devserver/areas/organizations/organizations_api.h"

#include "devserver/server/access.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

namespace {

nlohmann::ordered_json textOrNull(const std::string& text) {
    return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

}  // namespace

nlohmann::ordered_json organizationRecord(const StoredOrganization& o) {
    return nlohmann::ordered_json{{"id", o.id},
                                  {"name", o.name},
                                  {"type", textOrNull(o.externalType)},
                                  {"externalId", textOrNull(o.externalId)},
                                  {"externalType", textOrNull(o.externalType)},
                                  {"address", textOrNull(o.address)}};
}

OrganizationsApi::OrganizationsApi(AreaContext& context) : spaces_(context.store.part<SpaceStore>()) {}

void OrganizationsApi::addRoutes(Router& router) {
    router.add("GET", "/organizations/:id", Access::member(), [this](ApiRequest& r) { return one(r); });
}

ApiReply OrganizationsApi::one(const ApiRequest& request) const {
    const StoredOrganization* o = spaces_.organization(request.param("id"));
    if (o == nullptr) return notFound("No such organization.");
    return jsonReply(nlohmann::ordered_json{{"data", organizationRecord(*o)}});
}

}  // namespace quorvane::devserver
