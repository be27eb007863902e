#pragma once
// The signed-in router's feature route tables, in the order it adds them,
// and the seams their areas fill: the credential vault editors' loads and
// the chat's messages. Each table lives in its feature's file
// (<feature>_routes.h, included here); pages of areas that have not arrived
// are placeholders naming their arguments.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/config/router/about_you_routes.h"
#include "app/config/router/calibration_routes.h"
#include "app/config/router/cbde_routes.h"
#include "app/config/router/ce_routes.h"
#include "app/config/router/chats_routes.h"
#include "app/config/router/credentials_routes.h"
#include "app/config/router/development_routes.h"
#include "app/config/router/drop_routes.h"
#include "app/config/router/files_routes.h"
#include "app/config/router/grading_routes.h"
#include "app/config/router/help_routes.h"
#include "app/config/router/jobs_routes.h"
#include "app/config/router/network_routes.h"
#include "app/config/router/post_signup_routes.h"
#include "app/config/router/roadmap_routes.h"
#include "app/config/router/settings_routes.h"
#include "platform/async/future.h"
#include "platform/router/route.h"
#include "platform/state/provider_types.h"

namespace quorvane {

// What the chat media route loads; its area fills it by overriding
// featureRouteSeamsProvider. Unset, a chat has no messages.
struct FeatureRouteSeams {
    std::function<platform::Future<ChatMediaMessages>(const std::string& chatId)> chatMessages;
    // The media page of a room's messages; a placeholder naming them when unset.
    std::function<Gtk::Widget*(const std::string& chatId, const ChatMediaMessages& messages)> chatMediaPage;
};
// Kept; every seam unset unless overridden at the root. A router without a
// container loads nothing either.
extern const platform::Provider<std::shared_ptr<const FeatureRouteSeams>> featureRouteSeamsProvider;
// The seams of the router's container; all unset for a router without one.
std::shared_ptr<const FeatureRouteSeams> featureRouteSeamsOf(platform::RouteContext& ctx);

// What the vault editors load; the vault's wiring points them at the vault
// client. Unset, a load answers a record of the id alone.
struct VaultFormLoads {
    std::function<platform::Future<CeEntry>(const std::string& entryId)> getCeEntry;
    std::function<platform::Future<VaultCredentialDetail>(const std::string& credentialId)> getCredential;
    // The form of a loaded CE entry and the reading it follows; a placeholder naming them when unset.
    std::function<Gtk::Widget*(const CeEntry& entry, const std::optional<CeExtraction>& reading)> ceEntryPage;
};
extern const platform::Provider<std::shared_ptr<const VaultFormLoads>> vaultFormLoadsProvider;
// The loads of the router's container; all unset for a router without one.
std::shared_ptr<const VaultFormLoads> vaultFormLoadsOf(platform::RouteContext& ctx);

// The tables from changelogRoutes to aboutYouRoutes, in order.
std::vector<platform::GoRoute> signedInFeatureRoutes();

}  // namespace quorvane
