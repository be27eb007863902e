#include "app/providers/organization/organization_by_id.h"

#include <glib.h>

#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
#include "app/utils/json_fields.h"
#include "platform/http/vexo.h"
#include "platform/state/cache_for.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

std::string organizationPathSegment(const std::string& id) {
    char* escaped = g_uri_escape_string(id.c_str(), nullptr, FALSE);
    std::string out = escaped ? escaped : "";
    g_free(escaped);
    return out;
}

platform::Future<std::optional<OrganizationSummary>> fetchOrganization(std::shared_ptr<platform::Vexo> api,
                                                                       std::string id) {
    std::optional<OrganizationSummary> found;
    if (id.empty()) co_return found;
    try {
        auto loading = api->get("/organizations/" + organizationPathSegment(id));
        auto response = co_await std::move(loading);
        if (const nlohmann::ordered_json* body = response.data.json())
            found = OrganizationSummary::fromJson(json_fields::dataOrBare(*body));
    } catch (...) {
        // Not found, not reachable or not readable: the pages show less.
        found.reset();
    }
    co_return found;
}

}  // namespace

const platform::FutureProviderFamily<std::optional<OrganizationSummary>, std::string> organizationFetchProvider(
    "organizationFetchProvider", [](platform::Ref ref, std::string id) {
        std::shared_ptr<platform::Vexo> api = ref.watch(vexoInstanceProvider(std::nullopt));
        platform::cacheFor(ref, kOrganizationKeptFor);
        return fetchOrganization(std::move(api), std::move(id));
    });

}  // namespace quorvane
