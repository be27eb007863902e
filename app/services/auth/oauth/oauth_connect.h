#pragma once
// Connecting an outside application after sign-in: the authorize request
// replayed with the member's token, the consent challenge it may answer
// with, the member's decision, and the connected apps the settings list.
// Backend answers and transport failures end as statuses, never as errors.
#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/auth/oauth/oauth_authorize_request.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"
#include "platform/time/date_time.h"

namespace platform {
class ProviderContainer;
class Uri;
class Vexo;
}  // namespace platform

namespace quorvane {

// Opens an address in the system browser; completes once asked.
using OAuthLaunch = std::function<platform::Future<void>(const std::string& url)>;
platform::Future<void> launchInBrowser(const std::string& url);

// Whether `target` may be handed to the system: its scheme http, https or
// `allowedScheme`, and its host `allowedHost` (case aside).
bool isSafeLaunchTarget(const platform::Uri& target, const std::string& allowedScheme, const std::string& allowedHost);
// The host of an authority ("user@host:port"), lower case; IPv6 without brackets.
std::string hostOfAuthority(const std::string& authority);

struct OAuthConsentScope {
    std::string scope;
    std::string description;
    bool operator==(const OAuthConsentScope&) const = default;
};

struct OAuthConsentChallenge {
    std::string clientId;
    std::string clientName;
    std::optional<std::string> clientUri;
    std::vector<OAuthConsentScope> scopes;
    std::string redirectHost;
    std::string consentToken;
    std::string consentEndpoint;
    std::optional<platform::DateTime> expiresAt;
    // The scheme of the request's redirect address, which the decision's
    // answer may send the member back to; set by the replay.
    std::string redirectScheme;

    static constexpr const char* kDefaultEndpoint = "/sso/oauth/consent";

    // Only for "consent_required" true with a non-empty "consent_token".
    static std::optional<OAuthConsentChallenge> fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json decisionBody(bool allow) const;
    // Negative once past; none without an expiry.
    std::optional<std::chrono::microseconds> remainingAt(const platform::DateTime& now) const;
    bool hasExpiredAt(const platform::DateTime& now) const;
    // The authority of `clientUri` when it has one.
    std::optional<std::string> clientHost() const;
    std::string toString() const;
};

// A decision path that stays on the sign-on service's OAuth endpoints:
// the path of `endpoint` when it is a bare path under "/sso/oauth/", else
// the default. Query and fragment are dropped.
std::string safeConsentEndpoint(const std::optional<std::string>& endpoint);

class PendingOAuthConsent {
public:
    static void set(OAuthConsentChallenge challenge);
    static const std::optional<OAuthConsentChallenge>& current();
    // The challenge, and the holder empty: a challenge is used once.
    static std::optional<OAuthConsentChallenge> take();
    static void clear();
};

enum class OAuthResumeStatus { completed, consentRequired, consentUnavailable, refused, notSignedIn, failed };

struct OAuthResumeResult {
    OAuthResumeStatus status = OAuthResumeStatus::failed;
    // The redirect that was opened.
    std::optional<std::string> location;
    std::optional<OAuthConsentChallenge> challenge;
};

class OAuthAuthorizeResumer {
public:
    // `sso`: the REST client of the sign-on base.
    explicit OAuthAuthorizeResumer(std::shared_ptr<platform::Vexo> sso, OAuthLaunch launch = launchInBrowser);
    std::string authorizeEndpoint() const;
    // Fails only when the launch fails. A redirect is opened only when it
    // goes back to the request's redirect host.
    platform::Future<OAuthResumeResult> resume(OAuthAuthorizeRequest request, std::string accessToken);

private:
    std::shared_ptr<platform::Vexo> sso_;
    OAuthLaunch launch_;
};

enum class OAuthConsentOutcome { answered, startAgain, unavailable, failed };

struct OAuthConsentResult {
    OAuthConsentOutcome outcome = OAuthConsentOutcome::failed;
    bool allowed = false;
};

class OAuthConsentService {
public:
    // `api`: the REST client of the API base.
    explicit OAuthConsentService(std::shared_ptr<platform::Vexo> api, OAuthLaunch launch = launchInBrowser);
    std::string endpointFor(const OAuthConsentChallenge& challenge) const;
    // Fails only when the launch fails. The answer's "redirect_to" is
    // opened only when it goes to the challenge's redirect host.
    platform::Future<OAuthConsentResult> decide(OAuthConsentChallenge challenge, bool allow);

private:
    std::shared_ptr<platform::Vexo> api_;
    OAuthLaunch launch_;
};

struct ConnectedApp {
    std::string clientId;
    std::string name;
    std::vector<std::string> scopes;
    platform::DateTime connectedAt;
    std::optional<platform::DateTime> lastUsedAt;

    // None without a non-empty "client_id"; throws when a time is not text.
    static std::optional<ConnectedApp> fromJson(const nlohmann::ordered_json& json);
    bool operator==(const ConnectedApp&) const = default;
};

// What completing asks of the screen: the member's go-ahead, the consent
// page, and a note, as a value the container holds
// (oauthCompletionHooksProvider). By default the go-ahead is refused and no
// consent page opens, until the auth wiring puts the dialog and the
// signed-in router in; the note goes to the root snackbar host.
struct OAuthCompletionHooks {
    // Asks before replaying: names the client and the host it returns to.
    std::function<platform::Future<bool>(const std::string& clientId, const std::string& returnHost)> confirm;
    // Opens the consent page on the container's signed-in router.
    std::function<void(platform::ProviderContainer& container)> openConsentPage;
    // A 5-second note on the root snackbar host.
    std::function<void(const std::string& message)> notify;
    OAuthLaunch launch;

    static OAuthCompletionHooks defaults();
};

// Kept; OAuthCompletionHooks::defaults() unless overridden at the root.
extern const platform::Provider<OAuthCompletionHooks> oauthCompletionHooksProvider;

inline constexpr const char* kOAuthConsentUnavailableMessage =
    "Connecting apps is unavailable right now. Please try again later.";
inline constexpr const char* kOAuthRefusedMessage = "That app could not be connected. Try again from the app that asked.";
inline constexpr const char* kOAuthNotSignedInMessage = "Sign in again to finish connecting that app.";
inline constexpr const char* kOAuthFailedMessage =
    "Could not finish connecting that app. Try again from the app that asked.";

// After a sign-in: takes the pending request (if still fresh), asks the
// member, replays it with the stored token and acts on the result.
platform::Future<void> completePendingOAuthAuthorize(platform::ProviderContainer& container);

}  // namespace quorvane
