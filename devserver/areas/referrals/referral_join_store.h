#pragma once
// The join-and-vouch flow's part of the store: newcomers' joins with their
// request links and school codes, members' vouches, leaderboard names, and
// the staff's review items. vorn.v1.ReferralService serves it; the
// referrals area seeds it.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "devserver/server/store.h"

namespace quorvane::devserver {

struct StoredJoin {
    std::string applicationId;
    std::string joinToken;     // the newcomer's, random
    std::string requestToken;  // of the link that asks members to vouch, random
    std::optional<std::int64_t> requestExpiresAt;
    std::string email;
    std::string firstName;
    std::string lastName;
    std::string role;
    std::string state;
    std::string npi;
    std::string inviterId;  // whose referral code brought the newcomer; empty for none
    std::string status = "pending";  // pending, admitted, expired
    std::string schoolCode;          // empty when none was sent
    int schoolCodeAttempts = 0;
    bool schoolEmailConfirmed = false;
    std::vector<std::string> vouchers;  // member ids, in order
    std::set<std::string> openedBy;     // members who opened the request link
    std::int64_t createdAt = 0;

    int vouchesNeeded() const { return inviterId.empty() ? 2 : 1; }
};

struct StaffReviewItem {
    std::string id;
    std::string kind;  // "report", "appeal"
    std::string status = "open";
    std::string subjectUserId;
    std::string reporterId;
    std::string detail;
    std::string contactEmail;
    std::int64_t createdAt = 0;
};

struct LeaderboardStanding {
    int invites = 0;
    int cases = 0;
};

struct ReferralJoinStore {
    RecordedList<StoredJoin> joins;
    RecordedList<StaffReviewItem> staffItems;
    // Member id to the name the member chose for the leaderboard.
    RecordedMap<std::string, std::string> leaderboardNames;
    // Member id to the counts of the window, as seeded.
    RecordedMap<std::string, LeaderboardStanding> standings;
    // Member id to the badges earned, as seeded.
    RecordedMap<std::string, std::vector<std::string>> badges;
    // Every call but the staff's answers "failed_precondition:flag_off" (the
    // setting "referral-join" off).
    bool flagOff = false;
    // Where the school codes are mailed.
    std::function<void(const std::string&)> mailbox;

    void recordChangesIn(UndoLog& undo) {
        joins.recordChangesIn(undo);
        staffItems.recordChangesIn(undo);
        leaderboardNames.recordChangesIn(undo);
        standings.recordChangesIn(undo);
        badges.recordChangesIn(undo);
    }
};

// The vouches a member has given to joins still pending.
int openVouchesOf(const ReferralJoinStore& store, const std::string& memberId);

inline constexpr int kOpenVouchCap = 5;
inline constexpr int kPeoplePerRequestLink = 5;
inline constexpr std::size_t kMaxVouchReason = 140;
inline constexpr std::size_t kMaxReportReason = 280;
inline constexpr std::size_t kMaxLeaderboardName = 40;
inline constexpr int kSchoolCodeAttempts = 5;
// A request link runs this long; renewing gives a new one.
inline constexpr std::int64_t kRequestLinkSeconds = 7 * 24 * 3600;
// The seeded newcomer's request link, for the links tests open.
inline constexpr const char* kSeededVouchRequestToken = "seededvouchrequest0000000000000a";

}  // namespace quorvane::devserver
