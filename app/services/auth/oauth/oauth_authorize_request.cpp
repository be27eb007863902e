#include "app/services/auth/oauth/oauth_authorize_request.h"

#include "platform/async/event_loop.h"
#include "platform/router/uri.h"

namespace quorvane {

namespace {

struct Held {
    std::optional<OAuthAuthorizeRequest> request;
    platform::MonoTime capturedAt{};
};

Held& held() {
    static Held h;
    return h;
}

std::optional<std::string> nonEmptyValue(const std::map<std::string, std::string>& query, const char* key) {
    auto it = query.find(key);
    if (it == query.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

std::optional<std::string> emptyAsNone(const std::map<std::string, std::string>& query, const char* key) {
    return nonEmptyValue(query, key);
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::optional<OAuthAuthorizeRequest> OAuthAuthorizeRequest::fromQueryParameters(
    const std::map<std::string, std::string>& query) {
    if (auto next = nonEmptyValue(query, "next")) {
        platform::Uri inner = platform::Uri::parse(*next);
        // A "next" that itself nests is not followed further.
        if (endsWith(inner.path(), "/oauth/authorize")) {
            auto nested = inner.queryParameters();
            if (nested.count("next") == 0)
                if (auto r = fromQueryParameters(nested)) return r;
        }
    }
    auto clientId = nonEmptyValue(query, "client_id");
    auto redirect = nonEmptyValue(query, "redirect_uri");
    auto challenge = nonEmptyValue(query, "code_challenge");
    if (!clientId || !redirect || !challenge) return std::nullopt;
    OAuthAuthorizeRequest r;
    r.clientId = *clientId;
    r.redirectUri = *redirect;
    r.codeChallenge = *challenge;
    // Defaults only for an absent key: an empty value stays empty.
    if (auto it = query.find("code_challenge_method"); it != query.end()) r.codeChallengeMethod = it->second;
    if (auto it = query.find("response_type"); it != query.end()) r.responseType = it->second;
    r.scope = emptyAsNone(query, "scope");
    r.state = emptyAsNone(query, "state");
    r.loginHint = emptyAsNone(query, "login_hint");
    return r;
}

std::vector<std::pair<std::string, std::string>> OAuthAuthorizeRequest::toQueryParameters() const {
    std::vector<std::pair<std::string, std::string>> q = {
        {"response_type", responseType}, {"client_id", clientId}, {"redirect_uri", redirectUri}};
    if (scope) q.emplace_back("scope", *scope);
    if (state) q.emplace_back("state", *state);
    q.emplace_back("code_challenge", codeChallenge);
    q.emplace_back("code_challenge_method", codeChallengeMethod);
    if (loginHint) q.emplace_back("login_hint", *loginHint);
    return q;
}

std::string OAuthAuthorizeRequest::toString() const { return "OAuthAuthorizeRequest(client_id: " + clientId + ")"; }

void PendingOAuthAuthorize::set(OAuthAuthorizeRequest request) {
    held().request = std::move(request);
    held().capturedAt = platform::EventLoop::current().now();
}

std::optional<OAuthAuthorizeRequest> PendingOAuthAuthorize::current() {
    Held& h = held();
    if (!h.request) return std::nullopt;
    if (platform::EventLoop::current().now() - h.capturedAt >= kLifetime) return std::nullopt;
    return h.request;
}

std::optional<OAuthAuthorizeRequest> PendingOAuthAuthorize::take() {
    auto request = current();
    clear();
    return request;
}

void PendingOAuthAuthorize::clear() { held().request.reset(); }

}  // namespace quorvane
