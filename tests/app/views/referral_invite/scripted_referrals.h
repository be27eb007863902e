#pragma once
// A join-and-vouch repository that answers what a test sets; every call it
// does not script is refused.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/repositories/referral_invite/referral_invite_repository.h"

namespace quorvane::referraltest {

template <class T>
platform::Future<T> lost() {
    return platform::Future<T>::failed(std::make_exception_ptr(std::runtime_error("connection reset")));
}
template <class T>
platform::Future<T> refused(const std::string& code) {
    return platform::Future<T>::failed(std::make_exception_ptr(ReferralInviteException(code)));
}

inline VouchRequestItem item(const std::string& id, const std::string& first, const std::string& last) {
    VouchRequestItem i;
    i.applicationId = id;
    i.firstName = first;
    i.lastName = last;
    i.claimedRole = "dentist";
    return i;
}

struct ScriptedReferrals final : ReferralInviteRepository {
    std::vector<VouchRequestItem> items;
    bool listFails = false;
    std::string openFailure;  // "lost", a code, or "" to answer `opened`
    VouchRequestItem opened;
    std::string vouchFailure;  // "lost", a code, or "" to answer `vouchState`
    JoinState vouchState = JoinState::pending;
    int lists = 0;
    struct Vouch {
        bool acknowledged;
        std::string applicationId, reason;
    };
    std::vector<Vouch> vouches;
    std::optional<platform::Promise<JoinState>> held;
    std::optional<ReferralSummary> summary;  // none: the read is lost
    int summaries = 0;
    std::vector<std::string> names;
    std::string nameFailure;
    std::optional<LeaderboardData> board;  // none: refused
    bool hold = false;

    // The newcomer's calls: answered until `joinLost`, then lost.
    bool joinLost = false;
    platform::Future<JoinStarted> startJoin(std::string, std::string, std::string, std::string, std::string,
                                            std::string, std::string) override {
        if (joinLost) return lost<JoinStarted>();
        JoinStarted started;
        started.joinToken = "join-1";
        started.requestToken = "request-1";
        started.requestExpiresAt = platform::DateTime::utc(2000, 1, 1);
        started.schoolCodeSent = true;
        return platform::Future<JoinStarted>::ready(started);
    }
    platform::Future<JoinStatus> joinStatus(std::string) override {
        if (joinLost) return lost<JoinStatus>();
        JoinStatus status;
        status.vouchesNeeded = 1;
        return platform::Future<JoinStatus>::ready(status);
    }
    platform::Future<std::pair<std::optional<platform::DateTime>, std::string>> renewVouchLink(std::string) override {
        return lost<std::pair<std::optional<platform::DateTime>, std::string>>();
    }
    platform::Future<JoinState> confirmSchoolEmail(std::string, std::string) override { return lost<JoinState>(); }
    platform::Future<bool> resolveJoinLink(std::string) override { return refused<bool>("unscripted"); }
    platform::Future<std::vector<VouchRequestItem>> vouchRequests() override {
        ++lists;
        if (listFails) return lost<std::vector<VouchRequestItem>>();
        return platform::Future<std::vector<VouchRequestItem>>::ready(items);
    }
    platform::Future<VouchRequestItem> openVouchRequest(std::string) override {
        if (openFailure == "lost") return lost<VouchRequestItem>();
        if (!openFailure.empty()) return refused<VouchRequestItem>(openFailure);
        return platform::Future<VouchRequestItem>::ready(opened);
    }
    platform::Future<JoinState> confirmVouch(bool acknowledged, std::string applicationId,
                                             std::string reason) override {
        vouches.push_back({acknowledged, applicationId, reason});
        if (hold) {
            held.emplace();
            return held->future();
        }
        if (vouchFailure == "lost") return lost<JoinState>();
        if (!vouchFailure.empty()) return refused<JoinState>(vouchFailure);
        for (auto& i : items)
            if (i.applicationId == applicationId) i.iVouched = true;
        return platform::Future<JoinState>::ready(vouchState);
    }
    // The next read waits for the test, which answers it through `heldSummary`.
    bool holdNextSummary = false;
    std::optional<platform::Promise<ReferralSummary>> heldSummary;
    platform::Future<ReferralSummary> mySummary() override {
        ++summaries;
        if (holdNextSummary) {
            holdNextSummary = false;
            heldSummary.emplace();
            return heldSummary->future();
        }
        if (!summary) return lost<ReferralSummary>();
        return platform::Future<ReferralSummary>::ready(*summary);
    }
    platform::Future<void> setLeaderboardName(std::string name) override {
        names.push_back(name);
        if (nameFailure == "lost") return lost<void>();
        if (!nameFailure.empty()) return refused<void>(nameFailure);
        return platform::makeReadyFuture();
    }
    platform::Future<LeaderboardData> leaderboard() override {
        if (!board) return refused<LeaderboardData>("failed_precondition:flag_off");
        return platform::Future<LeaderboardData>::ready(*board);
    }
    platform::Future<void> reportProfile(std::string target, std::string reason) override {
        reports.push_back({target, reason});
        if (reportFailure == "lost") return lost<void>();
        if (!reportFailure.empty()) return refused<void>(reportFailure);
        return platform::makeReadyFuture();
    }
    platform::Future<std::vector<StaffQueueItem>> staffItems() override {
        return platform::Future<std::vector<StaffQueueItem>>::ready(queue);
    }
    platform::Future<void> resolveStaffItem(std::string id, StaffAction action) override {
        decisions.push_back({id, action});
        if (heldDecision) {
            decisionHeld.emplace();
            return decisionHeld->future();
        }
        if (decisionFailure == "lost") return lost<void>();
        if (!decisionFailure.empty()) return refused<void>(decisionFailure);
        std::erase_if(queue, [&](const StaffQueueItem& i) { return i.id == id; });
        return platform::makeReadyFuture();
    }
    std::vector<std::pair<std::string, std::string>> reports;
    std::string reportFailure;
    std::vector<StaffQueueItem> queue;
    std::vector<std::pair<std::string, StaffAction>> decisions;
    std::string decisionFailure;
    bool heldDecision = false;
    std::optional<platform::Promise<void>> decisionHeld;
};

}  // namespace quorvane::referraltest
