#include "app/repositories/referral_invite/referral_invite_repository.h"

#include "app/repositories/invite/share_referral.h"
#include "platform/base/ascii.h"
#include "platform/router/uri.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {
namespace {

namespace v1 = ::vorn::v1;

std::string trimmed(const std::string& text) { return platform::asciiTrim(text); }

// The service's refusal, when the response carries one.
template <class Response>
void checkReferralResponse(const Response& response) {
    if (response.has_error() && !response.error().empty()) throw ReferralInviteException(response.error());
}

std::optional<platform::DateTime> utcOf(bool present, const google::protobuf::Timestamp& ts) {
    if (!present) return std::nullopt;
    return platform::DateTime::fromMicrosecondsSinceEpoch(ts.seconds() * 1000000, true);
}

VouchRequestItem vouchItemOf(const v1::VouchRequest& m) {
    return VouchRequestItem{m.application_id(), m.first_name(), m.last_name(), m.claimed_role(),
                            m.vouches(),        m.i_vouched(),  m.i_am_inviter()};
}

}  // namespace

ReferralInviteException::ReferralInviteException(std::string code)
    : code_(std::move(code)), text_("ReferralInviteException(" + code_ + ")") {}

JoinState joinStateFrom(int status) {
    if (status == v1::JOIN_STATE_ADMITTED) return JoinState::admitted;
    if (status == v1::JOIN_STATE_EXPIRED) return JoinState::expired;
    return JoinState::pending;
}

std::string VouchRequestItem::name() const { return trimmed(firstName + " " + lastName); }

std::string ReferralSummary::inviteLink(const std::string& baseUrl) const {
    std::string base = baseUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    // Only a code goes into the link, as one query value.
    const auto checked = ShareReferralStore::normalize(code);
    if (!checked) return base + "/join";
    return base + "/join?r=" + platform::encodeComponent(*checked);
}

GrpcReferralTransport::GrpcReferralTransport(std::shared_ptr<ReferralServiceClient> client)
    : client_(std::move(client)) {}

#define QUORVANE_REFERRAL_RPC(method, Rpc)                                                              \
    platform::Future<v1::Rpc##Response> GrpcReferralTransport::method(const v1::Rpc##Request& r) const { \
        return client_->method(r);                                                                      \
    }
QUORVANE_REFERRAL_RPC(reportProfile, ReportProfile)
QUORVANE_REFERRAL_RPC(setLeaderboardName, SetLeaderboardName)
QUORVANE_REFERRAL_RPC(getLeaderboard, GetLeaderboard)
QUORVANE_REFERRAL_RPC(getMyReferral, GetMyReferral)
QUORVANE_REFERRAL_RPC(getJoinStatus, GetJoinStatus)
QUORVANE_REFERRAL_RPC(startJoin, StartJoin)
QUORVANE_REFERRAL_RPC(renewVouchLink, RenewVouchLink)
QUORVANE_REFERRAL_RPC(confirmSchoolEmail, ConfirmSchoolEmail)
QUORVANE_REFERRAL_RPC(listVouchRequests, ListVouchRequests)
QUORVANE_REFERRAL_RPC(confirmVouch, ConfirmVouch)
QUORVANE_REFERRAL_RPC(resolveJoinLink, ResolveJoinLink)
QUORVANE_REFERRAL_RPC(openVouchRequest, OpenVouchRequest)
QUORVANE_REFERRAL_RPC(listStaffItems, ListStaffItems)
QUORVANE_REFERRAL_RPC(resolveStaffItem, ResolveStaffItem)
#undef QUORVANE_REFERRAL_RPC

ReferralInviteRepositoryImpl::ReferralInviteRepositoryImpl(std::shared_ptr<GrpcReferralTransport> transport)
    : transport_(std::move(transport)) {}

platform::Future<JoinStarted> ReferralInviteRepositoryImpl::startJoin(std::string email, std::string firstName,
                                                                      std::string lastName, std::string npi,
                                                                      std::string referralCode, std::string role,
                                                                      std::string state) {
    v1::StartJoinRequest request;
    request.set_email(trimmed(email));
    request.set_first_name(trimmed(firstName));
    request.set_last_name(trimmed(lastName));
    request.set_npi(trimmed(npi));
    request.set_referral_code(trimmed(referralCode));
    request.set_role(role);
    request.set_state(trimmed(state));
    request.set_device_id("");
    auto transport = transport_;
    auto calling = transport->startJoin(request);
    v1::StartJoinResponse response = co_await std::move(calling);
    checkReferralResponse(response);
    co_return JoinStarted{response.join_token(), response.request_token(),
                          utcOf(response.has_request_expires_at(), response.request_expires_at()),
                          response.school_code_sent()};
}

platform::Future<JoinStatus> ReferralInviteRepositoryImpl::joinStatus(std::string joinToken) {
    v1::GetJoinStatusRequest request;
    request.set_join_token(joinToken);
    auto transport = transport_;
    auto calling = transport->getJoinStatus(request);
    v1::GetJoinStatusResponse response = co_await std::move(calling);
    checkReferralResponse(response);
    co_return JoinStatus{joinStateFrom(response.status()), response.vouches_received(), response.vouches_needed(),
                         response.school_email_confirmed()};
}

platform::Future<std::pair<std::optional<platform::DateTime>, std::string>> ReferralInviteRepositoryImpl::renewVouchLink(
    std::string joinToken) {
    v1::RenewVouchLinkRequest request;
    request.set_join_token(joinToken);
    auto transport = transport_;
    auto calling = transport->renewVouchLink(request);
    v1::RenewVouchLinkResponse response = co_await std::move(calling);
    checkReferralResponse(response);
    co_return std::make_pair(utcOf(response.has_request_expires_at(), response.request_expires_at()),
                             response.request_token());
}

platform::Future<JoinState> ReferralInviteRepositoryImpl::confirmSchoolEmail(std::string joinToken, std::string code) {
    v1::ConfirmSchoolEmailRequest request;
    request.set_join_token(joinToken);
    request.set_code(trimmed(code));
    auto transport = transport_;
    auto calling = transport->confirmSchoolEmail(request);
    v1::ConfirmSchoolEmailResponse response = co_await std::move(calling);
    checkReferralResponse(response);
    co_return joinStateFrom(response.status());
}

platform::Future<bool> ReferralInviteRepositoryImpl::resolveJoinLink(std::string referralCode) {
    v1::ResolveJoinLinkRequest request;
    request.set_code(referralCode);
    auto transport = transport_;
    auto calling = transport->resolveJoinLink(request);
    v1::ResolveJoinLinkResponse response = co_await std::move(calling);
    checkReferralResponse(response);
    co_return response.valid();
}

platform::Future<std::vector<VouchRequestItem>> ReferralInviteRepositoryImpl::vouchRequests() {
    auto transport = transport_;
    auto calling = transport->listVouchRequests(v1::ListVouchRequestsRequest());
    v1::ListVouchRequestsResponse response = co_await std::move(calling);
    checkReferralResponse(response);
    std::vector<VouchRequestItem> out;
    for (const v1::VouchRequest& m : response.requests()) out.push_back(vouchItemOf(m));
    co_return out;
}

platform::Future<VouchRequestItem> ReferralInviteRepositoryImpl::openVouchRequest(std::string requestToken) {
    v1::OpenVouchRequestRequest request;
    request.set_request_token(requestToken);
    auto transport = transport_;
    auto calling = transport->openVouchRequest(request);
    v1::OpenVouchRequestResponse response = co_await std::move(calling);
    checkReferralResponse(response);
    if (!response.has_request()) throw ReferralInviteException("not_found");
    co_return vouchItemOf(response.request());
}

platform::Future<JoinState> ReferralInviteRepositoryImpl::confirmVouch(bool acknowledged, std::string applicationId,
                                                                      std::string reason) {
    v1::ConfirmVouchRequest request;
    request.set_application_id(applicationId);
    request.set_reason(trimmed(reason));
    request.set_acknowledged(acknowledged);
    auto transport = transport_;
    auto calling = transport->confirmVouch(request);
    v1::ConfirmVouchResponse response = co_await std::move(calling);
    checkReferralResponse(response);
    co_return joinStateFrom(response.status());
}

platform::Future<ReferralSummary> ReferralInviteRepositoryImpl::mySummary() {
    auto transport = transport_;
    auto calling = transport->getMyReferral(v1::GetMyReferralRequest());
    v1::GetMyReferralResponse r = co_await std::move(calling);
    checkReferralResponse(r);
    ReferralSummary s;
    s.code = r.code();
    s.canVouch = r.can_vouch();
    s.vouchBlockedReason = r.vouch_blocked_reason();
    s.vouchBlockedDays = r.vouch_blocked_days();
    s.openVouches = r.open_vouches();
    s.openVouchCap = r.open_vouch_cap();
    s.activatedInvites = r.activated_invites();
    s.pendingInvites = r.pending_invites();
    s.sharedCases30d = r.shared_cases_30d();
    s.badges.assign(r.badges().begin(), r.badges().end());
    if (r.has_display_name()) s.displayName = r.display_name();
    co_return s;
}

platform::Future<void> ReferralInviteRepositoryImpl::setLeaderboardName(std::string name) {
    v1::SetLeaderboardNameRequest request;
    request.set_display_name(trimmed(name));
    auto transport = transport_;
    auto calling = transport->setLeaderboardName(request);
    v1::SetLeaderboardNameResponse response = co_await std::move(calling);
    checkReferralResponse(response);
}

platform::Future<LeaderboardData> ReferralInviteRepositoryImpl::leaderboard() {
    auto transport = transport_;
    auto calling = transport->getLeaderboard(v1::GetLeaderboardRequest());
    v1::GetLeaderboardResponse response = co_await std::move(calling);
    checkReferralResponse(response);
    LeaderboardData data;
    for (const v1::LeaderboardEntry& e : response.entries())
        data.rows.push_back(LeaderboardRow{e.rank(), e.display(), e.invites(), e.cases(), e.is_me()});
    data.myRank = response.my_rank();
    data.windowDays = response.window_days();
    co_return data;
}

platform::Future<void> ReferralInviteRepositoryImpl::reportProfile(std::string targetUserId, std::string reason) {
    v1::ReportProfileRequest request;
    request.set_target_user_id(targetUserId);
    request.set_reason(trimmed(reason));
    auto transport = transport_;
    auto calling = transport->reportProfile(request);
    v1::ReportProfileResponse response = co_await std::move(calling);
    checkReferralResponse(response);
}

platform::Future<std::vector<StaffQueueItem>> ReferralInviteRepositoryImpl::staffItems() {
    v1::ListStaffItemsRequest request;
    request.set_status("open");
    auto transport = transport_;
    auto calling = transport->listStaffItems(request);
    v1::ListStaffItemsResponse response = co_await std::move(calling);
    checkReferralResponse(response);
    std::vector<StaffQueueItem> out;
    for (const v1::StaffItem& i : response.items())
        out.push_back(StaffQueueItem{i.id(), i.kind(), i.subject_user_id(), i.reporter_id(), i.detail(), i.contact_email()});
    co_return out;
}

platform::Future<void> ReferralInviteRepositoryImpl::resolveStaffItem(std::string itemId, StaffAction action) {
    v1::ResolveStaffItemRequest request;
    request.set_item_id(itemId);
    request.set_decision(action == StaffAction::confirm  ? v1::STAFF_DECISION_CONFIRM
                         : action == StaffAction::reject ? v1::STAFF_DECISION_REJECT
                                                         : v1::STAFF_DECISION_DONE);
    auto transport = transport_;
    auto calling = transport->resolveStaffItem(request);
    v1::ResolveStaffItemResponse response = co_await std::move(calling);
    checkReferralResponse(response);
}

std::string referralErrorText(const std::string& code) {
    static const std::pair<const char*, const char*> kTexts[] = {
        {"failed_precondition:flag_off", "Invitations are not open yet."},
        {"failed_precondition:account_exists", "There is already an account with this email. Try signing in."},
        {"failed_precondition:not_eligible", "We could not accept this application."},
        {"failed_precondition:npi_on_account", "That NPI is already on a Quorvane account."},
        {"failed_precondition:code_invalid", "That code did not work."},
        {"failed_precondition:link_full", "This request link has reached its limit of five people."},
        {"failed_precondition:vouch_cap", "You have five open vouches. Wait for one to finish."},
        {"failed_precondition:reporting_disabled", "Reporting is turned off for your account."},
        {"already_exists", "You already did that."},
        {"not_found", "This link is no longer valid."},
        {"invalid_argument:email", "Enter a valid email address."},
        {"invalid_argument:npi", "An NPI has 10 digits."},
        {"invalid_argument:reason", "Add one line saying why (up to 140 characters)."},
        {"invalid_argument:acknowledged", "Please confirm you understand."},
    };
    for (const auto& [c, text] : kTexts)
        if (code == c) return text;
    return "Something went wrong. Please try again.";
}

std::string vouchBlockedText(const std::string& reason, int days) {
    if (reason == "too_early")
        return "You can vouch in " + std::to_string(days) + " " + (days == 1 ? "day" : "days") +
               ". New members wait so a vouch means something.";
    if (reason == "team_member") return "Team members cannot vouch.";
    if (reason == "revoked") return "Your vouching rights were removed.";
    if (reason == "under_review") return "Your account is waiting for a one-time review.";
    if (reason == "unverified") return "Vouching opens once your identity is verified.";
    return "You cannot vouch right now.";
}

std::string roleLabel(const std::string& role) {
    if (role == "dentist") return "Dentist";
    if (role == "resident") return "Resident";
    if (role == "student") return "Dental student";
    if (role == "team") return "Dental team member";
    if (role == "other_clinical") return "Other clinical role";
    return role;
}

}  // namespace quorvane
