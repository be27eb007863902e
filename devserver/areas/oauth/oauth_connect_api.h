#pragma once
// Outside apps and accounts on the sign-on service: the OAuth authorize
// step of the authorization-code flow with PKCE (seeded clients with their
// registered redirect addresses; a code at once, or a consent challenge
// for a client the member has not allowed yet), the member's consent
// decision, and the outside sign-in identities linked to a member.
#include "devserver/server/area.h"
#include "devserver/server/store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/router.h"
#include "devserver/server/token_service.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorvane::devserver {

struct OAuthClient {
    std::string clientId;
    std::string name;
    std::string clientUri;
    std::vector<std::string> redirectUris;
    std::vector<std::pair<std::string, std::string>> scopes;  // scope, description
    bool needsConsent = false;
};

struct PendingConsent {
    std::string memberId;
    std::string clientId;
    std::string redirectUri;
    std::string state;
    std::int64_t expiresAt = 0;
};

struct LinkedIdentity {
    std::string provider;
    std::string email;
    bool privateRelay = false;
};

struct ConnectedAppStore;

struct OAuthConnectStore {
    RecordedList<OAuthClient> clients;
    // The consents given are the member's connected apps (ConnectedAppStore),
    // which the user service lists and revokes.
    RecordedMap<std::string, PendingConsent> pendingConsents;  // by consent token
    RecordedMap<std::string, std::string> codes;               // code -> member id
    RecordedMap<std::string, std::vector<LinkedIdentity>> identities;

    void recordChangesIn(UndoLog& undo) {
        clients.recordChangesIn(undo);
        pendingConsents.recordChangesIn(undo);
        codes.recordChangesIn(undo);
        identities.recordChangesIn(undo);
    }
};

class OAuthConnectApi : public Area {
public:
    static constexpr std::int64_t kConsentLifetimeSeconds = 600;

    explicit OAuthConnectApi(AreaContext& context);
    std::string name() const override { return "oauth_connect"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    ApiReply authorize(const ApiRequest& request);
    ApiReply consent(const ApiRequest& request);
    ApiReply identities(const ApiRequest& request) const;
    std::string redirectWithCode(const std::string& memberId, const std::string& redirectUri,
                                 const std::string& state);

    MemberStore& members_;
    OAuthConnectStore& store_;
    ConnectedAppStore& apps_;
    // For the avatar import area's Google pictures.
    Store& allParts_;
    Clock clock_;
};

}  // namespace quorvane::devserver
