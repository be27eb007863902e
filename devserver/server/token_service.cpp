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

std::string TokenService::accessToken(const std::string& memberId) const {
    const std::int64_t issuedAt = options_.clock();
    Json claims = {{"sub", memberId},
                   {"iat", issuedAt},
                   {"exp", issuedAt + options_.accessTokenLifetime.count()},
                   {"iss", "quorvane-devserver"},
                   {"jti", randomToken(12)}};
    return signJwt(claims, options_.signingKey);
}

IssuedTokens TokenService::issueLocked(const std::string& memberId) {
    IssuedTokens tokens;
    tokens.memberId = memberId;
    tokens.accessToken = accessToken(memberId);
    tokens.refreshToken = randomToken(32);
    tokens.expiresIn = options_.accessTokenLifetime.count();
    const std::string hash = sha256Hex(tokens.refreshToken);
    keepSessionLocked(hash);
    sessions_[hash] = Session{memberId, options_.clock() + options_.refreshTokenLifetime.count()};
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

IssuedTokens TokenService::signIn(const std::string& memberId) {
    std::lock_guard lock(mutex_);
    pruneLocked();
    IssuedTokens tokens = issueLocked(memberId);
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
    IssuedTokens tokens = issueLocked(session.memberId);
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

std::size_t TokenService::revokeAll(std::string_view memberId) {
    std::lock_guard lock(mutex_);
    std::size_t removed = 0;
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (it->second.memberId == memberId) {
            keepSessionLocked(it->first);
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
    return sub->get<std::string>();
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
            sessions_[hash.get<std::string>()] = Session{member.get<std::string>(), expires.get<std::int64_t>()};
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
        list.push_back({{"tokenHash", hash}, {"memberId", session.memberId}, {"expiresAt", session.expiresAt}});
    }
    try {
        writePrivateFileAtomically(*options_.sessionFile, Json{{"version", 1}, {"sessions", list}}.dump(2) + "\n");
    } catch (const std::exception& error) {
        // The sessions stay valid in memory; only a restart would lose them.
        std::cerr << "[devserver] sessions not stored: " << error.what() << "\n";
    }
}

}  // namespace quorvane::devserver
