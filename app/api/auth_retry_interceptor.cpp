#include "app/api/auth_retry_interceptor.h"

#include <nlohmann/json.hpp>

#include <cctype>

#include "app/api/credential_origin.h"
#include "app/api/session_expired_exception.h"
#include "app/api/vexo_instance.h"
#include "platform/async/best_effort.h"
#include "platform/async/combinators.h"
#include "platform/async/errors.h"
#include "platform/base/ascii.h"
#include "platform/http/url.h"

namespace quorvane {

using platform::ErrorStep;
using platform::RequestOptions;
using platform::RequestStep;
using platform::VexoException;
using platform::VexoExceptionType;

namespace {

bool hasAuthorization(const platform::Headers& headers) {
    for (const auto& [name, value] : headers)
        if (platform::Headers::nameEquals(name, "authorization")) return true;
    return false;
}

std::optional<std::string> authorizationOf(const platform::Headers& headers) {
    for (const auto& [name, value] : headers)
        if (platform::Headers::nameEquals(name, "authorization")) return value;
    return std::nullopt;
}

std::string upper(const std::string& s) { return platform::asciiUpper(s); }

// The session a request started in; its re-sends carry it along.
// Looked up on every request: one string, not a new one per lookup.
const std::string& sessionGenerationKey() {
    static const std::string key = "sessionGeneration";
    return key;
}

std::uint64_t generationNow(const RestSessionHooks& hooks) {
    return hooks.sessionGeneration ? hooks.sessionGeneration() : 0;
}

std::optional<std::uint64_t> generationOf(const RequestOptions& options) {
    auto n = platform::extraInt(options.extra, sessionGenerationKey());
    if (!n) return std::nullopt;
    return static_cast<std::uint64_t>(*n);
}

// True when the request started in another session than the current one.
bool outlivedSession(const RestSessionHooks& hooks, const RequestOptions& options) {
    auto started = generationOf(options);
    return started && *started != generationNow(hooks);
}

// The failure of a request that outlived its session: never replayed, and
// it does not end the session that follows.
VexoException sessionExpired(const RequestOptions& options, std::optional<platform::Response> response) {
    const std::string& path = options.path;
    return VexoException(response ? VexoExceptionType::badResponse : VexoExceptionType::unknown, options,
                         std::move(response), std::make_exception_ptr(SessionExpiredException(path)),
                         "Session expired while requesting " + path + ".");
}

std::vector<std::string> bodyKeys(const RequestOptions& options) {
    std::vector<std::string> keys;
    if (const auto* j = options.data.jsonValue(); j && j->is_object())
        for (const auto& item : j->items()) keys.push_back(item.key());
    return keys;
}

}  // namespace

platform::Options boundToSession(std::optional<std::uint64_t> generation) {
    platform::Options options;
    if (generation) options.extra[sessionGenerationKey()] = static_cast<std::int64_t>(*generation);
    return options;
}

AuthRetryInterceptor::AuthRetryInterceptor(std::weak_ptr<VexoInstance> owner, std::weak_ptr<platform::Vexo> client)
    : owner_(std::move(owner)), client_(std::move(client)) {}

bool AuthRetryInterceptor::isRetryableGet(const VexoException& error) {
    if (upper(error.requestOptions.method) != "GET") return false;
    switch (error.type) {
        case VexoExceptionType::connectionTimeout:
        case VexoExceptionType::sendTimeout:
        case VexoExceptionType::receiveTimeout:
        case VexoExceptionType::connectionError:
            return true;
        case VexoExceptionType::badResponse: {
            int s = error.statusCode();
            return s == 500 || s == 502 || s == 503 || s == 504;
        }
        default:
            return false;
    }
}

bool AuthRetryInterceptor::isCredentialEndpoint(const std::string& path) {
    return path.find("/public/auth") != std::string::npos || path.find("/oauth/") != std::string::npos ||
           path.find("/client/public/auth/reset") != std::string::npos;
}

std::optional<VexoException> AuthRetryInterceptor::refusal(const VexoInstance& owner, const RequestOptions& options) {
    if (!owner.secureBase()) {
        std::string why = "refused: the REST base URL is neither https nor a loopback address";
        return VexoException::unknown(options, std::make_exception_ptr(std::runtime_error(why)), why);
    }
    if (outlivedSession(owner.hooks(), options)) return sessionExpired(options, std::nullopt);
    return std::nullopt;
}

void AuthRetryInterceptor::prepare(VexoInstance& owner, RequestOptions& options) {
    const RestSessionHooks& hooks = owner.hooks();
    // Every hook is asked before the request changes: one that throws
    // leaves it as it came.
    const bool resent = generationOf(options).has_value();
    const std::uint64_t generation = resent ? 0 : generationNow(hooks);
    std::optional<std::string> version = hooks.appVersion ? hooks.appVersion() : std::nullopt;
    std::optional<std::string> bearer = hooks.currentBearer ? hooks.currentBearer() : std::nullopt;
    const Settled& config = settled(owner);
    bool latched = hooks.displacedSessionLatched && hooks.displacedSessionLatched();
    const bool withBearer = bearer && !bearer->empty() && !latched && takesCredentials(config, options);

    // The fields below go in at once rather than growing the list by each.
    options.headers.reserve(options.headers.size() + 3 + config.ssoHeaders.size());
    if (!resent) {
        options.extra[sessionGenerationKey()] = static_cast<std::int64_t>(generation);
    } else {
        // A retry or replay is authorised afresh, never with what it carried.
        options.headers.remove("Authorization");
    }
    if (version && !version->empty()) options.headers.assign("X-Quorvane-App-Version", *version);
    // A bytes body keeps the type its caller set (a photo sent as
    // application/octet-stream); everything else goes as JSON.
    if (!(options.data.kind() == platform::RequestData::Kind::bytes && options.headers.has("Content-Type")))
        options.setContentType("application/json");
    for (const auto& [name, value] : config.ssoHeaders) options.headers.assign(name, value);
    if (withBearer) options.headers.assign("Authorization", "Bearer " + *bearer);
    // The session's end cancels the request whatever token its caller gave.
    const platform::CancelToken& session = owner.cancelToken();
    options.cancelToken = options.cancelToken ? platform::CancelToken::joined(*options.cancelToken, session) : session;
}

bool AuthRetryInterceptor::passRequest(RequestOptions& options) {
    auto owner = owner_.lock();
    if (!owner) return true;
    // A refusal goes the long way, built by onRequest.
    if (!owner->secureBase() || outlivedSession(owner->hooks(), options)) return false;
    prepare(*owner, options);
    return true;
}

platform::Future<RequestStep> AuthRetryInterceptor::onRequest(RequestOptions options) {
    auto owner = owner_.lock();
    if (!owner) return platform::makeReadyFuture(RequestStep::next(std::move(options)));
    if (auto refused = refusal(*owner, options)) return platform::makeReadyFuture(RequestStep::reject(std::move(*refused)));
    prepare(*owner, options);
    return platform::makeReadyFuture(RequestStep::next(std::move(options)));
}

// A path that starts with one "/" joined to the API's own base URL keeps
// the base's origin, so the answer for the base holds; any other request
// has its whole address checked.
bool AuthRetryInterceptor::takesCredentials(const Settled& settled, const RequestOptions& options) {
    const std::string& path = options.path;
    if (options.baseUrl == settled.apiBaseUrl && !path.empty() && path[0] == '/' && (path.size() == 1 || path[1] != '/'))
        return settled.baseTakesCredentials;
    return credentialsAllowedFrom(settled.apiOrigin, options.uri());
}

const AuthRetryInterceptor::Settled& AuthRetryInterceptor::settled(const VexoInstance& owner) {
    const ApiConfig& config = owner.config();
    if (!settled_ || settled_->apiBaseUrl != config.apiBaseUrl || settled_->clientId != config.oauthClientId)
    {
        auto origin = platform::uriOrigin(config.apiBaseUrl);
        const bool base = credentialsAllowedFrom(origin, config.apiBaseUrl);
        settled_ = Settled{config.apiBaseUrl, config.oauthClientId, std::move(origin), ssoClientHeaders(config), base};
    }
    return *settled_;
}

std::shared_ptr<const RestSessionHooks> AuthRetryInterceptor::hooks() const {
    if (auto owner = owner_.lock()) return owner->hooksPtr();
    return nullptr;
}

platform::Future<ErrorStep> AuthRetryInterceptor::resend(RequestOptions options) {
    auto client = client_.lock();
    if (!client) co_return ErrorStep::reject(VexoException::cancel(options, "client closed"));
    platform::Future<platform::Response> sent = client->fetch(std::move(options));
    client.reset();
    try {
        platform::Response answer = co_await std::move(sent);
        // The answer came in another session than the request's.
        if (auto h = hooks(); h && outlivedSession(*h, answer.requestOptions))
            co_return ErrorStep::reject(sessionExpired(answer.requestOptions, answer));
        co_return ErrorStep::resolve(std::move(answer));
    } catch (const VexoException& failed) {
        co_return ErrorStep::reject(failed);
    }
}

platform::Future<ErrorStep> AuthRetryInterceptor::onError(VexoException error) {
    // 0. A request that outlived its session is neither retried, refreshed
    // nor replayed, and cannot end the session that came after it.
    if (auto h = hooks(); h && outlivedSession(*h, error.requestOptions))
        co_return ErrorStep::reject(sessionExpired(error.requestOptions, error.response));

    // 1. Retry a failed read, at most twice, after the back-off.
    const auto& token = error.requestOptions.cancelToken;
    auto attempt = platform::extraInt(error.requestOptions.extra, "retryAttempt").value_or(0);
    if (isRetryableGet(error) && !(token && token->isCancelled()) && attempt < 2) {
        RequestOptions again = error.requestOptions;
        again.extra["retryAttempt"] = attempt + 1;
        std::optional<std::string> retryAfter;
        if (error.response) retryAfter = error.response->headers.value("retry-after");
        platform::Future<void> waited = platform::delay(retryDelay(static_cast<int>(attempt), parseRetryAfter(retryAfter)));
        co_await std::move(waited);
        if (auto h = hooks(); h && outlivedSession(*h, again))
            co_return ErrorStep::reject(sessionExpired(again, error.response));
        platform::Future<ErrorStep> retried = resend(std::move(again));
        ErrorStep step = co_await std::move(retried);
        // A failed retry goes on through the other steps like the first failure.
        if (step.kind == ErrorStep::Kind::reject && !isSessionExpiry(*step.error))
            co_return ErrorStep::next(std::move(*step.error));
        co_return step;
    }

    auto owner = owner_.lock();
    if (!owner) co_return ErrorStep::next(std::move(error));

    // 2. Diagnostics.
    if (owner->hooks().recordApiError) {
        platform::bestEffort("api error diagnostics", [&] {
            owner->hooks().recordApiError(error.requestOptions.path, error.requestOptions.method,
                                          bodyKeys(error.requestOptions), error.statusCode());
        });
    }
    owner.reset();

    // 3. 401: refresh and replay, or the end of the session.
    if (error.statusCode() == 401) {
        auto pendingHandled = handleUnauthorized(error);
        std::optional<ErrorStep> handled = co_await std::move(pendingHandled);
        if (handled) co_return std::move(*handled);
    }

    // 4. The sign-in call reads its own 404.
    if (error.statusCode() == 404 && error.requestOptions.path == "/public/auth/v2")
        co_return ErrorStep::resolve(*error.response);

    co_return ErrorStep::next(std::move(error));
}

bool AuthRetryInterceptor::isSessionExpiry(const VexoException& error) {
    return platform::errorAs<SessionExpiredException>(error.error) != nullptr;
}

platform::Future<std::optional<ErrorStep>> AuthRetryInterceptor::handleUnauthorized(VexoException error) {
    RequestOptions& options = error.requestOptions;
    if (isCredentialEndpoint(options.path)) co_return std::nullopt;
    if (!hasAuthorization(options.headers)) co_return std::nullopt;
    std::shared_ptr<const RestSessionHooks> hooks = this->hooks();
    if (!hooks) co_return std::nullopt;

    if (platform::extraBool(options.extra, "authRefreshRetried").value_or(false)) {
        if (hooks->reportTokenRefreshFailure)
            hooks->reportTokenRefreshFailure(RestSessionHooks::AuthFailure::rejectedAfterRefresh, error.statusCode());
        co_return endSession(error);
    }

    options.extra["authRefreshRetried"] = true;
    // Nothing but weak handles on the client across the wait.
    platform::Future<bool> renewing = renewBearer(hooks, options);
    const bool refreshed = co_await std::move(renewing);
    // Another member may have signed in meanwhile: this request is over.
    if (outlivedSession(*hooks, options)) co_return ErrorStep::reject(sessionExpired(options, error.response));

    if (refreshed) {
        std::optional<std::string> bearer = hooks->currentBearer ? hooks->currentBearer() : std::nullopt;
        if (!bearer || bearer->empty()) {
            if (hooks->reportTokenRefreshFailure)
                hooks->reportTokenRefreshFailure(RestSessionHooks::AuthFailure::malformedResponse, error.statusCode());
            co_return endSession(error);
        }
        // A request its caller gave up on during the refresh is not sent again.
        if (options.cancelToken && options.cancelToken->isCancelled())
            co_return ErrorStep::reject(
                VexoException::cancel(options, options.cancelToken->reason().value_or("cancelled")));
        platform::Future<ErrorStep> replayed = resend(options);
        ErrorStep step = co_await std::move(replayed);
        if (step.kind == ErrorStep::Kind::reject && !isSessionExpiry(*step.error))
            co_return ErrorStep::next(std::move(*step.error));
        co_return step;
    }

    if (hooks->lastRefreshFailureUnavailable && hooks->lastRefreshFailureUnavailable()) {
        std::string text = "token refresh unavailable";
        co_return ErrorStep::reject(
            VexoException::connectionError(options, std::make_exception_ptr(std::runtime_error(text)), text));
    }
    co_return endSession(error);
}

platform::Future<bool> AuthRetryInterceptor::renewBearer(std::shared_ptr<const RestSessionHooks> hooks,
                                                         RequestOptions options) {
    // Sent with a token that a refresh has replaced since (two requests
    // refused together, the second answered after the first one's refresh
    // ended): the new token is tried without refreshing again.
    std::optional<std::string> current = hooks->currentBearer ? hooks->currentBearer() : std::nullopt;
    if (current && !current->empty() && authorizationOf(options.headers) != "Bearer " + *current) co_return true;
    if (!hooks->refreshThroughOutage) co_return false;
    try {
        platform::Future<bool> refreshing = hooks->refreshThroughOutage();
        const bool refreshed = co_await std::move(refreshing);
        co_return refreshed;
    } catch (...) {
        co_return false;
    }
}

bool AuthRetryInterceptor::passResponse(platform::Response& response) { return response.statusCode != 401; }

platform::Future<platform::ResponseStep> AuthRetryInterceptor::onResponse(platform::Response response) {
    if (response.statusCode != 401) return platform::makeReadyFuture(platform::ResponseStep::next(std::move(response)));
    return replayAcceptedUnauthorized(std::move(response));
}

platform::Future<platform::ResponseStep> AuthRetryInterceptor::replayAcceptedUnauthorized(platform::Response response) {
    using platform::ResponseStep;
    RequestOptions options = response.requestOptions;
    std::shared_ptr<const RestSessionHooks> hooks = this->hooks();
    if (!hooks || isCredentialEndpoint(options.path) || !hasAuthorization(options.headers) ||
        platform::extraBool(options.extra, "authRefreshRetried").value_or(false))
        co_return ResponseStep::next(std::move(response));
    if (outlivedSession(*hooks, options)) co_return ResponseStep::reject(sessionExpired(options, response));
    options.extra["authRefreshRetried"] = true;
    platform::Future<bool> renewing = renewBearer(hooks, options);
    const bool renewed = co_await std::move(renewing);
    if (outlivedSession(*hooks, options)) co_return ResponseStep::reject(sessionExpired(options, response));
    std::optional<std::string> bearer = hooks->currentBearer ? hooks->currentBearer() : std::nullopt;
    // Without a new token the answer stands: its caller reads the 401.
    if (!renewed || !bearer || bearer->empty()) co_return ResponseStep::next(std::move(response));
    if (options.cancelToken && options.cancelToken->isCancelled())
        co_return ResponseStep::reject(
            VexoException::cancel(options, options.cancelToken->reason().value_or("cancelled")));
    platform::Future<ErrorStep> replayed = resend(options);
    ErrorStep step = co_await std::move(replayed);
    if (step.kind == ErrorStep::Kind::resolve && step.response) co_return ResponseStep::resolve(std::move(*step.response));
    if (step.error) co_return ResponseStep::reject(std::move(*step.error));
    co_return ResponseStep::next(std::move(response));
}

ErrorStep AuthRetryInterceptor::endSession(const VexoException& error) {
    if (auto owner = owner_.lock()) owner->endSessionOnce();
    VexoException failure = sessionExpired(error.requestOptions, error.response);
    // After the rejection has reached the caller: a task runs after every
    // microtask that delivers it.
    std::weak_ptr<VexoInstance> weak = owner_;
    platform::EventLoop::current().post([weak] {
        if (auto o = weak.lock()) o->cancelAllRequests("session expired");
    });
    return ErrorStep::reject(std::move(failure));
}

}  // namespace quorvane
