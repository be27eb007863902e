#include "devserver/areas/oauth/oauth_connect_api.h"

#include <algorithm>
#include <cctype>

#include "devserver/areas/avatar_import/avatar_import_api.h"
#include "devserver/server/crypto.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/store.h"
#include "devserver/areas/user/user_service_grpc.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

// Percent-encodes everything but the unreserved characters.
std::string encoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string withQuery(const std::string& base, const std::vector<std::pair<std::string, std::string>>& params) {
    std::string out = base;
    char sep = base.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [k, v] : params) {
        if (v.empty()) continue;
        out += sep;
        out += k + "=" + encoded(v);
        sep = '&';
    }
    return out;
}

ApiReply redirectReply(const std::string& location) {
    ApiReply reply = jsonReply(Json::object(), 302);
    reply.headers.emplace_back("Location", location);
    return reply;
}

// "host:port" of an http(s) address, or "".
std::string authorityOf(const std::string& uri) {
    auto scheme = uri.find("://");
    if (scheme == std::string::npos) return "";
    auto start = scheme + 3;
    auto end = uri.find_first_of("/?#", start);
    return uri.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

OAuthConnectApi::OAuthConnectApi(AreaContext& context)
    : members_(context.store.part<MemberStore>()),
      store_(context.store.part<OAuthConnectStore>()),
      apps_(context.store.part<ConnectedAppStore>()),
      allParts_(context.store),
      clock_(context.clock) {}

void OAuthConnectApi::seed(const SeedOptions&) {
    store_.clients.push_back({"chairside-notes", "Chairside Notes", "https://chairside-notes.example",
                              {"http://127.0.0.1:47011/callback"}, {{"profile:read", "Read your profile"}}, false});
    store_.clients.push_back({"case-helper", "Case Helper", "https://case-helper.example",
                              {"http://127.0.0.1:47012/callback", "https://case-helper.example/oauth/callback"},
                              {{"profile:read", "Read your profile"}, {"cases:read", "Read your cases"}},
                              true});
    const std::string demo = seededMemberId(members_, kDemoMemberName);
    store_.identities.set(demo, {{"google", "dana.reyes@gmail.example", false}});
}

void OAuthConnectApi::addRoutes(Router& router) {
    // Open: a signed-out caller is sent to the sign-in page, as a browser would be.
    router.add("GET", "/sso/oauth/authorize", Access::optionalMember(), [this](ApiRequest& r) { return authorize(r); });
    router.add("POST", "/sso/oauth/consent", Access::member(), [this](ApiRequest& r) { return consent(r); });
    router.add("GET", "/sso/users/me/identities", Access::member(),
               [this](ApiRequest& r) { return identities(r); });
}

std::string OAuthConnectApi::redirectWithCode(const std::string& memberId, const std::string& redirectUri,
                                              const std::string& state) {
    std::string code = randomToken(24);
    store_.codes.set(code, memberId);
    return withQuery(redirectUri, {{"code", code}, {"state", state}});
}

ApiReply OAuthConnectApi::authorize(const ApiRequest& request) {
    const std::string clientId = request.queryValue("client_id").value_or("");
    const std::string redirectUri = request.queryValue("redirect_uri").value_or("");
    const OAuthClient* client = nullptr;
    for (const auto& c : store_.clients)
        if (c.clientId == clientId) client = &c;
    // Never redirect to an address the client did not register.
    if (!client) return invalidRequest("Unknown client.");
    if (std::find(client->redirectUris.begin(), client->redirectUris.end(), redirectUri) == client->redirectUris.end())
        return invalidRequest("That redirect address is not registered for this client.");

    if (request.memberId.empty()) {
        // The whole request goes along, so the sign-in page can finish it.
        std::string next = request.path;
        char sep = '?';
        for (const auto& [key, value] : request.query) {
            next += sep;
            next += encoded(key) + "=" + encoded(value);
            sep = '&';
        }
        return redirectReply("/login?next=" + encoded(next));
    }
    const std::string* memberId = &request.memberId;

    const std::string state = request.queryValue("state").value_or("");
    if (request.queryValue("response_type").value_or("code") != "code")
        return redirectReply(withQuery(redirectUri, {{"error", "unsupported_response_type"}, {"state", state}}));
    if (request.queryValue("code_challenge").value_or("").empty() ||
        request.queryValue("code_challenge_method").value_or("S256") != "S256")
        return redirectReply(withQuery(redirectUri, {{"error", "invalid_request"}, {"state", state}}));

    const bool allowed = std::any_of(apps_.grants.begin(), apps_.grants.end(), [&](const ConnectedAppGrant& grant) {
        return grant.memberId == *memberId && grant.clientId == clientId;
    });
    if (client->needsConsent && !allowed) {
        std::string consentToken = randomToken(24);
        const std::int64_t expires = clock_() + kConsentLifetimeSeconds;
        store_.pendingConsents.set(consentToken, {*memberId, clientId, redirectUri, state, expires});
        Json scopes = Json::array();
        for (const auto& [scope, description] : client->scopes)
            scopes.push_back({{"scope", scope}, {"description", description}});
        return jsonReply({{"consent_required", true},
                          {"consent_token", consentToken},
                          {"consent_endpoint", "/sso/oauth/consent"},
                          {"client", {{"client_id", clientId}, {"client_name", client->name},
                                      {"client_uri", client->clientUri}}},
                          {"scopes", scopes},
                          {"redirect_uri", redirectUri},
                          {"redirect_host", authorityOf(redirectUri)},
                          {"state", state},
                          {"expires_at", utcTimestamp(expires)}});
    }
    return redirectReply(redirectWithCode(*memberId, redirectUri, state));
}

ApiReply OAuthConnectApi::consent(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto token = body->find("consent_token");
    auto decision = body->find("decision");
    if (token == body->end() || !token->is_string() || decision == body->end() || !decision->is_string() ||
        (decision->get<std::string>() != "allow" && decision->get<std::string>() != "deny"))
        return invalidRequest("consent_token and a decision of allow or deny are required.");
    auto it = store_.pendingConsents.find(token->get<std::string>());
    // A token is the member's own and is spent by its first decision.
    if (it == store_.pendingConsents.end() || it->second.memberId != request.memberId)
        return errorReply(400, "invalid_consent_token", "That consent request is not valid. Start again.");
    PendingConsent pending = it->second;
    store_.pendingConsents.erase(token->get<std::string>());
    if (clock_() >= pending.expiresAt)
        return errorReply(400, "invalid_consent_token", "That consent request has expired. Start again.");
    if (decision->get<std::string>() == "deny")
        return jsonReply(
            {{"redirect_to", withQuery(pending.redirectUri, {{"error", "access_denied"}, {"state", pending.state}})}});
    const bool known = std::any_of(apps_.grants.begin(), apps_.grants.end(), [&](const ConnectedAppGrant& grant) {
        return grant.memberId == pending.memberId && grant.clientId == pending.clientId;
    });
    for (const auto& client : store_.clients) {
        if (client.clientId != pending.clientId || known) continue;
        std::vector<std::string> scopes;
        for (const auto& [scope, description] : client.scopes) scopes.push_back(scope);
        apps_.grants.push_back(ConnectedAppGrant{pending.memberId, client.clientId, client.name, scopes, clock_()});
    }
    return jsonReply({{"redirect_to", redirectWithCode(pending.memberId, pending.redirectUri, pending.state)}});
}

ApiReply OAuthConnectApi::identities(const ApiRequest& request) const {
    Json list = Json::array();
    if (auto it = store_.identities.find(request.memberId); it != store_.identities.end())
        for (const auto& identity : it->second)
            list.push_back(
                {{"provider", identity.provider}, {"email", identity.email}, {"is_private_relay", identity.privateRelay}});
    return jsonReply({{"has_password", true},
                      {"google_picture_available", hasGooglePicture(allParts_, request.memberId)},
                      {"identities", list}});
}

}  // namespace quorvane::devserver
