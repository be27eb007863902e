#pragma once
// Exchanges the stored refresh token for a new access token at the sign-on
// service, stores the answer, and tells whether the session goes on, the
// backend was only unavailable, or the session is over. Notices when the
// stored credentials were replaced by another account's meanwhile.
//
// Run it through sessionRefreshCoordinator (or refreshThroughOutage), never
// directly from two places at once.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/api/api_config.h"
#include "app/services/auth/store/token_refresh_failure.h"
#include "platform/async/cancel_token.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"
#include "platform/time/date_time.h"

namespace platform {
class Preferences;
class Vexo;
}  // namespace platform

namespace quorvane {

// The refresh found the stored credentials now belong to another account.
struct DisplacedSession {};

class TokenRefreshService : public std::enable_shared_from_this<TokenRefreshService> {
public:
    // A token is usable when it expires more than this after now.
    static constexpr platform::Duration kUsableMargin = std::chrono::seconds(30);
    // Each credential write of a refresh waits for the keyring at most this;
    // memory holds the new values either way.
    static constexpr platform::Duration kCredentialWriteLimit = std::chrono::seconds(5);

    struct Options {
        ApiConfig config = apiConfig();
        // The current time; by default the wall time of the current loop.
        std::function<platform::DateTime()> now;
        // Told after new tokens were stored (the messaging credential mirror).
        std::function<void()> tokenChanged;
        // The session generation; an answer that arrives after it changed
        // is dropped. None: only the account is compared.
        std::function<std::uint64_t()> sessionGeneration;
    };

    static std::shared_ptr<TokenRefreshService> create(std::shared_ptr<platform::Preferences> store,
                                                       Options options);
    static std::shared_ptr<TokenRefreshService> create(std::shared_ptr<platform::Preferences> store);

    // One refresh attempt; never fails. Afterwards lastFailure, retryAfter
    // and the displaced-session finding describe its outcome.
    platform::Future<bool> refresh();

    // None after a successful refresh.
    std::optional<TokenRefreshFailure> lastFailure() const { return lastFailure_; }
    bool lastFailureUnavailable() const { return lastFailure_ == TokenRefreshFailure::unavailable; }
    // The Retry-After of the last unavailable answer (at most 5 s), if any.
    std::optional<platform::Duration> retryAfter() const { return retryAfter_; }
    // The finding of the last refresh, once: a second call answers none.
    std::optional<DisplacedSession> takeDisplacedSession();
    // Cancels the exchange in flight (the session it was for has ended).
    void cancelPending();

    // 400 or 401 with {"error": "invalid_grant"}. `body` may be null.
    static bool isRefreshTokenRejected(int status, const nlohmann::ordered_json* body);

    const std::shared_ptr<platform::Preferences>& store() const { return store_; }

private:
    TokenRefreshService(std::shared_ptr<platform::Preferences> store, Options options);
    struct Account;
    // What a refresh remembers when it starts: its answer is stored only
    // while both still hold.
    struct Started;
    platform::Future<std::optional<TokenRefreshFailure>> exchange(std::string refreshToken, Started started);
    bool stillCurrent(const Started& started) const;
    std::uint64_t generation() const;
    platform::Future<bool> storeAnswer(std::string accessToken, platform::DateTime expiry,
                                       std::optional<std::string> refreshToken);
    Account account() const;
    bool belongsTo(const Account& remembered) const;
    platform::DateTime now() const;

    std::shared_ptr<platform::Preferences> store_;
    Options options_;
    std::shared_ptr<platform::Vexo> client_;
    platform::CancelToken cancel_;
    std::optional<TokenRefreshFailure> lastFailure_;
    std::optional<platform::Duration> retryAfter_;
    std::optional<DisplacedSession> displaced_;
};

// The stored access token's expiry: "AUTHENTICATED_USER_TOKEN_EXPIRES_AT",
// else the token's `exp` claim; none when neither can be read.
std::optional<platform::DateTime> storedAccessTokenExpiry(const platform::Preferences& store);
// A stored access token that is not empty and expires more than 30 s after `now`.
bool storedAccessTokenUsable(const platform::Preferences& store, const platform::DateTime& now);

// Told, with the store, after a refresh stored new tokens; nothing by
// default (the notifications' wiring puts the messaging credential in).
using TokenChangedListener = std::function<void(std::shared_ptr<platform::Preferences>)>;
extern const platform::Provider<TokenChangedListener> tokenChangedListenerProvider;

// The one service of the container, over the application's preferences.
extern const platform::Provider<std::shared_ptr<TokenRefreshService>> tokenRefreshServiceProvider;

}  // namespace quorvane
