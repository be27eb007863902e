#include "devserver/server/token_service.h"

#include "devserver/server/crypto.h"
#include "devserver/server/jwt.h"
#include "devserver/server/state_directory.h"
#include "devserver/server/store.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kMinimumKeyBytes = 32;

}  // namespace

TokenService::TokenService(TokenServiceOptions options) : options_(std::move(options)) {
    if (options_.signingKey.size() < kMinimumKeyBytes) {
        throw std::invalid_argument("the signing key needs at least 32 bytes");
    }
    if (!options_.clock) options_.clock = systemNow;
    loadSessions();
}

std::string TokenService::accessToken(const std::string& memberId, const std::string& sessionId) const {
    const std::int64_t issuedAt = options_.clock();
    Json claims = {{"sub", memberId},
                   {"sid", sessionId},
                   {"iat", issuedAt},
                   {"exp", issuedAt + options_.accessTokenLifetime.count()},
                   {"iss", "quorvane-devserver"},
                   {"jti", randomToken(12)}};
    return signJwt(claims, options_.signingKey);
}

IssuedTokens TokenService::issueLocked(Session session) {
    const std::int64_t now = options_.clock();
    if (session.id.empty()) session.id = randomToken(12);
    if (session.createdAt == 0) session.createdAt = now;
    session.lastUsedAt = now;
    session.expiresAt = now + options_.refreshTokenLifetime.count();
    IssuedTokens tokens;
    tokens.memberId = session.memberId;
    tokens.accessToken = accessToken(session.memberId, session.id);
    tokens.refreshToken = randomToken(32);
    tokens.expiresIn = options_.accessTokenLifetime.count();
    const std::string hash = sha256Hex(tokens.refreshToken);
    keepSessionLocked(hash);
    sessions_[hash] = std::move(session);
    return tokens;
}

void TokenService::pruneLocked() {
    const std::int64_t now = options_.clock();
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (it->second.expiresAt <= now) {
            keepSessionLocked(it->first);
            it = sessions_.erase(it);
        } else {
            ++it;
        }
    }
}

void TokenService::keepSessionLocked(const std::string& hash) {
    if (!undo_) return;
    auto it = sessions_.find(hash);
    std::optional<Session> before;
    if (it != sessions_.end()) before = it->second;
    undo_->onUndo([this, hash, before = std::move(before)] {
        std::lock_guard lock(mutex_);
        if (before)
            sessions_.insert_or_assign(hash, *before);
        else
            sessions_.erase(hash);
        saveSessionsLocked();
    });
}

IssuedTokens TokenService::signIn(const std::string& memberId, const std::string& deviceClass) {
    std::lock_guard lock(mutex_);
    pruneLocked();
    Session session;
    session.memberId = memberId;
    session.deviceClass = deviceClass;
    IssuedTokens tokens = issueLocked(std::move(session));
    saveSessionsLocked();
    return tokens;
}

std::optional<IssuedTokens> TokenService::refresh(std::string_view refreshToken) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(sha256Hex(refreshToken));
    if (it == sessions_.end()) return std::nullopt;
    Session session = it->second;
    keepSessionLocked(it->first);
    sessions_.erase(it);
    if (session.expiresAt <= options_.clock()) {
        saveSessionsLocked();
        return std::nullopt;
    }
    IssuedTokens tokens = issueLocked(std::move(session));
    saveSessionsLocked();
    return tokens;
}

bool TokenService::revoke(std::string_view refreshToken) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(sha256Hex(refreshToken));
    if (it == sessions_.end()) return false;
    keepSessionLocked(it->first);
    sessions_.erase(it);
    saveSessionsLocked();
    return true;
}

// Session ids are never empty, so no session is kept.
std::size_t TokenService::revokeAll(std::string_view memberId) { return revokeOtherSessions(memberId, {}); }

void TokenService::endSessionLocked(const std::string& sessionId) {
    if (!endedSessionIds_.insert(sessionId).second || !undo_) return;
    undo_->onUndo([this, sessionId] {
        std::lock_guard lock(mutex_);
        endedSessionIds_.erase(sessionId);
    });
}

bool TokenService::revokeSession(std::string_view memberId, std::string_view sessionId) {
    std::lock_guard lock(mutex_);
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
        if (it->second.memberId != memberId || it->second.id != sessionId) continue;
        keepSessionLocked(it->first);
        endSessionLocked(it->second.id);
        sessions_.erase(it);
        saveSessionsLocked();
        return true;
    }
    return false;
}

std::size_t TokenService::revokeOtherSessions(std::string_view memberId, std::string_view keepSessionId) {
    std::lock_guard lock(mutex_);
    std::size_t removed = 0;
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (it->second.memberId == memberId && it->second.id != keepSessionId) {
            keepSessionLocked(it->first);
            endSessionLocked(it->second.id);
            it = sessions_.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    if (removed > 0) saveSessionsLocked();
    return removed;
}

TokenService::Sessions TokenService::sessions() const {
    std::lock_guard lock(mutex_);
    return sessions_;
}

std::optional<std::string> TokenService::verifyAccessToken(std::string_view token) const {
    auto claims = verifyJwt(token, options_.signingKey);
    if (!claims) return std::nullopt;
    auto sub = claims->find("sub");
    auto exp = claims->find("exp");
    if (sub == claims->end() || !sub->is_string() || sub->get<std::string>().empty()) return std::nullopt;
    if (exp == claims->end() || !exp->is_number_integer()) return std::nullopt;
    if (exp->get<std::int64_t>() <= options_.clock()) return std::nullopt;
    auto sid = claims->find("sid");
    if (sid != claims->end() && sid->is_string()) {
        std::lock_guard lock(mutex_);
        if (endedSessionIds_.count(sid->get_ref<const std::string&>()) > 0) return std::nullopt;
    }
    return sub->get<std::string>();
}

std::optional<std::string> TokenService::sessionIdOf(std::string_view token) const {
    auto claims = verifyJwt(token, options_.signingKey);
    if (!claims) return std::nullopt;
    auto sid = claims->find("sid");
    if (sid == claims->end() || !sid->is_string()) return std::nullopt;
    return sid->get<std::string>();
}

void TokenService::loadSessions() {
    if (!options_.sessionFile) return;
    std::optional<std::string> text;
    try {
        text = readPrivateFile(*options_.sessionFile);
    } catch (const std::exception& error) {
        std::cerr << "[devserver] stored sessions not read: " << error.what() << "\n";
        return;
    }
    if (!text) return;
    auto stored = Json::parse(*text, nullptr, false);
    const std::int64_t now = options_.clock();
    if (stored.is_object() && stored.contains("sessions") && stored["sessions"].is_array()) {
        for (const auto& entry : stored["sessions"]) {
            if (!entry.is_object()) continue;
            auto hash = entry.value("tokenHash", Json());
            auto member = entry.value("memberId", Json());
            auto expires = entry.value("expiresAt", Json());
            if (!hash.is_string() || !member.is_string() || !expires.is_number_integer()) continue;
            if (expires.get<std::int64_t>() <= now) continue;
            Session session{member.get<std::string>(), expires.get<std::int64_t>()};
            session.id = entry.value("id", Json()).is_string() ? entry["id"].get<std::string>() : randomToken(12);
            session.deviceClass = entry.value("deviceClass", Json()).is_string() ? entry["deviceClass"].get<std::string>()
                                                                                   : std::string("other");
            session.createdAt = entry.value("createdAt", Json()).is_number_integer() ? entry["createdAt"].get<std::int64_t>() : now;
            session.lastUsedAt =
                entry.value("lastUsedAt", Json()).is_number_integer() ? entry["lastUsedAt"].get<std::int64_t>() : now;
            sessions_[hash.get<std::string>()] = std::move(session);
        }
    } else {
        std::cerr << "[devserver] stored sessions are unreadable; starting without them\n";
    }
}

void TokenService::saveSessionsLocked() const {
    if (!options_.sessionFile) return;
    const std::int64_t now = options_.clock();
    Json list = Json::array();
    for (const auto& [hash, session] : sessions_) {
        if (session.expiresAt <= now) continue;
        list.push_back({{"tokenHash", hash},
                        {"memberId", session.memberId},
                        {"expiresAt", session.expiresAt},
                        {"id", session.id},
                        {"deviceClass", session.deviceClass},
                        {"createdAt", session.createdAt},
                        {"lastUsedAt", session.lastUsedAt}});
    }
    try {
        writePrivateFileAtomically(*options_.sessionFile, Json{{"version", 1}, {"sessions", list}}.dump(2) + "\n");
    } catch (const std::exception& error) {
        // The sessions stay valid in memory; only a restart would lose them.
        std::cerr << "[devserver] sessions not stored: " << error.what() << "\n";
    }
}

}  // namespace quorvane::devserver
