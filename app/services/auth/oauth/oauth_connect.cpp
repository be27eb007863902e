#include "app/services/auth/oauth/oauth_connect.h"

#include <nlohmann/json.hpp>

#include "app/api/api_config.h"
#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/services/error_reporting/sentry_service.h"
#include "embedding/app/clients/url_launcher_client.h"
#include "platform/async/best_effort.h"
#include "platform/base/ascii.h"
#include "platform/http/url.h"
#include "platform/http/vexo.h"
#include "platform/prefs/preferences.h"
#include "platform/router/uri.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using nlohmann::ordered_json;
using platform::Future;

namespace {

// A text value only when it is a non-empty string.
std::optional<std::string> textOf(const ordered_json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    std::string value = it->get<std::string>();
    if (value.empty()) return std::nullopt;
    return value;
}

bool statusIn(int status, std::initializer_list<int> set) {
    for (int s : set)
        if (s == status) return true;
    return false;
}

// Every status up to 599 is an answer; redirects are not followed.
platform::Options answerEveryStatus() {
    platform::Options options;
    options.followRedirects = false;
    options.maxRedirects = 0;
    options.responseType = platform::ResponseType::text;
    options.validateStatus = [](int status) { return status <= 599; };
    return options;
}

std::optional<ordered_json> jsonBody(const platform::Response& response) {
    if (const ordered_json* json = response.data.json()) return *json;
    const std::string* text = response.data.text();
    if (!text || text->empty()) return std::nullopt;
    ordered_json parsed = ordered_json::parse(*text, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

bool isSignInBounce(const platform::Uri& location) {
    const std::string& path = location.path();
    const std::string tail = "/login";
    return path == tail || (path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0);
}

std::optional<OAuthConsentChallenge>& pendingConsent() {
    static std::optional<OAuthConsentChallenge> challenge;
    return challenge;
}

}  // namespace

Future<void> launchInBrowser(const std::string& url) {
    Future<bool> asked = embedding::UrlLauncherClient().launch(url);
    co_await std::move(asked);
}

std::string hostOfAuthority(const std::string& authority) {
    std::string rest = authority;
    if (auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
    if (!rest.empty() && rest.front() == '[') {
        auto close = rest.find(']');
        return platform::asciiLower(rest.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    }
    if (auto colon = rest.find(':'); colon != std::string::npos) rest = rest.substr(0, colon);
    return platform::asciiLower(rest);
}

bool isSafeLaunchTarget(const platform::Uri& target, const std::string& allowedScheme, const std::string& allowedHost) {
    const std::string scheme = platform::asciiLower(target.scheme());
    if (scheme.empty()) return false;
    if (scheme != "http" && scheme != "https" && scheme != platform::asciiLower(allowedScheme)) return false;
    return hostOfAuthority(target.authority()) == platform::asciiLower(allowedHost);
}

// ---------------------------------------------------------------------------
// The consent challenge

std::string safeConsentEndpoint(const std::optional<std::string>& endpoint) {
    if (!endpoint || endpoint->empty()) return OAuthConsentChallenge::kDefaultEndpoint;
    platform::Uri uri = platform::Uri::parse(*endpoint);
    if (!uri.scheme().empty() || uri.hasAuthority()) return OAuthConsentChallenge::kDefaultEndpoint;
    const std::string& path = uri.path();
    // No way out of the OAuth endpoints through dot segments.
    if (path.rfind("/sso/oauth/", 0) != 0 || path.find("/..") != std::string::npos ||
        path.find("%2e") != std::string::npos || path.find("%2E") != std::string::npos)
        return OAuthConsentChallenge::kDefaultEndpoint;
    return path;
}

std::optional<OAuthConsentChallenge> OAuthConsentChallenge::fromJson(const ordered_json& json) {
    if (!json.is_object()) return std::nullopt;
    auto required = json.find("consent_required");
    if (required == json.end() || !required->is_boolean() || !required->get<bool>()) return std::nullopt;
    auto token = textOf(json, "consent_token");
    if (!token) return std::nullopt;
    OAuthConsentChallenge c;
    c.consentToken = *token;
    const ordered_json client = json.contains("client") ? json.at("client") : ordered_json();
    c.clientId = textOf(client, "client_id").value_or("");
    if (auto name = textOf(client, "client_name"))
        c.clientName = *name;
    else if (auto plain = textOf(client, "name"))
        c.clientName = *plain;
    else
        c.clientName = c.clientId.empty() ? "An app" : c.clientId;
    c.clientUri = textOf(client, "client_uri");
    if (auto it = json.find("scopes"); it != json.end() && it->is_array()) {
        for (const auto& entry : *it) {
            auto scope = textOf(entry, "scope");
            if (!scope) continue;
            c.scopes.push_back({*scope, textOf(entry, "description").value_or(*scope)});
        }
    }
    if (auto host = textOf(json, "redirect_host"))
        c.redirectHost = *host;
    else if (auto redirect = textOf(json, "redirect_uri"))
        c.redirectHost = platform::Uri::parse(*redirect).authority();
    c.consentEndpoint = safeConsentEndpoint(textOf(json, "consent_endpoint"));
    if (auto at = textOf(json, "expires_at")) c.expiresAt = platform::DateTime::parse(*at);
    return c;
}

ordered_json OAuthConsentChallenge::decisionBody(bool allow) const {
    return {{"consent_token", consentToken}, {"decision", allow ? "allow" : "deny"}};
}

std::optional<std::chrono::microseconds> OAuthConsentChallenge::remainingAt(const platform::DateTime& now) const {
    if (!expiresAt) return std::nullopt;
    return expiresAt->difference(now);
}

bool OAuthConsentChallenge::hasExpiredAt(const platform::DateTime& now) const {
    auto left = remainingAt(now);
    return left && left->count() <= 0;
}

std::optional<std::string> OAuthConsentChallenge::clientHost() const {
    if (!clientUri) return std::nullopt;
    platform::Uri uri = platform::Uri::parse(*clientUri);
    if (!uri.hasAuthority() || uri.authority().empty()) return std::nullopt;
    return uri.authority();
}

std::string OAuthConsentChallenge::toString() const { return "OAuthConsentChallenge(client_id: " + clientId + ")"; }

void PendingOAuthConsent::set(OAuthConsentChallenge challenge) { pendingConsent() = std::move(challenge); }
const std::optional<OAuthConsentChallenge>& PendingOAuthConsent::current() { return pendingConsent(); }
std::optional<OAuthConsentChallenge> PendingOAuthConsent::take() {
    auto challenge = std::move(pendingConsent());
    pendingConsent().reset();
    return challenge;
}
void PendingOAuthConsent::clear() { pendingConsent().reset(); }

// ---------------------------------------------------------------------------
// Replaying the authorize request

OAuthAuthorizeResumer::OAuthAuthorizeResumer(std::shared_ptr<platform::Vexo> sso, OAuthLaunch launch)
    : sso_(std::move(sso)), launch_(launch ? std::move(launch) : OAuthLaunch(launchInBrowser)) {}

std::string OAuthAuthorizeResumer::authorizeEndpoint() const {
    return platform::joinUrl(sso_->options().baseUrl, "/oauth/authorize");
}

Future<OAuthResumeResult> OAuthAuthorizeResumer::resume(OAuthAuthorizeRequest request, std::string accessToken) {
    std::shared_ptr<platform::Vexo> sso = sso_;
    OAuthLaunch launch = launch_;
    std::optional<platform::Response> answer;
    try {
        platform::Options options = answerEveryStatus();
        options.headers.set("Authorization", "Bearer " + accessToken);
        platform::QueryParameters query;
        for (auto& [key, value] : request.toQueryParameters()) query.emplace_back(key, std::vector<std::string>{value});
        Future<platform::Response> sent = sso->get("/oauth/authorize", std::move(query), std::move(options));
        answer = co_await std::move(sent);
    } catch (...) {
        co_return OAuthResumeResult{OAuthResumeStatus::failed, std::nullopt, std::nullopt};
    }
    const int status = answer->statusCode;
    if (status == 503) co_return OAuthResumeResult{OAuthResumeStatus::consentUnavailable, std::nullopt, std::nullopt};
    const platform::Uri redirect = platform::Uri::parse(request.redirectUri);
    if (status == 200) {
        if (auto body = jsonBody(*answer)) {
            if (auto challenge = OAuthConsentChallenge::fromJson(*body)) {
                challenge->redirectScheme = redirect.scheme();
                co_return OAuthResumeResult{OAuthResumeStatus::consentRequired, std::nullopt, std::move(challenge)};
            }
        }
    }
    std::optional<std::string> location;
    if (statusIn(status, {301, 302, 303, 307})) {
        auto header = answer->headers.value("location");
        if (header && !header->empty()) location = *header;
    }
    if (!location) co_return OAuthResumeResult{OAuthResumeStatus::failed, std::nullopt, std::nullopt};
    const platform::Uri target = platform::Uri::parse(*location);
    if (isSignInBounce(target)) co_return OAuthResumeResult{OAuthResumeStatus::notSignedIn, std::nullopt, std::nullopt};
    // Only back to where the request said it would return.
    if (!isSafeLaunchTarget(target, redirect.scheme(), hostOfAuthority(redirect.authority())))
        co_return OAuthResumeResult{OAuthResumeStatus::failed, std::nullopt, std::nullopt};
    Future<void> opened = launch(*location);
    co_await std::move(opened);
    const auto code = target.queryParameter("code");
    co_return OAuthResumeResult{code && !code->empty() ? OAuthResumeStatus::completed : OAuthResumeStatus::refused,
                                location, std::nullopt};
}

// ---------------------------------------------------------------------------
// The member's decision

OAuthConsentService::OAuthConsentService(std::shared_ptr<platform::Vexo> api, OAuthLaunch launch)
    : api_(std::move(api)), launch_(launch ? std::move(launch) : OAuthLaunch(launchInBrowser)) {}

std::string OAuthConsentService::endpointFor(const OAuthConsentChallenge& challenge) const {
    return platform::joinUrl(api_->options().baseUrl, challenge.consentEndpoint);
}

Future<OAuthConsentResult> OAuthConsentService::decide(OAuthConsentChallenge challenge, bool allow) {
    std::shared_ptr<platform::Vexo> api = api_;
    OAuthLaunch launch = launch_;
    std::optional<platform::Response> answer;
    try {
        platform::Options options = answerEveryStatus();
        options.headers.set("Accept", "application/json");
        options.contentType = "application/json";
        Future<platform::Response> sent = api->post(endpointFor(challenge), challenge.decisionBody(allow), {}, options);
        answer = co_await std::move(sent);
    } catch (...) {
        co_return OAuthConsentResult{OAuthConsentOutcome::failed, allow};
    }
    const int status = answer->statusCode;
    if (status == 200) {
        auto body = jsonBody(*answer);
        auto redirectTo = body ? textOf(*body, "redirect_to") : std::nullopt;
        if (!redirectTo) co_return OAuthConsentResult{OAuthConsentOutcome::failed, allow};
        const platform::Uri target = platform::Uri::parse(*redirectTo);
        if (target.scheme().empty() ||
            !isSafeLaunchTarget(target, challenge.redirectScheme, hostOfAuthority(challenge.redirectHost)))
            co_return OAuthConsentResult{OAuthConsentOutcome::failed, allow};
        Future<void> opened = launch(*redirectTo);
        co_await std::move(opened);
        co_return OAuthConsentResult{OAuthConsentOutcome::answered, allow};
    }
    if (statusIn(status, {400, 401, 403, 404})) co_return OAuthConsentResult{OAuthConsentOutcome::startAgain, allow};
    if (status == 503) co_return OAuthConsentResult{OAuthConsentOutcome::unavailable, allow};
    co_return OAuthConsentResult{OAuthConsentOutcome::failed, allow};
}

// ---------------------------------------------------------------------------
// Connected apps

std::optional<ConnectedApp> ConnectedApp::fromJson(const ordered_json& json) {
    auto clientId = textOf(json, "client_id");
    if (!clientId) return std::nullopt;
    auto timeOf = [&](const char* key) -> std::optional<platform::DateTime> {
        auto it = json.find(key);
        if (it == json.end() || it->is_null()) return std::nullopt;
        // Anything but text is a broken answer, not a missing time.
        const std::string text = it->get<std::string>();
        auto parsed = platform::DateTime::parse(text);
        if (!parsed) return std::nullopt;
        return parsed->toLocal();
    };
    ConnectedApp app;
    app.clientId = *clientId;
    app.name = textOf(json, "name").value_or(*clientId);
    if (auto it = json.find("scopes"); it != json.end() && it->is_array())
        for (const auto& s : *it)
            if (s.is_string() && !s.get<std::string>().empty()) app.scopes.push_back(s.get<std::string>());
    app.connectedAt = timeOf("connected_at").value_or(platform::DateTime().toLocal());
    app.lastUsedAt = timeOf("last_used_at");
    return app;
}

}  // namespace quorvane
