#pragma once
// The plain named routes each feature area declares, the small route-side
// pieces some of them need, and the seams their areas fill: the credential
// vault's loads and the chat's messages. Pages of areas that have not
// arrived are placeholders naming their arguments.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/future.h"
#include "platform/router/route.h"
#include "platform/state/provider_types.h"

namespace platform {
class Router;
class Uri;
}  // namespace platform

namespace quorvane {

// -- extras the tables read by type -------------------------------------------

// A new credential's starting values (from a training slot).
struct CredentialFormPreset {
    std::string kind;
    std::optional<std::string> title;
};
// What was read off a CE certificate.
struct CeExtraction {
    std::optional<std::string> title;
};
// One chat message as the media page needs it.
struct ChatMediaMessage {
    std::string id;
    std::vector<std::string> mediaUrls;
};
using ChatMediaMessages = std::vector<ChatMediaMessage>;
// The extra that names a school and a student for the dean's pages.
using NamedExtra = std::map<std::string, std::any>;

// A vault record as the form routes need it: its id and whether the member
// confirmed it (a CE entry that is still a draft is not).
struct VaultRecord {
    std::string id;
    bool confirmed = true;
};

// What the form routes and the chat media route load; their areas fill
// them by overriding featureRouteSeamsProvider. Unset, a load answers a
// record of the id alone (a chat: no messages).
struct FeatureRouteSeams {
    std::function<platform::Future<VaultRecord>(const std::string& entryId)> getCeEntry;
    std::function<platform::Future<VaultRecord>(const std::string& credentialId)> getCredential;
    std::function<platform::Future<ChatMediaMessages>(const std::string& chatId)> chatMessages;
};
// Kept; every seam unset unless overridden at the root. A router without a
// container loads nothing either.
extern const platform::Provider<std::shared_ptr<const FeatureRouteSeams>> featureRouteSeamsProvider;

// -- the people roster's query --------------------------------------------------

struct NetworkQuery {
    std::string attribute;  // residency, school, specialty, city or organization
    std::string value;
    std::optional<std::string> label;
    std::optional<int> year;
    std::optional<std::string> state;
    std::optional<std::string> title;

    static std::optional<NetworkQuery> fromQueryParameters(const std::map<std::string, std::string>& query);
    std::string toLocation() const;
    bool operator==(const NetworkQuery&) const = default;
};

// Pushes (not goes to) the roster of `query`.
platform::Future<std::any> pushNetworkRoster(platform::Router& router, const NetworkQuery& query);

// The help anchor: a non-empty "section" query value, else a non-empty
// fragment, else nothing.
std::optional<std::string> helpAnchorFromUri(const platform::Uri& uri);
std::optional<std::string> helpAnchorOf(const platform::RouterState& state);

// -- the tables, in the order the signed-in router adds them -----------------

std::vector<platform::GoRoute> helpRoutes();
std::vector<platform::GoRoute> changelogRoutes();
std::vector<platform::GoRoute> connectedAppsRoutes();
std::vector<platform::GoRoute> watermarkRoutes();
std::vector<platform::GoRoute> credentialVaultRoutes();
std::vector<platform::GoRoute> ceOfferingRoutes();
std::vector<platform::GoRoute> dropRoutes();
std::vector<platform::GoRoute> chatMediaRoutes();
std::vector<platform::GoRoute> cbdeDeanRoutes();
std::vector<platform::GoRoute> filesRoutes();
std::vector<platform::GoRoute> gradingRoutes();
std::vector<platform::GoRoute> calibrationRoutes();
std::vector<platform::GoRoute> designSystemRoutes();
std::vector<platform::GoRoute> networkRoutes();
std::vector<platform::GoRoute> jobsRoutes();
std::vector<platform::GoRoute> postSignupRoutes();
std::vector<platform::GoRoute> aboutYouRoutes();

// The tables from changelogRoutes to aboutYouRoutes, in order.
std::vector<platform::GoRoute> signedInFeatureRoutes();

}  // namespace quorvane
