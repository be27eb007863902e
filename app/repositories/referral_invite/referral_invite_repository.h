#pragma once
// The join-and-vouch flow over vorn.v1.ReferralService: a newcomer's join,
// its status, school code and request link; a member's vouches, standing,
// leaderboard and reports; the staff's review items. gRPC only: there is no
// REST path for any of it.
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/grpc/contract/referral_service_client.h"
#include "platform/async/future.h"
#include "platform/time/date_time.h"

namespace quorvane {

// A refusal of the service (its in-band error), or "unavailable" (no
// channel) and "not_found" (an opened request came back empty).
class ReferralInviteException : public std::exception {
public:
    explicit ReferralInviteException(std::string code);
    const std::string& code() const { return code_; }
    bool flagOff() const { return code_ == "failed_precondition:flag_off"; }
    // "ReferralInviteException(<code>)".
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string code_;
    std::string text_;
};

enum class JoinState { pending, admitted, expired };
// ADMITTED and EXPIRED as they are; every other value is pending.
JoinState joinStateFrom(int status);

struct JoinStarted {
    std::string joinToken;
    std::string requestToken;
    std::optional<platform::DateTime> requestExpiresAt;  // UTC; none: the link does not lapse
    bool schoolCodeSent = false;
    bool operator==(const JoinStarted&) const = default;
};

struct JoinStatus {
    JoinState state = JoinState::pending;
    int vouchesReceived = 0;
    int vouchesNeeded = 0;
    bool schoolEmailConfirmed = false;
    bool operator==(const JoinStatus&) const = default;
};

struct VouchRequestItem {
    std::string applicationId;
    std::string firstName;
    std::string lastName;
    std::string claimedRole;
    int vouches = 0;
    bool iVouched = false;
    bool iAmInviter = false;
    // First and last name, trimmed.
    std::string name() const;
    bool operator==(const VouchRequestItem&) const = default;
};

struct ReferralSummary {
    std::string code;
    bool canVouch = false;
    std::string vouchBlockedReason;
    int vouchBlockedDays = 0;
    int openVouches = 0;
    int openVouchCap = 0;
    int activatedInvites = 0;
    int pendingInvites = 0;
    int sharedCases30d = 0;
    std::vector<std::string> badges;
    std::optional<std::string> displayName;
    // The member's join link on `baseUrl`: "/join?r=" and the code, the code
    // as one encoded query value.
    std::string inviteLink(const std::string& baseUrl) const;
    bool operator==(const ReferralSummary&) const = default;
};

struct LeaderboardRow {
    int rank = 0;
    std::string display;
    int invites = 0;
    int cases = 0;
    bool isMe = false;
    bool operator==(const LeaderboardRow&) const = default;
};

struct LeaderboardData {
    std::vector<LeaderboardRow> rows;
    int myRank = 0;
    int windowDays = 0;
    bool operator==(const LeaderboardData&) const = default;
};

struct StaffQueueItem {
    std::string id;
    std::string kind;
    std::string subjectUserId;
    std::string reporterId;
    std::string detail;
    std::string contactEmail;
    bool operator==(const StaffQueueItem&) const = default;
};

enum class StaffAction { confirm, reject, done };

// One method per RPC, each handing the request to the client unchanged.
class GrpcReferralTransport {
public:
    explicit GrpcReferralTransport(std::shared_ptr<ReferralServiceClient> client);
    platform::Future<vorn::v1::ReportProfileResponse> reportProfile(const vorn::v1::ReportProfileRequest& r) const;
    platform::Future<vorn::v1::SetLeaderboardNameResponse> setLeaderboardName(
        const vorn::v1::SetLeaderboardNameRequest& r) const;
    platform::Future<vorn::v1::GetLeaderboardResponse> getLeaderboard(const vorn::v1::GetLeaderboardRequest& r) const;
    platform::Future<vorn::v1::GetMyReferralResponse> getMyReferral(const vorn::v1::GetMyReferralRequest& r) const;
    platform::Future<vorn::v1::GetJoinStatusResponse> getJoinStatus(const vorn::v1::GetJoinStatusRequest& r) const;
    platform::Future<vorn::v1::StartJoinResponse> startJoin(const vorn::v1::StartJoinRequest& r) const;
    platform::Future<vorn::v1::RenewVouchLinkResponse> renewVouchLink(const vorn::v1::RenewVouchLinkRequest& r) const;
    platform::Future<vorn::v1::ConfirmSchoolEmailResponse> confirmSchoolEmail(
        const vorn::v1::ConfirmSchoolEmailRequest& r) const;
    platform::Future<vorn::v1::ListVouchRequestsResponse> listVouchRequests(
        const vorn::v1::ListVouchRequestsRequest& r) const;
    platform::Future<vorn::v1::ConfirmVouchResponse> confirmVouch(const vorn::v1::ConfirmVouchRequest& r) const;
    platform::Future<vorn::v1::ResolveJoinLinkResponse> resolveJoinLink(const vorn::v1::ResolveJoinLinkRequest& r) const;
    platform::Future<vorn::v1::OpenVouchRequestResponse> openVouchRequest(
        const vorn::v1::OpenVouchRequestRequest& r) const;
    platform::Future<vorn::v1::ListStaffItemsResponse> listStaffItems(const vorn::v1::ListStaffItemsRequest& r) const;
    platform::Future<vorn::v1::ResolveStaffItemResponse> resolveStaffItem(
        const vorn::v1::ResolveStaffItemRequest& r) const;

private:
    std::shared_ptr<ReferralServiceClient> client_;
};

class ReferralInviteRepository {
public:
    virtual ~ReferralInviteRepository() = default;
    virtual platform::Future<JoinStarted> startJoin(std::string email, std::string firstName, std::string lastName,
                                                    std::string npi, std::string referralCode, std::string role,
                                                    std::string state) = 0;
    virtual platform::Future<JoinStatus> joinStatus(std::string joinToken) = 0;
    // The new request link: its expiry (none: it does not lapse) and token.
    virtual platform::Future<std::pair<std::optional<platform::DateTime>, std::string>> renewVouchLink(
        std::string joinToken) = 0;
    virtual platform::Future<JoinState> confirmSchoolEmail(std::string joinToken, std::string code) = 0;
    virtual platform::Future<bool> resolveJoinLink(std::string referralCode) = 0;
    virtual platform::Future<std::vector<VouchRequestItem>> vouchRequests() = 0;
    virtual platform::Future<VouchRequestItem> openVouchRequest(std::string requestToken) = 0;
    virtual platform::Future<JoinState> confirmVouch(bool acknowledged, std::string applicationId,
                                                     std::string reason) = 0;
    virtual platform::Future<ReferralSummary> mySummary() = 0;
    virtual platform::Future<void> setLeaderboardName(std::string name) = 0;
    virtual platform::Future<LeaderboardData> leaderboard() = 0;
    virtual platform::Future<void> reportProfile(std::string targetUserId, std::string reason) = 0;
    virtual platform::Future<std::vector<StaffQueueItem>> staffItems() = 0;
    virtual platform::Future<void> resolveStaffItem(std::string itemId, StaffAction action) = 0;
};

// A refusal in the response's error field throws ReferralInviteException;
// failures of the call itself reach the caller as they are.
class ReferralInviteRepositoryImpl final : public ReferralInviteRepository {
public:
    explicit ReferralInviteRepositoryImpl(std::shared_ptr<GrpcReferralTransport> transport);

    platform::Future<JoinStarted> startJoin(std::string email, std::string firstName, std::string lastName,
                                            std::string npi, std::string referralCode, std::string role,
                                            std::string state) override;
    platform::Future<JoinStatus> joinStatus(std::string joinToken) override;
    platform::Future<std::pair<std::optional<platform::DateTime>, std::string>> renewVouchLink(
        std::string joinToken) override;
    platform::Future<JoinState> confirmSchoolEmail(std::string joinToken, std::string code) override;
    platform::Future<bool> resolveJoinLink(std::string referralCode) override;
    platform::Future<std::vector<VouchRequestItem>> vouchRequests() override;
    platform::Future<VouchRequestItem> openVouchRequest(std::string requestToken) override;
    platform::Future<JoinState> confirmVouch(bool acknowledged, std::string applicationId, std::string reason) override;
    platform::Future<ReferralSummary> mySummary() override;
    platform::Future<void> setLeaderboardName(std::string name) override;
    platform::Future<LeaderboardData> leaderboard() override;
    platform::Future<void> reportProfile(std::string targetUserId, std::string reason) override;
    platform::Future<std::vector<StaffQueueItem>> staffItems() override;
    platform::Future<void> resolveStaffItem(std::string itemId, StaffAction action) override;

private:
    std::shared_ptr<GrpcReferralTransport> transport_;
};

// The words of an error code, by exact comparison; "Something went wrong.
// Please try again." for every other code.
std::string referralErrorText(const std::string& code);
// Why the member cannot vouch, in words.
std::string vouchBlockedText(const std::string& reason, int days);
// The label of a role value; another value as it is.
std::string roleLabel(const std::string& role);

}  // namespace quorvane
