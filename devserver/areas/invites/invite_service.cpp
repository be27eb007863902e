#include "devserver/areas/invites/invite_book.h"
#include "devserver/areas/invites/invites_api.h"
#include "devserver/server/grpc_services.h"
#include "devserver/server/store.h"
#include "vorn/v1/invite_service.grpc.pb.h"

#include <grpcpp/server_context.h>

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;
namespace v1 = ::vorn::v1;

constexpr const char* kInviteService = "vorn.v1.InviteService";

// A refusal of the book as the in-band error the client reads.
std::string invitesInBandError(const InviteOutcome& outcome) {
    switch (outcome.status) {
        case 400: return "invalid_argument";
        case 403: return "permission_denied";
        case 404: return "not_found";
        default: return "failed_precondition";
    }
}

std::optional<std::string> invitesJsonText(const Json& view, const char* key) {
    auto it = view.find(key);
    if (it == view.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

void invitesSetTime(google::protobuf::Timestamp* out, const std::optional<std::int64_t>& seconds) {
    out->set_seconds(*seconds);
}

// The fields a member's, a space's and a public invitation share.
template <class M>
void invitesCopyShared(const StoredInvite& i, const Json& view, M* out) {
    out->set_id(i.id);
    if (i.sentAt) invitesSetTime(out->mutable_sent_at(), i.sentAt);
    if (auto v = invitesJsonText(view, "invite_type")) out->set_invite_type(*v);
    if (!i.contextType.empty()) out->set_context_type(i.contextType);
    if (!i.contextId.empty()) out->set_context_id(i.contextId);
    if (i.roleOnAccept) out->set_role_on_accept(*i.roleOnAccept);
    out->set_metadata_json(view.value("metadata", Json::object()).dump());
    if (i.expiresAt) invitesSetTime(out->mutable_expires_at(), i.expiresAt);
    out->set_invite_status(i.status);
    out->set_accepted(i.status == "accepted");
}

void invitesCopyMember(const StoredInvite& i, const Json& view, v1::MemberInvite* out) {
    invitesCopyShared(i, view, out);
    out->set_email(i.email.value_or(""));
    out->set_inviting_user(invitesJsonText(view, "inviting_user").value_or(""));
    out->set_declined(i.status == "declined");
}

void invitesCopySpace(const StoredInvite& i, const Json& view, v1::SpaceInvite* out) {
    invitesCopyShared(i, view, out);
    out->set_email(i.email.value_or(""));
    out->set_inviting_user(invitesJsonText(view, "inviting_user").value_or(""));
    if (i.npiPrefill) out->set_npi_prefill(*i.npiPrefill);
    if (i.inviterMessage) out->set_inviter_message(*i.inviterMessage);
    if (i.acceptedAt) invitesSetTime(out->mutable_accepted_at(), i.acceptedAt);
    out->set_declined(i.status == "declined");
    if (i.declinedAt) invitesSetTime(out->mutable_declined_at(), i.declinedAt);
    out->set_expiring_soon(view.value("expiringSoon", false));
    out->set_is_expired(view.value("isExpired", false));
}

void invitesCopyPending(const StoredInvite& i, const Json& view, v1::PendingInvite* out) {
    out->set_id(i.id);
    if (!i.contextType.empty()) out->set_context_type(i.contextType);
    if (!i.contextId.empty()) out->set_context_id(i.contextId);
    if (auto v = invitesJsonText(view, "contextName")) out->set_context_name(*v);
    if (auto v = invitesJsonText(view, "inviterName")) out->set_inviter_name(*v);
    if (i.roleOnAccept) out->set_role_on_accept(*i.roleOnAccept);
    if (i.expiresAt) invitesSetTime(out->mutable_expires_at(), i.expiresAt);
}

void invitesCopyPublic(const StoredInvite& i, const Json& view, v1::PublicInvite* out) {
    invitesCopyShared(i, view, out);
    if (i.email) out->set_email(*i.email);
    if (i.npiPrefill) out->set_npi_prefill(*i.npiPrefill);
    if (i.inviterMessage) out->set_inviter_message(*i.inviterMessage);
    out->set_declined(i.status == "declined");
    out->set_expiring_soon(view.value("expiringSoon", false));
    out->set_is_expired(view.value("isExpired", false));
    if (auto v = invitesJsonText(view, "inviterName")) out->set_inviter_name(*v);
    if (auto v = invitesJsonText(view, "contextName")) out->set_context_name(*v);
    out->set_existing_user(view.value("existingUser", false));
    if (auto v = invitesJsonText(view, "phoneMasked")) out->set_phone_masked(*v);
}

class InviteService final : public v1::InviteService::Service {
public:
    InviteService(const GrpcServices& services, Store& store, const Clock& clock)
        : services_(services), book_(store, clock) {}

    grpc::Status ListPendingInvites(grpc::ServerContext* context, const v1::ListPendingInvitesRequest*,
                                    v1::ListPendingInvitesResponse* response) override {
        return run(context, "ListPendingInvites", [&](const GrpcCall& call) {
            for (const StoredInvite* i : book_.pendingFor(call.memberId))
                invitesCopyPending(*i, book_.record(*i), response->add_invites());
            return grpc::Status::OK;
        });
    }

    grpc::Status ListInvites(grpc::ServerContext* context, const v1::ListInvitesRequest*,
                             v1::ListInvitesResponse* response) override {
        return run(context, "ListInvites", [&](const GrpcCall& call) {
            for (const StoredInvite* i : book_.memberList(call.memberId))
                invitesCopyMember(*i, book_.record(*i), response->add_invites());
            return grpc::Status::OK;
        });
    }

    grpc::Status ListSpaceInvites(grpc::ServerContext* context, const v1::ListSpaceInvitesRequest* request,
                                  v1::ListSpaceInvitesResponse* response) override {
        return run(context, "ListSpaceInvites", [&](const GrpcCall& call) {
            if (!book_.spaceExists(request->space_id())) {
                response->set_error("not_found");
                return grpc::Status::OK;
            }
            if (!book_.managesContext("space", request->space_id(), call.memberId) && !book_.isAdmin(call.memberId)) {
                response->set_error("permission_denied");
                return grpc::Status::OK;
            }
            for (const StoredInvite* i : book_.spaceList(request->space_id()))
                invitesCopySpace(*i, book_.record(*i), response->add_invites());
            return grpc::Status::OK;
        });
    }

    grpc::Status GetPublicInvite(grpc::ServerContext* context, const v1::GetPublicInviteRequest* request,
                                 v1::GetPublicInviteResponse* response) override {
        return run(context, "GetPublicInvite", [&](const GrpcCall&) {
            const StoredInvite* invite = book_.store().find(request->invite_id());
            const auto wait = invite ? book_.throttled("invite:" + invite->id, InvitesApi::kPublicReadsPerMinute)
                                     : book_.throttled("unknown", InvitesApi::kUnknownReadsPerMinute);
            if (wait) return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, "rate_limited");
            if (invite == nullptr) {
                response->set_error("not_found");
                return grpc::Status::OK;
            }
            invitesCopyPublic(*invite, book_.publicView(*invite), response->mutable_invite());
            return grpc::Status::OK;
        });
    }

    grpc::Status AnswerInvite(grpc::ServerContext* context, const v1::AnswerInviteRequest* request,
                              v1::AnswerInviteResponse* response) override {
        return run(context, "AnswerInvite", [&](const GrpcCall& call) {
            const bool accept = request->accepted();
            const bool decline = request->declined();
            if (accept == decline) {
                response->set_error("invalid_argument");
                return grpc::Status::OK;
            }
            const InviteOutcome outcome = book_.answer(call.memberId, request->invite_id(), accept);
            if (!outcome.ok()) {
                response->set_error(invitesInBandError(outcome));
                return grpc::Status::OK;
            }
            response->set_success(true);
            response->set_id(request->invite_id());
            response->set_accepted(accept);
            response->set_declined(!accept);
            return grpc::Status::OK;
        });
    }

    grpc::Status ResendInvite(grpc::ServerContext* context, const v1::ResendInviteRequest* request,
                              v1::ResendInviteResponse* response) override {
        return run(context, "ResendInvite", [&](const GrpcCall& call) {
            const InviteOutcome outcome = book_.resend(call.memberId, request->invite_id());
            if (!outcome.ok()) {
                response->set_error(invitesInBandError(outcome));
                return grpc::Status::OK;
            }
            const StoredInvite* invite = book_.store().find(request->invite_id());
            response->set_success(true);
            response->set_id(invite->id);
            response->set_email(invite->email.value_or(""));
            if (invite->expiresAt) invitesSetTime(response->mutable_expires_at(), invite->expiresAt);
            response->set_invite_status(invite->status);
            response->set_email_sent(outcome.body.value("emailSent", false));
            return grpc::Status::OK;
        });
    }

    grpc::Status DeleteInvite(grpc::ServerContext* context, const v1::DeleteInviteRequest* request,
                              v1::DeleteInviteResponse* response) override {
        return run(context, "DeleteInvite", [&](const GrpcCall& call) {
            const InviteOutcome outcome = book_.cancel(call.memberId, request->invite_id());
            if (!outcome.ok()) {
                response->set_error(invitesInBandError(outcome));
                return grpc::Status::OK;
            }
            response->set_success(true);
            return grpc::Status::OK;
        });
    }

private:
    // A test's fault answers the next call, once its policy allowed it.
    grpc::Status run(grpc::ServerContext* context, const char* method,
                     const std::function<grpc::Status(const GrpcCall&)>& work) {
        return services_.run(context, std::string("/vorn.v1.InviteService/") + method, {}, [&](const GrpcCall& call) {
            const std::string fault = book_.store().grpcFault.get();
            if (!fault.empty()) {
                book_.store().grpcFault.set("");
                const grpc::StatusCode code = fault == "internal"      ? grpc::StatusCode::INTERNAL
                                              : fault == "unavailable" ? grpc::StatusCode::UNAVAILABLE
                                                                       : grpc::StatusCode::UNIMPLEMENTED;
                return grpc::Status(code, "injected_fault");
            }
            return work(call);
        });
    }

    const GrpcServices& services_;
    InviteBook book_;
};

}  // namespace

const GrpcServiceRegistration kInviteServiceRegistration(
    kInviteService, [](const GrpcServices& services, Store& store, const Clock& clock) {
        return std::make_shared<InviteService>(services, store, clock);
    });

}  // namespace quorvane::devserver
