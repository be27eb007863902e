#pragma once
// The first interceptor of every REST client: session headers and bearer on
// the way out; on failure, retries of reads, the diagnostics record, and the
// 401 handling (one refresh and replay, or the end of the session). A
// request that takes a 401 as an answer gets the refresh and replay too;
// without a new token its caller reads the 401.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/http/interceptor.h"
#include "platform/http/url.h"
#include "platform/http/vexo.h"

namespace quorvane {

class VexoInstance;

// The options of a request that belongs to the session of `generation`:
// sent after that session ended, it fails as SessionExpiredException and
// never goes out under the next member's credentials. None: the request
// belongs to the session it is sent in.
platform::Options boundToSession(std::optional<std::uint64_t> generation);
struct RestSessionHooks;

class AuthRetryInterceptor : public platform::Interceptor {
public:
    AuthRetryInterceptor(std::weak_ptr<VexoInstance> owner, std::weak_ptr<platform::Vexo> client);

    platform::Future<platform::RequestStep> onRequest(platform::RequestOptions options) override;
    platform::Future<platform::ResponseStep> onResponse(platform::Response response) override;
    platform::Future<platform::ErrorStep> onError(platform::VexoException error) override;
    bool passRequest(platform::RequestOptions& options) override;
    bool passResponse(platform::Response& response) override;

    // A GET that failed in a way worth sending again.
    static bool isRetryableGet(const platform::VexoException& error);
    // Paths whose 401 is an answer about credentials, never a refresh.
    static bool isCredentialEndpoint(const std::string& path);

    // True when the failure says the request outlived its session.
    static bool isSessionExpiry(const platform::VexoException& error);

private:
    std::shared_ptr<const RestSessionHooks> hooks() const;
    // Why a request may not go out at all; none when it may.
    static std::optional<platform::VexoException> refusal(const VexoInstance& owner,
                                                          const platform::RequestOptions& options);
    // The session's headers, bearer and cancel token on a request that may go.
    void prepare(VexoInstance& owner, platform::RequestOptions& options);
    // Sends a retry or replay through the whole chain.
    platform::Future<platform::ErrorStep> resend(platform::RequestOptions options);
    platform::Future<std::optional<platform::ErrorStep>> handleUnauthorized(platform::VexoException error);
    platform::Future<platform::ResponseStep> replayAcceptedUnauthorized(platform::Response response);
    // Whether a token newer than the one `options` carried is there now,
    // refreshing when it is not.
    static platform::Future<bool> renewBearer(std::shared_ptr<const RestSessionHooks> hooks,
                                              platform::RequestOptions options);
    platform::ErrorStep endSession(const platform::VexoException& error);

    // What every request reads from the owner's configuration, read again
    // only when its API base URL or client id changes.
    struct Settled {
        std::string apiBaseUrl;
        std::string clientId;
        std::optional<platform::UriOrigin> apiOrigin;
        std::map<std::string, std::string> ssoHeaders;
        // Whether the base URL itself may carry the bearer: a path under it
        // has its origin.
        bool baseTakesCredentials = false;
    };
    const Settled& settled(const VexoInstance& owner);
    static bool takesCredentials(const Settled& settled, const platform::RequestOptions& options);

    std::weak_ptr<VexoInstance> owner_;
    std::weak_ptr<platform::Vexo> client_;
    std::optional<Settled> settled_;
};

}  // namespace quorvane
