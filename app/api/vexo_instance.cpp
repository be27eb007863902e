#include "app/api/vexo_instance.h"

#include <cstdio>
#include <limits>

#include "app/api/auth_retry_interceptor.h"
#include "app/api/poll_etag_interceptor.h"
#include "platform/async/best_effort.h"
#include "platform/async/developer_lines.h"
#include "platform/base/ascii.h"
#include "platform/http/url.h"
#include "platform/state/providers.h"

namespace quorvane {

using namespace std::chrono_literals;

namespace {

void devLine(const std::string& text) { platform::DeveloperLines::write("[api] " + text); }

bool isLocal(const std::string& baseUrl) {
    return baseUrl.find("localhost") != std::string::npos || baseUrl.find("127.0.0.1") != std::string::npos;
}

bool isSecureBase(const std::string& baseUrl) {
    auto origin = platform::uriOrigin(baseUrl);
    if (!origin) return false;
    return origin->scheme == "https" || platform::isLoopbackHost(origin->host);
}

// These clients carry the bearer, the password or a body: a redirect is
// followed only while each hop is an address credentials may go to.
void followOnlyWhereCredentialsGo(platform::BaseOptions& options, const ApiConfig& config) {
    options.followRedirects = true;
    // Shared, not held by value: the rule is copied with the options at
    // every step of every request.
    options.wire.redirectRule = [config = std::make_shared<const ApiConfig>(config)](const std::string& uri) {
        return credentialsAllowed(*config, uri);
    };
}

// A JSON answer is read whole: past the setting it fails instead.
void capJsonAnswers(platform::BaseOptions& options, const ApiConfig& config) {
    options.wire.maxJsonBodyBytes = config.maxJsonAnswerBytes;
}

}  // namespace

VexoInstance::VexoInstance(std::shared_ptr<const RestSessionHooks> hooks, ApiConfig config)
    : hooks_(hooks ? std::move(hooks) : std::make_shared<const RestSessionHooks>()), config_(std::move(config)) {}

VexoInstance::VexoInstance(std::optional<std::string> baseUrl)
    : hooks_(std::make_shared<const RestSessionHooks>()), config_(apiConfig()), familyArg_(std::move(baseUrl)) {}

std::shared_ptr<platform::Vexo> VexoInstance::build() {
    if (auto hooks = ref().read(restSessionHooksProvider)) hooks_ = std::move(hooks);
    config_ = ref().read(apiConfigProvider);
    return build(familyArg_);
}

const platform::Provider<std::shared_ptr<const RestSessionHooks>> restSessionHooksProvider(
    "restSessionHooksProvider", [](platform::Ref) { return std::make_shared<const RestSessionHooks>(); },
    platform::Lifetime::kept);

const platform::Provider<ApiConfig> apiConfigProvider("apiConfigProvider", [](platform::Ref) { return apiConfig(); },
                                                      platform::Lifetime::kept);

const platform::NotifierProviderFamily<VexoInstance, std::optional<std::string>> vexoInstanceProvider(
    "vexoInstanceProvider", platform::Lifetime::kept);

std::shared_ptr<VexoInstance> VexoInstance::create(std::shared_ptr<const RestSessionHooks> hooks,
                                                   std::optional<std::string> baseUrl, ApiConfig config) {
    auto instance = std::shared_ptr<VexoInstance>(new VexoInstance(std::move(hooks), std::move(config)));
    instance->build(std::move(baseUrl));
    return instance;
}

std::shared_ptr<platform::Vexo> VexoInstance::build(std::optional<std::string> baseUrl) {
    cancelToken_ = platform::CancelToken();
    sessionEnded_ = false;
    baseUrl_ = baseUrl;
    std::string base = baseUrl ? *baseUrl : config_.apiBaseUrl;

    platform::BaseOptions options;
    options.baseUrl = base;
    options.headers.set("Content-Type", "application/json");
    if (isLocal(base)) {
        options.timeouts = {180s, 180s, 300s};
    } else {
        options.timeouts = {30s, 30s, 60s};
    }
    followOnlyWhereCredentialsGo(options, config_);
    capJsonAnswers(options, config_);
    secureBase_ = isSecureBase(base);
    if (!secureBase_)
        devLine("refusing the REST base URL \"" + base +
                "\": credentials go only over https or to a loopback address; every request fails");

    auto client = platform::Vexo::create(std::move(options));
    client->interceptors().push_back(std::make_shared<AuthRetryInterceptor>(weak_from_this(), client));
    client->interceptors().push_back(PollEtagInterceptor::instance());
    if (hooks_->makeStartupApiCounter) {
        if (auto counter = hooks_->makeStartupApiCounter()) client->interceptors().push_back(std::move(counter));
    }
    client_ = client;
    return client;
}

void VexoInstance::cancelAllRequests(std::optional<std::string> reason) {
    platform::CancelToken old = cancelToken_;
    cancelToken_ = platform::CancelToken();
    old.cancel(reason.value_or("cancelAllRequests"));
    PollEtagInterceptor::instance()->clear();
}

bool VexoInstance::sessionEnded() const {
    if (!sessionEnded_) return false;
    std::uint64_t generation = hooks_->sessionGeneration ? hooks_->sessionGeneration() : 0;
    return generation == endedGeneration_;
}

void VexoInstance::endSessionOnce() {
    // A new session (a changed generation) clears the flag, so a second
    // expiry in the same process ends that session too.
    if (sessionEnded()) return;
    sessionEnded_ = true;
    if (hooks_->clearExpiredSession) {
        platform::bestEffort("expired session clean-up", [&] { hooks_->clearExpiredSession(); });
    }
    // Read after the purge, which may itself start a new generation.
    endedGeneration_ = hooks_->sessionGeneration ? hooks_->sessionGeneration() : 0;
}

std::shared_ptr<platform::Vexo> buildPublicVexo(const ApiConfig& config) {
    platform::BaseOptions options;
    options.baseUrl = config.apiBaseUrl;
    options.headers.set("Content-Type", "application/json");
    options.timeouts = {30s, platform::Duration(0), 60s};
    followOnlyWhereCredentialsGo(options, config);
    capJsonAnswers(options, config);
    return platform::Vexo::create(std::move(options));
}

std::shared_ptr<platform::Vexo> buildSsoPublicVexo(const ApiConfig& config) {
    platform::BaseOptions options;
    options.baseUrl = config.ssoBaseUrl();
    for (const auto& [name, value] : ssoClientHeaders(config)) options.headers.set(name, value);
    options.headers.set("Content-Type", "application/json");
    options.timeouts = {15s, 30s, 30s};
    followOnlyWhereCredentialsGo(options, config);
    capJsonAnswers(options, config);
    return platform::Vexo::create(std::move(options));
}

std::map<std::string, std::string> ssoClientHeaders(const ApiConfig& config) {
    return {{"X-Client-Id", config.oauthClientId}};
}

std::optional<platform::Duration> parseRetryAfter(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string t = platform::asciiTrim(*text);
    if (t.empty()) return std::nullopt;
    std::size_t i = 0;
    bool negative = false;
    if (t[0] == '+' || t[0] == '-') {
        negative = t[0] == '-';
        i = 1;
    }
    if (i >= t.size()) return std::nullopt;
    bool large = false;
    long long value = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return std::nullopt;
        if (value > 1000000) large = true;
        else value = value * 10 + (t[i] - '0');
    }
    if (negative && (value > 0 || large)) return std::nullopt;
    if (large || value > 5) return platform::Duration(5s);
    return std::chrono::duration_cast<platform::Duration>(std::chrono::seconds(value));
}

platform::Duration retryDelay(int attempt, std::optional<platform::Duration> given) {
    if (given) return *given;
    if (attempt > 63) return platform::Duration(0);
    if (attempt < 0) attempt = 0;
    const std::int64_t base = 250000;  // microseconds
    if (attempt >= 62 || base > (std::numeric_limits<std::int64_t>::max() >> attempt))
        return platform::Duration::max();
    return platform::Duration(base << attempt);
}

std::shared_ptr<platform::Vexo> containerApiClient(const platform::Ref& ref) {
    return ref.read(vexoInstanceProvider(std::nullopt));
}

std::shared_ptr<platform::Vexo> containerSignOnClient(const platform::Ref& ref) {
    return ref.read(vexoInstanceProvider(ref.read(apiConfigProvider).ssoBaseUrl()));
}

}  // namespace quorvane
