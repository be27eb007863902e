#pragma once
// Access and refresh tokens of the sign-on service. Access tokens are HS256
// JWTs carrying the member id in "sub" and the expiry in "exp"; they are not
// stored. Refresh tokens are random, stored only as their SHA-256, single
// use (each refresh hands out a new one) and revocable.
#include "devserver/server/clock.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quorvane::devserver {

struct TokenServiceOptions {
    std::string signingKey;
    std::chrono::seconds accessTokenLifetime{300};
    std::chrono::seconds refreshTokenLifetime{std::chrono::hours(24 * 30)};
    Clock clock;
    // When set, the refresh tokens live in this file as well, so that a
    // restart of the server keeps the sessions of the desktop client.
    std::optional<std::filesystem::path> sessionFile;
};

struct IssuedTokens {
    std::string memberId;
    std::string accessToken;
    std::string refreshToken;
    std::int64_t expiresIn = 0;  // seconds the access token is valid
};

class UndoLog;

// The sessions record their changes in the store's undo log (store.h), as
// the store's parts do: a failed write puts back the sessions it began or
// ended, and the session file with them.
class TokenService {
public:
    explicit TokenService(TokenServiceOptions options);

    void recordChangesIn(UndoLog& undo) { undo_ = &undo; }

    // A new session: an access token and a fresh refresh token.
    IssuedTokens signIn(const std::string& memberId, const std::string& deviceClass = "other");
    // Trades a live refresh token for new tokens; the old refresh token is
    // spent. nullopt for an unknown, spent, revoked or expired token.
    std::optional<IssuedTokens> refresh(std::string_view refreshToken);
    // Ends the session of a refresh token; false when there was none.
    bool revoke(std::string_view refreshToken);
    // Ends every session of the member, and their access tokens; answers
    // how many there were.
    std::size_t revokeAll(std::string_view memberId);

    // Ends one session of the member by its id; false when the member has
    // no live session of that id (another member's is never touched).
    bool revokeSession(std::string_view memberId, std::string_view sessionId);
    // Ends every session of the member but `keepSessionId`; answers how
    // many ended.
    std::size_t revokeOtherSessions(std::string_view memberId, std::string_view keepSessionId);

    // The member id of a valid, unexpired access token whose session was
    // not ended by its member (revokeSession, revokeOtherSessions).
    std::optional<std::string> verifyAccessToken(std::string_view token) const;
    // The session id an access token was issued for ("sid").
    std::optional<std::string> sessionIdOf(std::string_view token) const;

    std::int64_t now() const { return options_.clock(); }

    struct Session {
        std::string memberId;
        std::int64_t expiresAt = 0;
        // Stays the same across refreshes.
        std::string id;
        std::string deviceClass = "other";
        std::int64_t createdAt = 0;
        std::int64_t lastUsedAt = 0;
    };
    using Sessions = std::map<std::string, Session, std::less<>>;  // by SHA-256 of the refresh token
    // The live sessions.
    Sessions sessions() const;

private:
    // Before the session of `hash` changes (or is added or ended): a failed
    // write puts it back as it is now.
    void keepSessionLocked(const std::string& hash);
    // Refuses the session's access tokens from now on; undone with a failed write.
    void endSessionLocked(const std::string& sessionId);
    std::string accessToken(const std::string& memberId, const std::string& sessionId) const;
    IssuedTokens issueLocked(Session session);
    void pruneLocked();
    void loadSessions();
    void saveSessionsLocked() const;

    TokenServiceOptions options_;
    UndoLog* undo_ = nullptr;
    mutable std::mutex mutex_;
    Sessions sessions_;
    // Sessions their member ended: the access tokens issued for them are
    // refused before they run out.
    std::set<std::string, std::less<>> endedSessionIds_;
};

}  // namespace quorvane::devserver
