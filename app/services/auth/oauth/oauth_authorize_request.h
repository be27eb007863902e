#pragma once
// An outside application's request to be authorised, captured from a
// sign-in location and kept across the sign-in, and the process-wide holder
// of the one waiting.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvane {

struct OAuthAuthorizeRequest {
    std::string clientId;
    std::string redirectUri;
    std::string codeChallenge;
    std::string codeChallengeMethod = "S256";
    std::string responseType = "code";
    std::optional<std::string> scope;
    std::optional<std::string> state;
    std::optional<std::string> loginHint;

    // From a location's query: the request inside a "next" authorize
    // location, else one from "client_id", "redirect_uri" and
    // "code_challenge" when all three are present and not empty.
    static std::optional<OAuthAuthorizeRequest> fromQueryParameters(const std::map<std::string, std::string>& query);
    // In the order the authorize endpoint reads them; unset ones left out.
    std::vector<std::pair<std::string, std::string>> toQueryParameters() const;
    // Names the client only: the rest is not for logs.
    std::string toString() const;

    bool operator==(const OAuthAuthorizeRequest&) const = default;
};

// The process-wide pending authorize request. A request is good for ten
// minutes after its capture: an old link cannot run with the token of
// whoever signs in next.
class PendingOAuthAuthorize {
public:
    static constexpr std::chrono::minutes kLifetime{10};

    // Replaces any earlier one; its time starts now on the loop's clock.
    static void set(OAuthAuthorizeRequest request);
    // The request while it is fresh, else none.
    static std::optional<OAuthAuthorizeRequest> current();
    static bool pending() { return current().has_value(); }
    // The fresh request, and the holder empty whatever it held.
    static std::optional<OAuthAuthorizeRequest> take();
    static void clear();
};

}  // namespace quorvane
