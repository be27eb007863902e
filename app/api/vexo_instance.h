#pragma once
// One configured REST client per base URL: time-outs, the same headers on
// every request, a shared cancel token, retries of failed reads, a record of
// each failed call, and one token refresh and replay on 401, or the end of
// the session.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/api/api_config.h"
#include "app/api/rest_session_hooks.h"
#include "platform/async/cancel_token.h"
#include "platform/http/vexo.h"
#include "platform/state/notifier_provider.h"

namespace quorvane {

class VexoInstance : public platform::Notifier<std::shared_ptr<platform::Vexo>>,
                     public std::enable_shared_from_this<VexoInstance> {
public:
    // The family member of `baseUrl`: hooks and configuration come from the
    // container when it builds the member.
    explicit VexoInstance(std::optional<std::string> baseUrl);
    // Outside a container: builds the client of `baseUrl` (none: the API base URL).
    static std::shared_ptr<VexoInstance> create(std::shared_ptr<const RestSessionHooks> hooks,
                                                std::optional<std::string> baseUrl = {},
                                                ApiConfig config = apiConfig());

    // The container's build: the client of the family argument.
    std::shared_ptr<platform::Vexo> build() override;

    // Installs a fresh cancel token, clears the session-ended flag and makes
    // a new client for `baseUrl`, or for the API base URL when none is given.
    std::shared_ptr<platform::Vexo> build(std::optional<std::string> baseUrl);
    const std::shared_ptr<platform::Vexo>& client() const { return client_; }

    // Cancels every request carrying the current token with the reason
    // ("cancelAllRequests" when none), installs a fresh token and empties the
    // poll cache.
    void cancelAllRequests(std::optional<std::string> reason = {});
    const platform::CancelToken& cancelToken() const { return cancelToken_; }

    // True after this client ended the session, until a new session starts.
    bool sessionEnded() const;
    const std::optional<std::string>& baseUrl() const { return baseUrl_; }
    const RestSessionHooks& hooks() const { return *hooks_; }
    const std::shared_ptr<const RestSessionHooks>& hooksPtr() const { return hooks_; }
    const ApiConfig& config() const { return config_; }

    // Ends the session through the hooks, once per session: a later end in
    // the same session only marks it.
    void endSessionOnce();
    // False when the base URL is neither https nor a loopback address: such a
    // client sends nothing.
    bool secureBase() const { return secureBase_; }

private:
    VexoInstance(std::shared_ptr<const RestSessionHooks> hooks, ApiConfig config);

    std::shared_ptr<const RestSessionHooks> hooks_;
    ApiConfig config_;
    std::optional<std::string> familyArg_;
    std::optional<std::string> baseUrl_;
    std::shared_ptr<platform::Vexo> client_;
    platform::CancelToken cancelToken_;
    bool sessionEnded_ = false;
    std::uint64_t endedGeneration_ = 0;
    bool secureBase_ = true;
};

// Plain clients without interceptors and without a shared cancel token.
std::shared_ptr<platform::Vexo> buildPublicVexo(const ApiConfig& config = apiConfig());
std::shared_ptr<platform::Vexo> buildSsoPublicVexo(const ApiConfig& config = apiConfig());

// {"X-Client-Id": the OAuth client id}.
std::map<std::string, std::string> ssoClientHeaders(const ApiConfig& config = apiConfig());

// A Retry-After of whole seconds, capped at 5 s; none for anything else.
std::optional<platform::Duration> parseRetryAfter(const std::optional<std::string>& text);
// `given` when present, else 250 ms times 2 to the power of `attempt`.
platform::Duration retryDelay(int attempt, std::optional<platform::Duration> given = {});

// The session and diagnostics seams of the REST clients; empty hooks (no
// bearer, no refresh, nothing recorded) until the session services override it.
extern const platform::Provider<std::shared_ptr<const RestSessionHooks>> restSessionHooksProvider;
// The transport's build-time values.
extern const platform::Provider<ApiConfig> apiConfigProvider;
// One configured client per base-URL argument, compared as text (no
// argument: the API base URL). Never disposed.
extern const platform::NotifierProviderFamily<VexoInstance, std::optional<std::string>> vexoInstanceProvider;

// The shared REST client of the API base URL.
std::shared_ptr<platform::Vexo> containerApiClient(const platform::Ref& ref);
// The shared REST client of the sign-on base URL (the API base and "/sso").
std::shared_ptr<platform::Vexo> containerSignOnClient(const platform::Ref& ref);

}  // namespace quorvane
