#pragma once
// The outside accounts (Google and Apple) the local backend knows, and the
// short-lived link tokens of those without a Quorvane account yet. The
// invites area reads and writes it when an account is made with a link.
#include "devserver/server/store.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quorvane::devserver {

struct SocialAccount {
    // "google" or "apple".
    std::string provider;
    std::string email;
    bool privateRelay = false;
    bool hasPicture = false;
    // The Quorvane member it signs in as; empty until one is made with it.
    std::string memberId;
};

struct SocialLink {
    // The account's key in `accounts`.
    std::string accountKey;
    std::int64_t expiresAt = 0;
};

// A link token stays good this long.
inline constexpr std::int64_t kSocialLinkLifetimeSeconds = 600;

struct SocialAccountStore {
    // By the SHA-256 of the account's identity token.
    RecordedMap<std::string, SocialAccount> accounts;
    // By the SHA-256 of the link token: the token itself is never kept.
    RecordedMap<std::string, SocialLink> links;
    // Whether outside sign-in is served at all ("--social-sign-in").
    RecordedValue<bool> enabled;

    void recordChangesIn(UndoLog& undo) {
        accounts.recordChangesIn(undo);
        links.recordChangesIn(undo);
        enabled.recordChangesIn(undo);
    }

    // The account of a link token that is still good at `now`, by its key.
    std::optional<std::string> liveLink(const std::string& linkToken, std::int64_t now) const;
};

// The seeded accounts' identity tokens, for tests and a person trying it.
inline constexpr const char* kSeededGoogleInviteeToken = "devserver-google-rosa-alvarez";
inline constexpr const char* kSeededGoogleStudentToken = "devserver-google-jonah-lee";
inline constexpr const char* kSeededGoogleOtherToken = "devserver-google-rosa-personal";
inline constexpr const char* kSeededAppleRelayToken = "devserver-apple-private-relay";
inline constexpr const char* kSeededGoogleMemberToken = "devserver-google-dana-reyes";

}  // namespace quorvane::devserver
