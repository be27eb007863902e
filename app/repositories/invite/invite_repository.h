#pragma once
// The invitations of a signed-in member over REST or the invite service, by
// the invites area's transport mode: the member's own, the ones waiting for
// the member, a space's, creating one or many, and answering, resending and
// cancelling one.
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "app/models/cases/phi_refusal.h"
#include "app/repositories/invite/invite_model.h"
#include "app/services/grpc/contract/grpc_status_error.h"
#include "app/repositories/npi/npi_repository.h"
#include "platform/async/future.h"
#include "platform/http/headers.h"
#include "vorn/v1/invite_service.pb.h"

namespace quorvane {

class InviteServiceClient;
class RestFallback;
class VexoInstance;

class InviteRequestException : public std::runtime_error {
public:
    InviteRequestException(std::optional<int> statusCode, std::optional<std::string> message,
                           std::optional<std::string> humanMessage = std::nullopt,
                           std::optional<PhiRefusal> refusal = std::nullopt);

    std::optional<int> statusCode;
    std::optional<std::string> message;
    std::optional<std::string> humanMessage;
    std::optional<PhiRefusal> refusal;
};

struct CreateSpaceInviteResult {
    InviteModel invite;
    bool emailSent = false;
    // The invitation was there already (409 with "existing"): nothing was
    // made or mailed now.
    bool alreadyExisted = false;
};

struct BatchSpaceInviteRequestRow {
    std::string email;
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::optional<std::string> memberType;
    std::string roleOnAccept;
    std::optional<std::string> inviterMessage;

    nlohmann::ordered_json toJson() const;
};

enum class BatchSpaceInviteStatus { sent, alreadyMember, alreadyInvited, domainRejected, invalid, failed };

std::string_view batchSpaceInviteStatusWire(BatchSpaceInviteStatus status);
// The member with exactly this wire value, `failed` for anything else.
BatchSpaceInviteStatus batchSpaceInviteStatusFromWire(const nlohmann::ordered_json& value);
std::string batchSpaceInviteStatusText(BatchSpaceInviteStatus status);  // "BatchSpaceInviteStatus.sent"

struct BatchSpaceInviteRowResult {
    int index = -1;
    BatchSpaceInviteStatus status = BatchSpaceInviteStatus::failed;
    bool emailSent = false;
    std::optional<std::string> error;
};

struct BatchSpaceInviteResult {
    std::vector<BatchSpaceInviteRowResult> rows;
};

// Why a code could not be sent or confirmed, as the answer said it; every
// field absent when no answer came.
struct InviteEmailCodeError {
    std::optional<int> status;
    std::optional<std::string> error;
    std::optional<std::string> message;
    std::optional<int> attemptsRemaining;
    std::optional<int> retryAfterSeconds;
    std::optional<std::string> limit;
    bool operator==(const InviteEmailCodeError&) const = default;
};

struct InviteEmailCodeSent {
    std::string verificationId;
    int resendAfterSeconds = 30;
    int codeLength = 6;
    bool operator==(const InviteEmailCodeSent&) const = default;
};
struct InviteEmailCodeSendFailed {
    InviteEmailCodeError error;
    bool operator==(const InviteEmailCodeSendFailed&) const = default;
};
using InviteEmailCodeSendResult = std::variant<InviteEmailCodeSent, InviteEmailCodeSendFailed>;

struct InviteEmailCodeConfirmed {
    std::string emailVerificationToken;
    int expiresInSeconds = 1800;
    bool operator==(const InviteEmailCodeConfirmed&) const = default;
};
struct InviteEmailCodeConfirmFailed {
    InviteEmailCodeError error;
    bool operator==(const InviteEmailCodeConfirmFailed&) const = default;
};
using InviteEmailCodeConfirmResult = std::variant<InviteEmailCodeConfirmed, InviteEmailCodeConfirmFailed>;

struct AcceptInviteResult {
    // The new account as the backend sends it.
    std::optional<nlohmann::ordered_json> user;
    bool membershipCreated = true;
    std::optional<std::string> message;
};

// The named fields of a registration from an invitation.
struct InviteRegistration {
    std::optional<std::string> dentalSchoolId;
    std::string email;
    std::optional<std::string> emailVerificationToken;
    std::string firstName;
    std::optional<int> graduationYear;
    std::string inviteId;
    std::string lastName;
    std::string npi;
    std::string password;
    std::string phone;
    std::optional<std::string> pledgeVersion;
    std::optional<std::string> preferredFirstName;
    std::optional<NpiProviderInfo> providerInfo;
    std::optional<int> residencyGraduationYear;
    std::optional<std::string> residencyProgram;
    std::optional<std::string> socialLinkToken;
    std::optional<bool> termsAccepted;
};

// The body of the acceptance, its keys in their order, each under its condition.
nlohmann::ordered_json acceptInviteRegistrationBody(const InviteRegistration& registration);
// The error of a code answer: its status (0 without one), body and headers.
InviteEmailCodeError _emailCodeErrorFrom(std::optional<int> status, const nlohmann::ordered_json& body,
                                         const platform::Headers& headers);
// An integer of an answer: a number (truncated) or decimal text; none otherwise.
std::optional<int> _intFrom(const nlohmann::ordered_json& value);

// A gRPC call that ended INTERNAL or DEADLINE_EXCEEDED fails UNAVAILABLE
// instead, so the dispatcher replays it over REST where it may.
template <class T>
platform::Future<T> replayableOnInternal(std::function<platform::Future<T>()> call) {
    std::optional<GrpcStatusCode> replayed;
    try {
        auto pending = call();
        T value = co_await std::move(pending);
        co_return value;
    } catch (const GrpcStatusError& e) {
        if (e.code() != GrpcStatusCode::internal && e.code() != GrpcStatusCode::deadlineExceeded) throw;
        replayed = e.code();
    }
    throw GrpcStatusError(GrpcStatusCode::unavailable,
                          "gRPC " + std::to_string(static_cast<int>(*replayed)) + ": replay on REST");
}

// The invite service's seven calls, each on a client asked for at the call;
// without one the call fails UNIMPLEMENTED "no gRPC channel".
class ChannelInviteGrpc {
public:
    using ClientFactory = std::function<std::shared_ptr<InviteServiceClient>()>;
    explicit ChannelInviteGrpc(ClientFactory factory = nullptr) : factory_(std::move(factory)) {}

    platform::Future<vorn::v1::ListInvitesResponse> listInvites(vorn::v1::ListInvitesRequest request) const;
    platform::Future<vorn::v1::ListPendingInvitesResponse> listPendingInvites(
        vorn::v1::ListPendingInvitesRequest request) const;
    platform::Future<vorn::v1::ListSpaceInvitesResponse> listSpaceInvites(
        vorn::v1::ListSpaceInvitesRequest request) const;
    platform::Future<vorn::v1::GetPublicInviteResponse> getPublicInvite(vorn::v1::GetPublicInviteRequest request) const;
    platform::Future<vorn::v1::AnswerInviteResponse> answerInvite(vorn::v1::AnswerInviteRequest request) const;
    platform::Future<vorn::v1::ResendInviteResponse> resendInvite(vorn::v1::ResendInviteRequest request) const;
    platform::Future<vorn::v1::DeleteInviteResponse> deleteInvite(vorn::v1::DeleteInviteRequest request) const;

private:
    std::shared_ptr<InviteServiceClient> client() const;
    ClientFactory factory_;
};

// The record maps of the protocol messages. A space invitation's two flags
// are copied only when set: an unset flag says nothing, so the expiry decides.
nlohmann::ordered_json pendingInviteMap(const vorn::v1::PendingInvite& message);
nlohmann::ordered_json memberInviteMap(const vorn::v1::MemberInvite& message);
nlohmann::ordered_json spaceInviteMap(const vorn::v1::SpaceInvite& message);
nlohmann::ordered_json publicInviteMap(const vorn::v1::PublicInvite& message);

class InviteRepository {
public:
    virtual ~InviteRepository() = default;
    // Raises when the list could not be had, so "no invitations" is never a
    // failure in disguise.
    virtual platform::Future<std::vector<InviteModel>> getAllInvites() = 0;
    virtual platform::Future<std::vector<InviteModel>> getPendingInvites() = 0;
    // Empty on any failure; an unreadable entry is reported and left out.
    virtual platform::Future<std::vector<InviteModel>> listSpaceInvites(std::string spaceId) = 0;
    virtual platform::Future<InviteModel> createInvite(InviteModel invite) = 0;
    virtual platform::Future<std::optional<CreateSpaceInviteResult>> createSpaceInvite(
        std::string email, std::string inviterMessage, nlohmann::ordered_json metadata,
        std::optional<std::string> npiPrefill, std::string roleOnAccept, std::string spaceId) = 0;
    virtual platform::Future<std::optional<BatchSpaceInviteResult>> createSpaceInvitesBatch(
        std::optional<nlohmann::ordered_json> facultyDentalSchool, std::optional<std::string> inviterMessage,
        std::vector<BatchSpaceInviteRequestRow> rows, std::string spaceId) = 0;
    virtual platform::Future<bool> acceptRegisterInvite(std::string inviteId) = 0;
    virtual platform::Future<bool> declineRegisterInvite(std::string inviteId) = 0;
    virtual platform::Future<ResendOutcome> resendInvite(std::string inviteId) = 0;
    virtual platform::Future<bool> deleteInvite(std::string inviteId) = 0;

    // A newcomer's side, signed out. Raises when the invitation cannot be read.
    virtual platform::Future<InviteModel> getRegisterInvite(std::string inviteId) = 0;
    // Never raise: a failure is the failed case.
    virtual platform::Future<InviteEmailCodeSendResult> sendInviteEmailCode(std::string inviteId) = 0;
    virtual platform::Future<InviteEmailCodeConfirmResult> confirmInviteEmailCode(std::string code, std::string inviteId,
                                                                                  std::string verificationId) = 0;
    // None when the request failed without a refusal to show; a refusal
    // raises InviteRequestException.
    virtual platform::Future<std::optional<AcceptInviteResult>> acceptInviteWithRegistration(
        InviteRegistration registration) = 0;
};

class InviteRepositoryImpl final : public InviteRepository {
public:
    // Without a dispatcher every operation goes over REST.
    explicit InviteRepositoryImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> dispatch = nullptr,
                                  ChannelInviteGrpc grpc = ChannelInviteGrpc());

    platform::Future<std::vector<InviteModel>> getAllInvites() override;
    platform::Future<std::vector<InviteModel>> getPendingInvites() override;
    platform::Future<std::vector<InviteModel>> listSpaceInvites(std::string spaceId) override;
    platform::Future<InviteModel> createInvite(InviteModel invite) override;
    platform::Future<std::optional<CreateSpaceInviteResult>> createSpaceInvite(
        std::string email, std::string inviterMessage, nlohmann::ordered_json metadata,
        std::optional<std::string> npiPrefill, std::string roleOnAccept, std::string spaceId) override;
    platform::Future<std::optional<BatchSpaceInviteResult>> createSpaceInvitesBatch(
        std::optional<nlohmann::ordered_json> facultyDentalSchool, std::optional<std::string> inviterMessage,
        std::vector<BatchSpaceInviteRequestRow> rows, std::string spaceId) override;
    platform::Future<bool> acceptRegisterInvite(std::string inviteId) override;
    platform::Future<bool> declineRegisterInvite(std::string inviteId) override;
    platform::Future<ResendOutcome> resendInvite(std::string inviteId) override;
    platform::Future<bool> deleteInvite(std::string inviteId) override;
    platform::Future<InviteModel> getRegisterInvite(std::string inviteId) override;
    platform::Future<InviteEmailCodeSendResult> sendInviteEmailCode(std::string inviteId) override;
    platform::Future<InviteEmailCodeConfirmResult> confirmInviteEmailCode(std::string code, std::string inviteId,
                                                                          std::string verificationId) override;
    platform::Future<std::optional<AcceptInviteResult>> acceptInviteWithRegistration(
        InviteRegistration registration) override;

private:
    std::shared_ptr<VexoInstance> api_;
    std::shared_ptr<RestFallback> dispatch_;
    ChannelInviteGrpc grpc_;
};

}  // namespace quorvane
