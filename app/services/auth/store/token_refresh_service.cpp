#include "app/services/auth/store/token_refresh_service.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "app/api/rest_session_hooks.h"
#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/services/auth/store/auth_failure_reporter.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/services/auth/store/jwt_utils.h"
#include "app/services/auth/store/secure_credential_preferences.h"
#include "app/services/auth/store/session_preferences.h"
#include "platform/async/combinators.h"
#include "platform/http/url.h"
#include "platform/http/vexo.h"
#include "platform/prefs/preferences.h"
#include "platform/sentry/stack_trace.h"
#include "platform/state/providers.h"

namespace quorvane {

using Json = nlohmann::ordered_json;
using platform::DateTime;
using platform::Future;

const char* toString(TokenRefreshFailure failure) {
    switch (failure) {
        case TokenRefreshFailure::transient: return "transient";
        case TokenRefreshFailure::unavailable: return "unavailable";
        case TokenRefreshFailure::refreshTokenRejected: return "refreshTokenRejected";
    }
    return "transient";
}

namespace {

std::optional<std::string> nonEmpty(std::optional<std::string> value) {
    if (value && value->empty()) return std::nullopt;
    return value;
}

std::optional<std::string> subjectOf(const std::optional<std::string>& token) {
    if (!token || token->empty()) return std::nullopt;
    try {
        return JwtUtils::getUserId(*token);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::shared_ptr<platform::Vexo> makeClient(const ApiConfig& config) {
    platform::BaseOptions options;
    options.baseUrl = config.ssoBaseUrl();
    options.headers.set("Content-Type", "application/json");
    options.timeouts.connect = std::chrono::seconds(15);
    options.timeouts.receive = std::chrono::seconds(15);
    // Every status is an answer to read, never an error.
    options.validateStatus = [](int) { return true; };
    // The refresh token never goes after a redirect.
    options.followRedirects = false;
    return platform::Vexo::create(std::move(options));
}

}  // namespace

struct TokenRefreshService::Account {
    std::optional<std::string> subject;
    std::optional<std::string> memberId;
};

struct TokenRefreshService::Started {
    std::uint64_t generation = 0;
    Account account;
};

std::shared_ptr<TokenRefreshService> TokenRefreshService::create(std::shared_ptr<platform::Preferences> store,
                                                                 Options options) {
    return std::shared_ptr<TokenRefreshService>(new TokenRefreshService(std::move(store), std::move(options)));
}

std::shared_ptr<TokenRefreshService> TokenRefreshService::create(std::shared_ptr<platform::Preferences> store) {
    return create(std::move(store), Options{});
}

TokenRefreshService::TokenRefreshService(std::shared_ptr<platform::Preferences> store, Options options)
    : store_(std::move(store)), options_(std::move(options)), client_(makeClient(options_.config)) {}

DateTime TokenRefreshService::now() const {
    if (options_.now) return options_.now();
    return DateTime::fromWallTime(platform::EventLoop::current().wallNow()).toLocal();
}

std::uint64_t TokenRefreshService::generation() const {
    return options_.sessionGeneration ? options_.sessionGeneration() : 0;
}

bool TokenRefreshService::stillCurrent(const Started& started) const {
    return generation() == started.generation && belongsTo(started.account);
}

void TokenRefreshService::cancelPending() {
    platform::CancelToken ended = cancel_;
    cancel_ = platform::CancelToken();
    ended.cancel("session ended");
}

std::optional<DisplacedSession> TokenRefreshService::takeDisplacedSession() {
    auto finding = displaced_;
    displaced_.reset();
    return finding;
}

bool TokenRefreshService::isRefreshTokenRejected(int status, const Json* body) {
    if (status != 400 && status != 401) return false;
    if (!body || !body->is_object()) return false;
    auto it = body->find("error");
    return it != body->end() && it->is_string() && it->get<std::string>() == "invalid_grant";
}

TokenRefreshService::Account TokenRefreshService::account() const {
    return Account{subjectOf(store_->getString(kAuthenticatedUserToken)),
                   nonEmpty(store_->getString(kAuthenticatedUserId))};
}

bool TokenRefreshService::belongsTo(const Account& remembered) const {
    const auto& s = remembered.subject;
    const auto& u = remembered.memberId;
    const Account current = account();
    const auto& s2 = current.subject;
    const auto& u2 = current.memberId;
    if (!s && !u) return false;
    if (u && u2 != u) return false;
    if (s && s2 != s) return false;
    if (!u && u2 && u2 != s) return false;
    if (s) return true;
    return !(s2 && s2 != u);
}

Future<bool> TokenRefreshService::refresh() {
    auto self = shared_from_this();
    lastFailure_ = TokenRefreshFailure::transient;
    retryAfter_.reset();
    displaced_.reset();
    if (displacedSessionLatched()) {
        lastFailure_ = TokenRefreshFailure::refreshTokenRejected;
        co_return false;
    }

    const std::optional<std::string> accessBefore = store_->getString(kAuthenticatedUserToken);
    const std::optional<std::string> refreshBefore = store_->getString(kAuthenticatedUserRefreshToken);
    const Account remembered = account();
    const Started started{generation(), remembered};

    // Lets pending work of the loop (a sign-in writing new credentials) run first.
    {
        Future<bool> reloading = store_->reload().catchError([](std::exception_ptr) { return false; });
        co_await reloading;
    }

    const std::optional<std::string> refreshToken = nonEmpty(store_->getString(kAuthenticatedUserRefreshToken));
    if (!refreshToken) co_return false;

    const bool changed =
        store_->getString(kAuthenticatedUserToken) != accessBefore || refreshToken != refreshBefore;
    if (changed && !belongsTo(remembered)) {
        lastFailure_ = TokenRefreshFailure::refreshTokenRejected;
        displaced_ = DisplacedSession{};
        co_return false;
    }

    if (!changed || !storedAccessTokenUsable(*store_, now())) {
        Future<std::optional<TokenRefreshFailure>> exchanging = exchange(*refreshToken, started);
        const std::optional<TokenRefreshFailure> outcome = co_await exchanging;
        if (!outcome) {
            lastFailure_.reset();
            co_return true;
        }
        if (*outcome != TokenRefreshFailure::refreshTokenRejected) {
            lastFailure_ = outcome;
            co_return false;
        }
        // Another refresh may have rotated the token meanwhile.
        {
            Future<bool> reloading = store_->reload().catchError([](std::exception_ptr) { return false; });
            co_await reloading;
        }
        const std::optional<std::string> rotated = nonEmpty(store_->getString(kAuthenticatedUserRefreshToken));
        if (!rotated || rotated == refreshToken) {
            lastFailure_ = TokenRefreshFailure::refreshTokenRejected;
            co_return false;
        }
        if (!belongsTo(remembered)) {
            lastFailure_ = TokenRefreshFailure::refreshTokenRejected;
            displaced_ = DisplacedSession{};
            co_return false;
        }
        if (!storedAccessTokenUsable(*store_, now())) {
            Future<std::optional<TokenRefreshFailure>> second = exchange(*rotated, started);
            lastFailure_ = co_await second;
            co_return !lastFailure_;
        }
    }

    // Someone else refreshed for this account.
    lastFailure_.reset();
    co_return true;
}

Future<std::optional<TokenRefreshFailure>> TokenRefreshService::exchange(std::string refreshToken, Started started) {
    auto self = shared_from_this();
    auto& reporter = AuthFailureReporter::instance();
    // The refresh token never leaves for an origin the credentials may not go to.
    if (!credentialsAllowed(options_.config, platform::joinUrl(client_->options().baseUrl, "/oauth/token")))
        co_return TokenRefreshFailure::transient;
    try {
        Json body = {{"grant_type", "refresh_token"},
                     {"refresh_token", refreshToken},
                     {"client_id", options_.config.oauthClientId}};
        platform::Options call;
        for (const auto& [name, value] : ssoClientHeaders(options_.config)) call.headers.set(name, value);
        // Sent even when it has expired: the server ties the refresh to it.
        if (auto stored = nonEmpty(store_->getString(kAuthenticatedUserToken)))
            call.headers.set("Authorization", "Bearer " + *stored);
        Future<platform::Response> posting =
            client_->post("/oauth/token", platform::RequestData(body), {}, call, cancel_);
        const platform::Response answer = co_await posting;
        // The session it was asked for ended meanwhile (a sign-out, another
        // member's sign-in): the answer is not this session's to keep.
        if (!stillCurrent(started)) co_return TokenRefreshFailure::transient;
        const Json* json = answer.data.json();

        if (answer.statusCode == 200) {
            std::optional<std::string> access;
            std::optional<DateTime> expiry;
            std::optional<std::string> refresh;
            if (json && json->is_object()) {
                auto at = json->find("access_token");
                if (at != json->end() && at->is_string() && !at->get<std::string>().empty())
                    access = at->get<std::string>();
            }
            if (access) {
                expiry = JwtUtils::getExpiration(*access);
                if (!expiry) {
                    auto in = json->find("expires_in");
                    if (in != json->end() && in->is_number_integer())
                        expiry = now().add(std::chrono::seconds(std::clamp<std::int64_t>(
                            in->get<std::int64_t>(), -253402300799, 253402300799)));
                }
                auto rt = json->find("refresh_token");
                if (rt != json->end() && rt->is_string() && !rt->get<std::string>().empty())
                    refresh = rt->get<std::string>();
            }
            if (!access || !expiry) {
                reporter.report(AuthFailureKind::tokenRefresh, AuthFailureReason::malformedResponse, 200);
                co_return TokenRefreshFailure::transient;
            }
            Future<bool> storing = storeAnswer(*access, *expiry, refresh);
            co_await storing;
            if (options_.tokenChanged) options_.tokenChanged();
            co_return std::nullopt;
        }

        reporter.reportStatus(AuthFailureKind::tokenRefresh, answer.statusCode, json);
        if (isRefreshTokenRejected(answer.statusCode, json)) co_return TokenRefreshFailure::refreshTokenRejected;
        if (answer.statusCode == 429 || answer.statusCode >= 500) {
            retryAfter_ = parseRetryAfter(answer.headers.value("retry-after"));
            co_return TokenRefreshFailure::unavailable;
        }
        co_return TokenRefreshFailure::transient;
    } catch (const platform::VexoException& failure) {
        if (!stillCurrent(started)) co_return TokenRefreshFailure::transient;
        reporter.reportVexo(AuthFailureKind::tokenRefresh, failure);
        co_return TokenRefreshFailure::unavailable;
    } catch (...) {
        reporter.report(AuthFailureKind::tokenRefresh, AuthFailureReason::unknown, std::nullopt,
                        platform::sentry::captureStackTrace());
        co_return TokenRefreshFailure::transient;
    }
}

Future<bool> TokenRefreshService::storeAnswer(std::string accessToken, DateTime expiry,
                                              std::optional<std::string> refreshToken) {
    auto self = shared_from_this();
    const auto limit = kCredentialWriteLimit;
    // Started together, awaited together.
    std::vector<Future<CredentialWrite>> writes;
    writes.push_back(writeCredentialBounded(*store_, kAuthenticatedUserToken, accessToken, limit));
    writes.push_back(writeCredentialBounded(*store_, kAuthenticatedUserTokenExpiresAt, tokenExpiryText(expiry), limit));
    if (refreshToken)
        writes.push_back(writeCredentialBounded(*store_, kAuthenticatedUserRefreshToken, *refreshToken, limit));
    Future<bool> flag = store_->setBool(kIsJwtToken, true);
    Future<std::vector<CredentialWrite>> credentials = platform::allOf(std::move(writes));
    co_await credentials;
    bool flagged = co_await flag;
    co_return flagged;
}

std::optional<DateTime> storedAccessTokenExpiry(const platform::Preferences& store) {
    if (auto text = store.getString(kAuthenticatedUserTokenExpiresAt))
        if (auto parsed = parseTokenExpiry(*text)) return parsed;
    auto token = store.getString(kAuthenticatedUserToken);
    if (!token || token->empty()) return std::nullopt;
    try {
        return JwtUtils::getExpiration(*token);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool storedAccessTokenUsable(const platform::Preferences& store, const DateTime& now) {
    auto token = store.getString(kAuthenticatedUserToken);
    if (!token || token->empty()) return false;
    auto expiry = storedAccessTokenExpiry(store);
    return expiry && expiry->difference(now) > TokenRefreshService::kUsableMargin;
}

const platform::Provider<TokenChangedListener> tokenChangedListenerProvider(
    "tokenChangedListenerProvider", [](platform::Ref) { return TokenChangedListener(); }, platform::Lifetime::kept);

const platform::Provider<std::shared_ptr<TokenRefreshService>> tokenRefreshServiceProvider(
    "tokenRefreshServiceProvider",
    [](platform::Ref ref) {
        TokenRefreshService::Options options;
        options.config = ref.read(apiConfigProvider);
        std::shared_ptr<const RestSessionHooks> hooks = ref.read(restSessionHooksProvider);
        if (hooks) options.sessionGeneration = hooks->sessionGeneration;
        std::shared_ptr<platform::Preferences> store = ref.read(sharedPreferencesProvider);
        if (TokenChangedListener listener = ref.read(tokenChangedListenerProvider)) {
            std::weak_ptr<platform::Preferences> weak = store;
            options.tokenChanged = [listener, weak] {
                if (auto held = weak.lock()) listener(held);
            };
        }
        return TokenRefreshService::create(store, std::move(options));
    },
    platform::Lifetime::kept);

}  // namespace quorvane
