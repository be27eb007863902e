#include "app/config/di/feature_wiring.h"

#include "app/config/router/records/users.h"
#include "app/config/router/router_hooks.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/views/organization/organization_memberships_page.h"
#include "app/views/shared/providers/membership_providers.h"
#include "platform/router/route.h"

namespace quorvane {

// The signed-in member's membership lists, read through the organization
// repository, and the affiliations page on its route; everything else of
// organizations is reached directly.
void wireOrganizations(FeatureWiring& wiring) {
    wiring.overrides.push_back(userMembershipsProvider.overrideWith(loadUserMemberships));
    wiring.overrides.push_back(userPracticeMembershipsProvider.overrideWith(loadUserPracticeMemberships));
    wiring.router.pages[OrganizationMembershipsPageRoute::kName] = [](platform::RouteContext& ctx,
                                                                      const platform::RouterState&) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<OrganizationMembershipsPage>(ctx.container());
    };
}

}  // namespace quorvane
