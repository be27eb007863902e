#include "app/repositories/invite/invite_repository.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/core/errors/developer_log.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/grpc/contract/in_band_error.h"
#include "app/services/grpc/contract/invite_service_client.h"
#include "app/services/grpc/contract/wire_time.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "app/utils/extensions/string_ext.h"
#include "platform/async/best_effort.h"
#include "platform/async/errors.h"
#include "platform/base/ascii.h"
#include "platform/http/vexo_exception.h"
#include "platform/time/date_time.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
namespace v1 = ::vorn::v1;

// Lines name the operation and a status only: no id, body or address.
void inviteLog(const std::string& operation, const std::string& what) {
    DeveloperLog::write(LogLevel::debug, "[InviteRepository] - " + operation + " - " + what);
}

// The hint names the operation only: an invitation id is a bearer link.
void reportInviteFailure(std::exception_ptr error, const std::string& operation) {
    platform::bestEffort("report an invitation failure", [&] {
        SentryService::instance().captureException(std::move(error), reportHint("InviteRepository", operation + "()"));
    });
}

// A status the caller reads itself, not a failure.
platform::Options inviteAnyStatus() {
    platform::Options o;
    o.validateStatus = [](int) { return true; };
    return o;
}

Json emptyJson() { return Json(); }

// The id as one encoded segment: it comes from a link.
std::string invitePath(const std::string& inviteId) { return "/invites/" + Endpoints::seg(inviteId); }

const Json& bodyOf(const platform::Response& r, const Json& fallback) {
    const Json* body = r.data.json();
    return body == nullptr ? fallback : *body;
}

std::optional<std::string> errorMessageFrom(const platform::Response& r) {
    if (const Json* body = r.data.json()) {
        if (auto refusal = PhiRefusal::fromBody(*body)) return refusal->message;
        if (body->is_object()) {
            auto it = body->find("error");
            if (it != body->end() && !it->is_null()) return it->is_string() ? it->get<std::string>() : it->dump();
        }
        if (body->is_string() && !body->get<std::string>().empty()) return body->get<std::string>();
        return std::nullopt;
    }
    if (const std::string* text = r.data.text(); text != nullptr && !text->empty()) {
        if (auto refusal = PhiRefusal::fromBody(*text)) return refusal->message;
        return *text;
    }
    return std::nullopt;
}

std::optional<std::string> humanMessageOf(const Json& body) {
    if (!body.is_object()) return std::nullopt;
    auto it = body.find("message");
    if (it == body.end() || !it->is_string()) return std::nullopt;
    std::string text = platform::asciiTrim(it->get_ref<const std::string&>());
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<std::string> humanMessageFrom(const platform::Response& r) {
    const Json* body = r.data.json();
    return body == nullptr ? std::nullopt : humanMessageOf(*body);
}

std::optional<bool> emailSentFlag(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto it = value.find("emailSent");
    if (it == value.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

InviteRequestException requestFailure(const platform::Response& r, std::optional<PhiRefusal> refusal) {
    return InviteRequestException(r.statusCode, errorMessageFrom(r), humanMessageFrom(r), std::move(refusal));
}

std::string isoOf(const google::protobuf::Timestamp& ts) {
    return platform::DateTime::fromWallTime(fromTimestamp(ts), true).toIso8601();
}

template <class M>
void copyIfSet(Json& map, const char* key, bool has, const M& value) {
    if (has) map[key] = value;
}

Json metadataOf(const std::string& text) {
    Json decoded = Json::parse(text, nullptr, false);
    return decoded.is_discarded() ? Json(nullptr) : decoded;
}

// The entries of a list body: the body itself when a list, else its "data".
std::optional<Json> listOf(const Json& body) {
    if (body.is_array()) return body;
    if (body.is_object()) {
        auto it = body.find("data");
        if (it != body.end() && !it->is_null()) {
            if (!it->is_array()) throw std::invalid_argument("invitation list: data is not a list");
            return *it;
        }
    }
    return std::nullopt;
}

bool sameInviteIds(const std::vector<InviteModel>& a, const std::vector<InviteModel>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id) return false;
    return true;
}

// One unreadable entry is reported and skipped; the rest still shows.
// `mapsOnly`: an entry that is no map is left out without a report.
std::vector<InviteModel> readInviteEntries(const Json& list, const char* operation, bool mapsOnly) {
    std::vector<InviteModel> out;
    for (const Json& entry : list) {
        if (mapsOnly && !entry.is_object()) continue;
        try {
            out.push_back(_inviteFromJson(entry));
        } catch (...) {
            reportInviteFailure(std::current_exception(), operation);
        }
    }
    return out;
}

platform::Future<std::vector<InviteModel>> restGetAllInvites(std::shared_ptr<VexoInstance> api) {
    auto pending = api->client()->get("/invites", {}, inviteAnyStatus());
    platform::Response r = co_await std::move(pending);
    std::vector<InviteModel> out;
    if (r.statusCode != 200) co_return out;
    const Json fallback = emptyJson();
    auto list = listOf(bodyOf(r, fallback));
    if (!list) co_return out;
    out = readInviteEntries(*list, "getAllInvites", true);
    inviteLog("getAllInvites", "count: " + std::to_string(out.size()));
    co_return out;
}

platform::Future<std::vector<InviteModel>> grpcGetAllInvites(ChannelInviteGrpc grpc) {
    auto pending = grpc.listInvites(v1::ListInvitesRequest());
    v1::ListInvitesResponse response = co_await std::move(pending);
    throwForGrpcResponseError(response.error());
    Json list = Json::array();
    for (const auto& message : response.invites()) list.push_back(memberInviteMap(message));
    co_return readInviteEntries(list, "getAllInvites", true);
}

platform::Future<std::vector<InviteModel>> restGetPendingInvites(std::shared_ptr<VexoInstance> api) {
    auto pending = api->client()->get("/invites/pending", {}, inviteAnyStatus());
    platform::Response r = co_await std::move(pending);
    std::vector<InviteModel> out;
    const Json* body = r.data.json();
    if (r.statusCode != 200 || body == nullptr || !body->is_object()) co_return out;
    auto it = body->find("invites");
    if (it == body->end() || !it->is_array()) co_return out;
    co_return readInviteEntries(*it, "getPendingInvites", true);
}

platform::Future<std::vector<InviteModel>> grpcGetPendingInvites(ChannelInviteGrpc grpc) {
    auto pending = grpc.listPendingInvites(v1::ListPendingInvitesRequest());
    v1::ListPendingInvitesResponse response = co_await std::move(pending);
    throwForGrpcResponseError(response.error());
    Json list = Json::array();
    for (const auto& message : response.invites()) list.push_back(pendingInviteMap(message));
    co_return readInviteEntries(list, "getPendingInvites", true);
}


platform::Future<std::vector<InviteModel>> restListSpaceInvites(std::shared_ptr<VexoInstance> api,
                                                                std::string spaceId) {
    auto pending = api->client()->get(Endpoints::spaceInvites(spaceId), {}, inviteAnyStatus());
    platform::Response r = co_await std::move(pending);
    if (r.statusCode != 200) co_return std::vector<InviteModel>{};
    const Json* body = r.data.json();
    const Json* list = body;
    if (body != nullptr && body->is_object()) {
        auto it = body->find("data");
        list = it == body->end() ? nullptr : &*it;
    }
    if (list == nullptr || !list->is_array()) {
        inviteLog("listSpaceInvites", "unexpected shape");
        co_return std::vector<InviteModel>{};
    }
    co_return readInviteEntries(*list, "listSpaceInvites", false);
}

platform::Future<std::vector<InviteModel>> grpcListSpaceInvites(ChannelInviteGrpc grpc, std::string spaceId) {
    v1::ListSpaceInvitesRequest request;
    request.set_space_id(spaceId);
    auto pending = grpc.listSpaceInvites(request);
    v1::ListSpaceInvitesResponse response = co_await std::move(pending);
    if (!response.error().empty()) co_return std::vector<InviteModel>{};
    Json list = Json::array();
    for (const auto& message : response.invites()) list.push_back(spaceInviteMap(message));
    co_return readInviteEntries(list, "listSpaceInvites", false);
}

platform::Future<bool> restAnswerInvite(std::shared_ptr<VexoInstance> api, std::string inviteId, bool accept) {
    const Json body = accept ? Json{{"accepted", true}} : Json{{"declined", true}, {"accepted", false}};
    auto pending = api->client()->patch(invitePath(inviteId), body, {}, inviteAnyStatus());
    platform::Response r = co_await std::move(pending);
    const char* operation = accept ? "acceptRegisterInvite" : "declineRegisterInvite";
    inviteLog(operation, "statusCode: " + std::to_string(r.statusCode));
    if (r.statusCode != 200) co_return false;
    if (accept) co_return true;
    const Json* answer = r.data.json();
    if (answer == nullptr || !answer->is_object()) co_return false;
    auto it = answer->find("declined");
    co_return it != answer->end() && it->is_boolean() && it->get<bool>();
}

platform::Future<bool> grpcAnswerInvite(ChannelInviteGrpc grpc, std::string inviteId, bool accept) {
    v1::AnswerInviteRequest request;
    request.set_invite_id(inviteId);
    request.set_accepted(accept);
    if (!accept) request.set_declined(true);
    auto pending = grpc.answerInvite(request);
    v1::AnswerInviteResponse response = co_await std::move(pending);
    if (!response.error().empty()) co_return false;
    co_return accept ? response.success() : response.declined();
}

platform::Future<ResendOutcome> restResendInvite(std::shared_ptr<VexoInstance> api, std::string inviteId) {
    auto pending = api->client()->post(Endpoints::inviteResend(inviteId), {}, {}, inviteAnyStatus());
    platform::Response r = co_await std::move(pending);
    inviteLog("resendInvite", "statusCode: " + std::to_string(r.statusCode));
    if (r.statusCode != 200) co_return ResendOutcome{};
    ResendOutcome outcome{true, true};
    const Json* body = r.data.json();
    if (body != nullptr && body->is_object()) {
        auto it = body->find("emailSent");
        if (it != body->end() && !it->is_null()) {
            if (!it->is_boolean()) throw std::invalid_argument("resend answer: emailSent is not a boolean");
            outcome.emailSent = it->get<bool>();
        }
    }
    co_return outcome;
}

platform::Future<ResendOutcome> grpcResendInvite(ChannelInviteGrpc grpc, std::string inviteId) {
    v1::ResendInviteRequest request;
    request.set_invite_id(inviteId);
    auto pending = grpc.resendInvite(request);
    v1::ResendInviteResponse response = co_await std::move(pending);
    if (!response.error().empty() || !response.success()) co_return ResendOutcome{};
    co_return ResendOutcome{true, response.email_sent()};
}

platform::Future<bool> restDeleteInvite(std::shared_ptr<VexoInstance> api, std::string inviteId) {
    auto pending = api->client()->del(invitePath(inviteId), {}, {}, inviteAnyStatus());
    platform::Response r = co_await std::move(pending);
    inviteLog("deleteInvite", "statusCode: " + std::to_string(r.statusCode));
    co_return r.statusCode == 200 || r.statusCode == 204;
}

platform::Future<bool> grpcDeleteInvite(ChannelInviteGrpc grpc, std::string inviteId) {
    v1::DeleteInviteRequest request;
    request.set_invite_id(inviteId);
    auto pending = grpc.deleteInvite(request);
    v1::DeleteInviteResponse response = co_await std::move(pending);
    throwForGrpcResponseError(response.error());
    co_return response.success();
}

BatchSpaceInviteRowResult batchRowFrom(const Json& row) {
    BatchSpaceInviteRowResult out;
    auto index = row.find("index");
    if (index != row.end() && index->is_number()) out.index = static_cast<int>(std::trunc(index->get<double>()));
    auto status = row.find("status");
    out.status = batchSpaceInviteStatusFromWire(status == row.end() ? Json(nullptr) : *status);
    auto sent = row.find("emailSent");
    out.emailSent = sent != row.end() && sent->is_boolean() && sent->get<bool>();
    auto error = row.find("error");
    if (error != row.end() && !error->is_null())
        out.error = error->is_string() ? error->get<std::string>() : error->dump();
    return out;
}

bool isTextKeyedMap(const Json& j) { return j.is_object(); }

CreateSpaceInviteResult createdFrom(const Json& outer, const Json& inviteMap) {
    CreateSpaceInviteResult result;
    result.invite = _inviteFromJson(inviteMap);
    auto sent = emailSentFlag(outer);
    if (!sent) sent = emailSentFlag(inviteMap);
    result.emailSent = sent.value_or(true);
    return result;
}

// The invitation of a 409 answer: the one already there, when it is given.
std::optional<Json> existingOf(const Json& body) {
    if (!body.is_object()) return std::nullopt;
    auto it = body.find("existing");
    if (it == body.end() || !isTextKeyedMap(*it)) return std::nullopt;
    return *it;
}

}  // namespace

InviteRequestException::InviteRequestException(std::optional<int> statusCode_, std::optional<std::string> message_,
                                               std::optional<std::string> humanMessage_,
                                               std::optional<PhiRefusal> refusal_)
    : std::runtime_error(message_ && !message_->empty()
                             ? *message_
                             : "Invite request failed (HTTP " +
                                   (statusCode_ ? std::to_string(*statusCode_) : std::string("null")) + ")"),
      statusCode(statusCode_),
      message(std::move(message_)),
      humanMessage(std::move(humanMessage_)),
      refusal(std::move(refusal_)) {}

Json BatchSpaceInviteRequestRow::toJson() const {
    Json j;
    j["email"] = email;
    if (firstName && !firstName->empty()) j["firstName"] = *firstName;
    if (lastName && !lastName->empty()) j["lastName"] = *lastName;
    if (memberType) j["memberType"] = *memberType;
    j["roleOnAccept"] = roleOnAccept;
    if (inviterMessage && !inviterMessage->empty()) j["inviterMessage"] = *inviterMessage;
    return j;
}

namespace {
struct BatchStatusRow {
    BatchSpaceInviteStatus status;
    std::string_view wire;
    std::string_view name;
};
constexpr BatchStatusRow kBatchStatusRows[] = {
    {BatchSpaceInviteStatus::sent, "sent", "sent"},
    {BatchSpaceInviteStatus::alreadyMember, "already_member", "alreadyMember"},
    {BatchSpaceInviteStatus::alreadyInvited, "already_invited", "alreadyInvited"},
    {BatchSpaceInviteStatus::domainRejected, "domain_rejected", "domainRejected"},
    {BatchSpaceInviteStatus::invalid, "invalid", "invalid"},
    {BatchSpaceInviteStatus::failed, "failed", "failed"},
};
const BatchStatusRow& batchRowOf(BatchSpaceInviteStatus status) {
    for (const auto& row : kBatchStatusRows)
        if (row.status == status) return row;
    return kBatchStatusRows[5];
}
}  // namespace

std::string_view batchSpaceInviteStatusWire(BatchSpaceInviteStatus status) { return batchRowOf(status).wire; }

BatchSpaceInviteStatus batchSpaceInviteStatusFromWire(const Json& value) {
    if (!value.is_string()) return BatchSpaceInviteStatus::failed;
    const std::string& text = value.get_ref<const std::string&>();
    for (const auto& row : kBatchStatusRows)
        if (row.wire == text) return row.status;
    return BatchSpaceInviteStatus::failed;
}

std::string batchSpaceInviteStatusText(BatchSpaceInviteStatus status) {
    return "BatchSpaceInviteStatus." + std::string(batchRowOf(status).name);
}

std::shared_ptr<InviteServiceClient> ChannelInviteGrpc::client() const {
    std::shared_ptr<InviteServiceClient> c = factory_ ? factory_() : nullptr;
    if (!c) throw GrpcStatusError(GrpcStatusCode::unimplemented, "no gRPC channel");
    return c;
}

// Each call asks for its client when it starts; a missing channel fails the
// returned future, not the caller.
#define QUORVANE_INVITE_GRPC_CALL(Method, Request, Response)                          \
    platform::Future<v1::Response> ChannelInviteGrpc::Method(v1::Request request) const { \
        auto c = client();                                                           \
        auto pending = c->Method(request);                                           \
        v1::Response response = co_await std::move(pending);                         \
        co_return response;                                                          \
    }
QUORVANE_INVITE_GRPC_CALL(listInvites, ListInvitesRequest, ListInvitesResponse)
QUORVANE_INVITE_GRPC_CALL(listPendingInvites, ListPendingInvitesRequest, ListPendingInvitesResponse)
QUORVANE_INVITE_GRPC_CALL(listSpaceInvites, ListSpaceInvitesRequest, ListSpaceInvitesResponse)
QUORVANE_INVITE_GRPC_CALL(getPublicInvite, GetPublicInviteRequest, GetPublicInviteResponse)
QUORVANE_INVITE_GRPC_CALL(answerInvite, AnswerInviteRequest, AnswerInviteResponse)
QUORVANE_INVITE_GRPC_CALL(resendInvite, ResendInviteRequest, ResendInviteResponse)
QUORVANE_INVITE_GRPC_CALL(deleteInvite, DeleteInviteRequest, DeleteInviteResponse)
#undef QUORVANE_INVITE_GRPC_CALL

Json pendingInviteMap(const v1::PendingInvite& m) {
    Json j;
    j["id"] = m.id();
    copyIfSet(j, "context_type", m.has_context_type(), m.context_type());
    copyIfSet(j, "context_id", m.has_context_id(), m.context_id());
    copyIfSet(j, "context_name", m.has_context_name(), m.context_name());
    copyIfSet(j, "inviter_name", m.has_inviter_name(), m.inviter_name());
    copyIfSet(j, "role_on_accept", m.has_role_on_accept(), m.role_on_accept());
    if (m.has_expires_at()) j["expires_at"] = isoOf(m.expires_at());
    return j;
}

namespace {
// The first ten fields, which a member's and a space's invitations share.
template <class M>
Json sharedInviteFields(const M& m) {
    Json j;
    j["id"] = m.id();
    j["email"] = m.email();
    j["inviting_user"] = m.inviting_user();
    copyIfSet(j, "accepted", m.has_accepted(), m.accepted());
    if (m.has_sent_at()) j["sent_at"] = isoOf(m.sent_at());
    copyIfSet(j, "invite_type", m.has_invite_type(), m.invite_type());
    copyIfSet(j, "context_type", m.has_context_type(), m.context_type());
    copyIfSet(j, "context_id", m.has_context_id(), m.context_id());
    copyIfSet(j, "role_on_accept", m.has_role_on_accept(), m.role_on_accept());
    if (m.has_metadata_json()) j["metadata"] = metadataOf(m.metadata_json());
    return j;
}
}  // namespace

Json memberInviteMap(const v1::MemberInvite& m) {
    Json j = sharedInviteFields(m);
    if (m.has_expires_at()) j["expires_at"] = isoOf(m.expires_at());
    copyIfSet(j, "invite_status", m.has_invite_status(), m.invite_status());
    copyIfSet(j, "declined", m.has_declined(), m.declined());
    return j;
}

Json spaceInviteMap(const v1::SpaceInvite& m) {
    Json j = sharedInviteFields(m);
    copyIfSet(j, "correspondence_id", m.has_correspondence_id(), m.correspondence_id());
    copyIfSet(j, "npi_prefill", m.has_npi_prefill(), m.npi_prefill());
    copyIfSet(j, "inviter_message", m.has_inviter_message(), m.inviter_message());
    if (m.has_expires_at()) j["expires_at"] = isoOf(m.expires_at());
    copyIfSet(j, "invite_status", m.has_invite_status(), m.invite_status());
    if (m.has_accepted_at()) j["accepted_at"] = isoOf(m.accepted_at());
    if (m.has_declined_at()) j["declined_at"] = isoOf(m.declined_at());
    // proto3 cannot tell an unset flag from false: only true says something.
    copyIfSet(j, "expiringSoon", m.expiring_soon(), true);
    copyIfSet(j, "isExpired", m.is_expired(), true);
    return j;
}

InviteRepositoryImpl::InviteRepositoryImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> dispatch,
                                           ChannelInviteGrpc grpc)
    : api_(std::move(api)), dispatch_(std::move(dispatch)), grpc_(std::move(grpc)) {}

namespace {
using InviteList = std::vector<InviteModel>;

// A list over REST without a dispatcher, else through its read for the
// area, the gRPC form replayed over REST after INTERNAL.
platform::Future<InviteList> readInviteList(std::shared_ptr<RestFallback> dispatch,
                                            std::function<platform::Future<InviteList>()> rest,
                                            std::function<platform::Future<InviteList>()> grpc, std::string operation) {
    if (!dispatch) {
        auto pending = rest();
        InviteList answer = co_await std::move(pending);
        co_return answer;
    }
    ReadOptions<InviteList> options;
    options.equals = sameInviteIds;
    auto pending = dispatch->read(
        GrpcArea::invites, [grpc] { return replayableOnInternal<InviteList>(grpc); }, std::move(operation), rest,
        std::move(options));
    InviteList answer = co_await std::move(pending);
    co_return answer;
}
}  // namespace

platform::Future<std::vector<InviteModel>> InviteRepositoryImpl::getAllInvites() {
    auto api = api_;
    auto grpc = grpc_;
    try {
        auto pending = readInviteList(
            dispatch_, [api] { return restGetAllInvites(api); }, [grpc] { return grpcGetAllInvites(grpc); },
            "listInvites");
        InviteList answer = co_await std::move(pending);
        co_return answer;
    } catch (...) {
        inviteLog("getAllInvites", "failed");
        reportInviteFailure(std::current_exception(), "getAllInvites");
        // Raised, so a failure never reads as "no invitations".
        throw;
    }
}

platform::Future<std::vector<InviteModel>> InviteRepositoryImpl::getPendingInvites() {
    auto api = api_;
    auto grpc = grpc_;
    try {
        auto pending = readInviteList(
            dispatch_, [api] { return restGetPendingInvites(api); }, [grpc] { return grpcGetPendingInvites(grpc); },
            "listPendingInvites");
        InviteList answer = co_await std::move(pending);
        co_return answer;
    } catch (...) {
        inviteLog("getPendingInvites", "failed");
        reportInviteFailure(std::current_exception(), "getPendingInvites");
        throw;
    }
}

platform::Future<std::vector<InviteModel>> InviteRepositoryImpl::listSpaceInvites(std::string spaceId) {
    auto api = api_;
    auto grpc = grpc_;
    try {
        auto pending = readInviteList(
            dispatch_, [api, spaceId] { return restListSpaceInvites(api, spaceId); },
            [grpc, spaceId] { return grpcListSpaceInvites(grpc, spaceId); }, "listSpaceInvites");
        InviteList answer = co_await std::move(pending);
        co_return answer;
    } catch (...) {
        inviteLog("listSpaceInvites", "failed");
        reportInviteFailure(std::current_exception(), "listSpaceInvites");
    }
    co_return InviteList{};
}

platform::Future<InviteModel> InviteRepositoryImpl::createInvite(InviteModel invite) {
    auto api = api_;
    Json body;
    body["email"] = invite.email ? Json(*invite.email) : Json(nullptr);
    if (invite.contextType) body["contextType"] = std::string(inviteContextTypeWire(*invite.contextType));
    if (invite.contextId) body["contextId"] = *invite.contextId;
    if (invite.roleOnAccept) body["roleOnAccept"] = *invite.roleOnAccept;
    if (invite.message) body["message"] = *invite.message;
    if (invite.metadata) body["metadata"] = *invite.metadata;
    std::exception_ptr failure;
    try {
        auto pending = api->client()->post("/invites", body, {}, inviteAnyStatus());
        platform::Response r = co_await std::move(pending);
        const Json fallback = emptyJson();
        const Json& answer = bodyOf(r, fallback);
        if (r.statusCode != 200 && r.statusCode != 201) {
            inviteLog("createInvite", "Failed to create invite");
            // A refused message is shown under its field.
            throw requestFailure(r, PhiRefusal::fromBody(answer));
        }
        if (answer.is_object()) {
            auto data = answer.find("data");
            if (data != answer.end() && !data->is_null()) co_return InviteModel::fromJson(*data);
        }
        co_return InviteModel::fromJson(answer);
    } catch (const InviteRequestException&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    reportInviteFailure(failure, "createInvite");
    const auto* clientFailure = platform::errorAs<platform::VexoException>(failure);
    if (clientFailure == nullptr) std::rethrow_exception(failure);
    std::optional<int> status;
    std::optional<std::string> message;
    if (clientFailure->response) {
        status = clientFailure->response->statusCode;
        message = errorMessageFrom(*clientFailure->response);
    }
    throw InviteRequestException(status, message, std::nullopt, PhiRefusal::fromVexoException(failure));
}

platform::Future<std::optional<CreateSpaceInviteResult>> InviteRepositoryImpl::createSpaceInvite(
    std::string email, std::string inviterMessage, nlohmann::ordered_json metadata,
    std::optional<std::string> npiPrefill, std::string roleOnAccept, std::string spaceId) {
    auto api = api_;
    Json body;
    body["email"] = email;
    body["roleOnAccept"] = roleOnAccept;
    if (!inviterMessage.empty()) body["inviterMessage"] = inviterMessage;
    if (npiPrefill && !npiPrefill->empty()) body["npiPrefill"] = *npiPrefill;
    if (metadata.is_object() && !metadata.empty()) body["metadata"] = metadata;
    std::exception_ptr failure;
    try {
        auto pending = api->client()->post(Endpoints::spaceInvites(spaceId), body, {}, inviteAnyStatus());
        platform::Response r = co_await std::move(pending);
        const Json fallback = emptyJson();
        const Json& answer = bodyOf(r, fallback);
        if (r.statusCode == 200 || r.statusCode == 201) {
            const Json* inviteMap = &answer;
            if (answer.is_object()) {
                auto data = answer.find("data");
                if (data != answer.end() && !data->is_null()) inviteMap = &*data;
            }
            if (!inviteMap->is_object()) throw std::invalid_argument("created invitation is not a map");
            co_return createdFrom(answer, *inviteMap);
        }
        // Already invited: the invitation there is the answer.
        if (r.statusCode == 409) {
            if (auto existing = existingOf(answer)) {
                CreateSpaceInviteResult there = createdFrom(answer, *existing);
                there.alreadyExisted = true;
                co_return there;
            }
        }
        inviteLog("createSpaceInvite", "failed with " + std::to_string(r.statusCode));
        throw requestFailure(r, PhiRefusal::fromBody(answer));
    } catch (const InviteRequestException&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    reportInviteFailure(failure, "createSpaceInvite");
    const auto* clientFailure = platform::errorAs<platform::VexoException>(failure);
    if (clientFailure != nullptr && clientFailure->response)
        throw InviteRequestException(clientFailure->response->statusCode, errorMessageFrom(*clientFailure->response),
                                     std::nullopt, PhiRefusal::fromVexoException(failure));
    co_return std::nullopt;
}

platform::Future<std::optional<BatchSpaceInviteResult>> InviteRepositoryImpl::createSpaceInvitesBatch(
    std::optional<nlohmann::ordered_json> facultyDentalSchool, std::optional<std::string> inviterMessage,
    std::vector<BatchSpaceInviteRequestRow> rows, std::string spaceId) {
    auto api = api_;
    Json body;
    Json list = Json::array();
    for (const auto& row : rows) list.push_back(row.toJson());
    body["invites"] = std::move(list);
    if (inviterMessage && !inviterMessage->empty()) body["inviterMessage"] = *inviterMessage;
    if (facultyDentalSchool) body["facultyDentalSchool"] = *facultyDentalSchool;
    std::exception_ptr failure;
    try {
        auto pending = api->client()->post(Endpoints::spaceInvitesBatch(spaceId), body, {}, inviteAnyStatus());
        platform::Response r = co_await std::move(pending);
        const Json* answer = r.data.json();
        if (r.statusCode == 200 && answer != nullptr && answer->is_object()) {
            auto results = answer->find("results");
            if (results != answer->end() && results->is_array()) {
                BatchSpaceInviteResult out;
                for (const Json& row : *results)
                    if (row.is_object()) out.rows.push_back(batchRowFrom(row));
                co_return out;
            }
        }
        throw requestFailure(r, std::nullopt);
    } catch (const InviteRequestException&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    reportInviteFailure(failure, "createSpaceInvitesBatch");
    const auto* clientFailure = platform::errorAs<platform::VexoException>(failure);
    if (clientFailure != nullptr && clientFailure->response)
        throw InviteRequestException(clientFailure->response->statusCode, errorMessageFrom(*clientFailure->response));
    co_return std::nullopt;
}

namespace {
platform::Future<bool> answerInvite(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> dispatch,
                                    ChannelInviteGrpc grpc, std::string inviteId, bool accept) {
    const std::string operation = accept ? "acceptRegisterInvite" : "declineRegisterInvite";
    try {
        auto rest = [api, inviteId, accept] { return restAnswerInvite(api, inviteId, accept); };
        if (!dispatch) {
            auto pending = rest();
            const bool answer = co_await std::move(pending);
            co_return answer;
        }
        // An acceptance is not repeated: a second one could join twice.
        std::function<platform::Future<bool>()> call = [grpc, inviteId, accept] {
            return grpcAnswerInvite(grpc, inviteId, accept);
        };
        auto pending = accept ? dispatch->write(GrpcArea::invites, call, false, "answerInvite.accept", rest)
                              : dispatch->write(
                                    GrpcArea::invites, [call] { return replayableOnInternal<bool>(call); }, true,
                                    "answerInvite.decline", rest);
        const bool answer = co_await std::move(pending);
        co_return answer;
    } catch (...) {
        inviteLog(operation, "failed");
        reportInviteFailure(std::current_exception(), operation);
    }
    co_return false;
}
}  // namespace

platform::Future<bool> InviteRepositoryImpl::acceptRegisterInvite(std::string inviteId) {
    return answerInvite(api_, dispatch_, grpc_, std::move(inviteId), true);
}

platform::Future<bool> InviteRepositoryImpl::declineRegisterInvite(std::string inviteId) {
    return answerInvite(api_, dispatch_, grpc_, std::move(inviteId), false);
}

platform::Future<ResendOutcome> InviteRepositoryImpl::resendInvite(std::string inviteId) {
    auto api = api_;
    auto dispatch = dispatch_;
    auto grpc = grpc_;
    try {
        auto rest = [api, inviteId] { return restResendInvite(api, inviteId); };
        if (!dispatch) {
            auto pending = rest();
            ResendOutcome answer = co_await std::move(pending);
            co_return answer;
        }
        auto pending = dispatch->write(
            GrpcArea::invites, [grpc, inviteId] { return grpcResendInvite(grpc, inviteId); }, false, "resendInvite",
            rest);
        ResendOutcome answer = co_await std::move(pending);
        co_return answer;
    } catch (...) {
        inviteLog("resendInvite", "failed");
        reportInviteFailure(std::current_exception(), "resendInvite");
    }
    co_return ResendOutcome{};
}

platform::Future<bool> InviteRepositoryImpl::deleteInvite(std::string inviteId) {
    auto api = api_;
    auto dispatch = dispatch_;
    auto grpc = grpc_;
    try {
        auto rest = [api, inviteId] { return restDeleteInvite(api, inviteId); };
        if (!dispatch) {
            auto pending = rest();
            const bool answer = co_await std::move(pending);
            co_return answer;
        }
        auto pending = dispatch->write(
            GrpcArea::invites,
            [grpc, inviteId] {
                return replayableOnInternal<bool>([grpc, inviteId] { return grpcDeleteInvite(grpc, inviteId); });
            },
            true, "deleteInvite", rest);
        const bool answer = co_await std::move(pending);
        co_return answer;
    } catch (const GrpcStatusError& e) {
        inviteLog("deleteInvite", "gRPC error: " + std::to_string(e.codeNumber()));
    } catch (...) {
        inviteLog("deleteInvite", "failed");
        reportInviteFailure(std::current_exception(), "deleteInvite");
    }
    co_return false;
}

}  // namespace quorvane

// ---- A newcomer's side: the public invitation, e-mail codes, registration.

namespace quorvane {
namespace {

// A text of a map answer, when the key holds one.
std::optional<std::string> inviteTextAt(const Json& body, const char* key) {
    if (!body.is_object()) return std::nullopt;
    auto it = body.find(key);
    if (it == body.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

bool inviteExactlyTrue(const Json& body, const char* key) {
    if (!body.is_object()) return false;
    auto it = body.find(key);
    return it != body.end() && it->is_boolean() && it->get<bool>();
}

const Json& inviteAt(const Json& body, const char* key, const Json& fallback) {
    if (!body.is_object()) return fallback;
    auto it = body.find(key);
    return it == body.end() ? fallback : *it;
}

InviteEmailCodeError codeErrorOf(const platform::Response& r) {
    const Json none;
    const Json* body = r.data.json();
    return _emailCodeErrorFrom(r.statusCode, body == nullptr ? none : *body, r.headers);
}

// The failed case of a code call that raised: a refusal is the answer to
// show, not a fault to report; without an answer the empty error.
template <class Failed>
Failed codeFailureOf(std::exception_ptr failure, const char* operation) {
    if (const auto* clientFailure = platform::errorAs<platform::VexoException>(failure)) {
        if (clientFailure->response) return Failed{codeErrorOf(*clientFailure->response)};
        return Failed{};
    }
    reportInviteFailure(failure, operation);
    return Failed{};
}

// The read rule of the public invitation: the record's own keys.
InviteModel publicInviteOf(const Json& body) {
    if (body.is_object()) {
        auto data = body.find("data");
        if (data != body.end() && !data->is_null()) return InviteModel::fromJson(*data);
    }
    return InviteModel::fromJson(body);
}

platform::Future<InviteModel> restGetRegisterInvite(std::shared_ptr<VexoInstance> api, std::string inviteId) {
    auto pending = api->client()->get(Endpoints::publicInviteById(inviteId), {}, inviteAnyStatus());
    platform::Response r = co_await std::move(pending);
    // The status goes with the refusal: the page stops retrying an invitation the server says is not there.
    if (r.statusCode != 200) throw InviteRequestException(r.statusCode, std::string("Failed to get invite by id"));
    const Json fallback = emptyJson();
    co_return publicInviteOf(bodyOf(r, fallback));
}

platform::Future<InviteModel> grpcGetRegisterInvite(ChannelInviteGrpc grpc, std::string inviteId) {
    v1::GetPublicInviteRequest request;
    request.set_invite_id(inviteId);
    auto pending = grpc.getPublicInvite(request);
    v1::GetPublicInviteResponse response = co_await std::move(pending);
    if (!response.error().empty()) throw std::runtime_error("Failed to get invite by id");
    co_return InviteModel::fromJson(publicInviteMap(response.invite()));
}

bool sameIdAndStatus(const InviteModel& a, const InviteModel& b) { return a.id == b.id && a.status == b.status; }

}  // namespace

std::optional<int> _intFrom(const Json& value) {
    constexpr double low = static_cast<double>(std::numeric_limits<int>::min());
    constexpr double high = static_cast<double>(std::numeric_limits<int>::max());
    if (value.is_number_integer()) {
        const double d = value.get<double>();
        if (d < low || d > high) return std::nullopt;
        return value.get<int>();
    }
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        if (!std::isfinite(d) || d < low || d > high) return std::nullopt;
        return static_cast<int>(d);
    }
    if (value.is_string()) {
        const std::string text = platform::asciiTrim(value.get_ref<const std::string&>());
        int out = 0;
        const char* first = text.data();
        const char* last = text.data() + text.size();
        if (first != last && *first == '+') ++first;
        const auto [end, ec] = std::from_chars(first, last, out);
        if (text.empty() || ec != std::errc() || end != last) return std::nullopt;
        return out;
    }
    return std::nullopt;
}

InviteEmailCodeError _emailCodeErrorFrom(std::optional<int> status, const Json& body, const platform::Headers& headers) {
    InviteEmailCodeError e;
    e.status = status.value_or(0);
    const Json none;
    if (body.is_object()) {
        const Json& error = inviteAt(body, "error", none);
        if (!error.is_null()) e.error = error.is_string() ? error.get<std::string>() : error.dump();
        e.retryAfterSeconds = _intFrom(inviteAt(body, "retryAfterSeconds", none));
        e.attemptsRemaining = _intFrom(inviteAt(body, "attemptsRemaining", none));
        e.limit = inviteTextAt(body, "limit");
    }
    if (!e.retryAfterSeconds) {
        // Header names are compared without regard to case.
        if (auto header = headers.value("retry-after")) e.retryAfterSeconds = _intFrom(Json(*header));
    }
    e.message = humanMessageOf(body);
    return e;
}

Json acceptInviteRegistrationBody(const InviteRegistration& r) {
    std::optional<std::string> preferred;
    std::string typed = r.preferredFirstName ? platform::asciiTrim(*r.preferredFirstName) : std::string();
    if (typed.empty() && r.providerInfo && r.providerInfo->firstName)
        typed = StringHelpers::titleCaseName(platform::asciiTrim(*r.providerInfo->firstName));
    if (!typed.empty()) preferred = typed;

    Json body;
    body["email"] = r.email;
    // An outside account needs no password; without one an empty one is sent.
    if (!r.password.empty() || !r.socialLinkToken) body["password"] = r.password;
    if (r.socialLinkToken) body["socialLinkToken"] = *r.socialLinkToken;
    for (const auto& [key, value] : {std::pair<const char*, const std::string*>{"firstName", &r.firstName},
                                     {"lastName", &r.lastName},
                                     {"phone", &r.phone},
                                     {"npi", &r.npi}}) {
        std::string trimmed = platform::asciiTrim(*value);
        if (!trimmed.empty()) body[key] = std::move(trimmed);
    }
    if (r.termsAccepted == true) body["termsAccepted"] = true;
    if (preferred) body["preferredFirstName"] = *preferred;
    if (r.pledgeVersion) {
        body["piiPledgeAccepted"] = true;
        body["pledgeVersion"] = *r.pledgeVersion;
    }
    if (r.dentalSchoolId) body["dentalSchoolId"] = *r.dentalSchoolId;
    if (r.graduationYear) body["graduationYear"] = *r.graduationYear;
    if (r.residencyProgram) {
        std::string program = platform::asciiTrim(*r.residencyProgram);
        if (!program.empty()) body["residencyProgram"] = std::move(program);
    }
    if (r.residencyGraduationYear) body["residencyGraduationYear"] = *r.residencyGraduationYear;
    body["clientCapabilities"] = Json::array({"invite_email_code"});
    if (r.emailVerificationToken && !r.emailVerificationToken->empty() && !r.socialLinkToken)
        body["emailVerificationToken"] = *r.emailVerificationToken;
    return body;
}

Json publicInviteMap(const v1::PublicInvite& m) {
    Json j;
    j["id"] = m.id();
    copyIfSet(j, "email", m.has_email(), m.email());
    copyIfSet(j, "accepted", m.has_accepted(), m.accepted());
    if (m.has_sent_at()) j["sent_at"] = isoOf(m.sent_at());
    copyIfSet(j, "invite_type", m.has_invite_type(), m.invite_type());
    copyIfSet(j, "context_type", m.has_context_type(), m.context_type());
    copyIfSet(j, "context_id", m.has_context_id(), m.context_id());
    copyIfSet(j, "role_on_accept", m.has_role_on_accept(), m.role_on_accept());
    if (m.has_metadata_json()) j["metadata"] = metadataOf(m.metadata_json());
    copyIfSet(j, "npi_prefill", m.has_npi_prefill(), m.npi_prefill());
    copyIfSet(j, "inviter_message", m.has_inviter_message(), m.inviter_message());
    if (m.has_expires_at()) j["expires_at"] = isoOf(m.expires_at());
    copyIfSet(j, "invite_status", m.has_invite_status(), m.invite_status());
    // proto3 cannot tell an unset flag from false: only true says something.
    copyIfSet(j, "expiringSoon", m.expiring_soon(), true);
    copyIfSet(j, "isExpired", m.is_expired(), true);
    copyIfSet(j, "inviterName", m.has_inviter_name(), m.inviter_name());
    copyIfSet(j, "contextName", m.has_context_name(), m.context_name());
    copyIfSet(j, "existingUser", m.has_existing_user(), m.existing_user());
    copyIfSet(j, "phoneMasked", m.has_phone_masked(), m.phone_masked());
    return j;
}

platform::Future<InviteModel> InviteRepositoryImpl::getRegisterInvite(std::string inviteId) {
    auto api = api_;
    auto dispatch = dispatch_;
    auto grpc = grpc_;
    // The id is a bearer link: never on a log line or in a report.
    inviteLog("getRegisterInvite", "started");
    std::exception_ptr failure;
    std::optional<int> grpcCode;
    try {
        auto rest = [api, inviteId] { return restGetRegisterInvite(api, inviteId); };
        if (!dispatch) {
            auto pending = rest();
            InviteModel invite = co_await std::move(pending);
            co_return invite;
        }
        ReadOptions<InviteModel> options;
        options.equals = sameIdAndStatus;
        auto pending = dispatch->read(
            GrpcArea::invites,
            [grpc, inviteId] {
                return replayableOnInternal<InviteModel>([grpc, inviteId] { return grpcGetRegisterInvite(grpc, inviteId); });
            },
            "getPublicInvite", rest, std::move(options));
        InviteModel invite = co_await std::move(pending);
        co_return invite;
    } catch (const GrpcStatusError& e) {
        grpcCode = e.codeNumber();
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (grpcCode) {
        inviteLog("getRegisterInvite", "gRPC error: " + std::to_string(*grpcCode));
        reportInviteFailure(failure, "getRegisterInvite");
        throw std::runtime_error("Failed to get invite by id");
    }
    inviteLog("getRegisterInvite", "failed");
    reportInviteFailure(failure, "getRegisterInvite");
    std::rethrow_exception(failure);
}

platform::Future<InviteEmailCodeSendResult> InviteRepositoryImpl::sendInviteEmailCode(std::string inviteId) {
    auto api = api_;
    std::exception_ptr failure;
    try {
        auto pending = api->client()->post(Endpoints::publicInviteVerification(inviteId), Json::object());
        platform::Response r = co_await std::move(pending);
        inviteLog("sendInviteEmailCode", "statusCode: " + std::to_string(r.statusCode));
        const Json fallback = emptyJson();
        const Json& body = bodyOf(r, fallback);
        auto verificationId = inviteTextAt(body, "verificationId");
        if (r.statusCode == 200 && inviteExactlyTrue(body, "success") && verificationId && !verificationId->empty()) {
            InviteEmailCodeSent sent;
            sent.verificationId = *verificationId;
            sent.resendAfterSeconds = _intFrom(inviteAt(body, "resendAfterSeconds", fallback)).value_or(30);
            sent.codeLength = _intFrom(inviteAt(body, "codeLength", fallback)).value_or(6);
            co_return sent;
        }
        co_return InviteEmailCodeSendFailed{codeErrorOf(r)};
    } catch (...) {
        failure = std::current_exception();
    }
    co_return codeFailureOf<InviteEmailCodeSendFailed>(failure, "sendInviteEmailCode");
}

platform::Future<InviteEmailCodeConfirmResult> InviteRepositoryImpl::confirmInviteEmailCode(std::string code,
                                                                                           std::string inviteId,
                                                                                           std::string verificationId) {
    auto api = api_;
    std::exception_ptr failure;
    try {
        const Json body{{"verificationId", verificationId}, {"code", code}};
        auto pending = api->client()->post(Endpoints::publicInviteVerificationConfirm(inviteId), body);
        platform::Response r = co_await std::move(pending);
        inviteLog("confirmInviteEmailCode", "statusCode: " + std::to_string(r.statusCode));
        const Json fallback = emptyJson();
        const Json& answer = bodyOf(r, fallback);
        auto token = inviteTextAt(answer, "emailVerificationToken");
        if (r.statusCode == 200 && inviteExactlyTrue(answer, "success") && token && !token->empty()) {
            InviteEmailCodeConfirmed confirmed;
            confirmed.emailVerificationToken = *token;
            confirmed.expiresInSeconds = _intFrom(inviteAt(answer, "expiresInSeconds", fallback)).value_or(1800);
            co_return confirmed;
        }
        co_return InviteEmailCodeConfirmFailed{codeErrorOf(r)};
    } catch (...) {
        failure = std::current_exception();
    }
    co_return codeFailureOf<InviteEmailCodeConfirmFailed>(failure, "confirmInviteEmailCode");
}

platform::Future<std::optional<AcceptInviteResult>> InviteRepositoryImpl::acceptInviteWithRegistration(
    InviteRegistration registration) {
    auto api = api_;
    // The body holds the password and the proof of the address: the line
    // names the operation only.
    inviteLog("acceptInviteWithRegistration", "started");
    const Json body = acceptInviteRegistrationBody(registration);
    std::exception_ptr failure;
    try {
        auto pending = api->client()->post(Endpoints::inviteAccept(registration.inviteId), body);
        platform::Response r = co_await std::move(pending);
        inviteLog("acceptInviteWithRegistration", "statusCode: " + std::to_string(r.statusCode));
        if (r.statusCode != 200) {
            inviteLog("acceptInviteWithRegistration", "failed");
            throw requestFailure(r, std::nullopt);
        }
        const Json* answer = r.data.json();
        if (answer == nullptr || !answer->is_object())
            throw std::invalid_argument("registration answer is not a map");
        if (!inviteExactlyTrue(*answer, "success")) {
            // The server's words may carry the address: the line stays plain.
            inviteLog("acceptInviteWithRegistration", "refused");
            throw requestFailure(r, std::nullopt);
        }
        AcceptInviteResult result;
        auto created = answer->find("membershipCreated");
        result.membershipCreated = created == answer->end() || !created->is_boolean() || created->get<bool>();
        inviteLog("acceptInviteWithRegistration", std::string("success (membershipCreated: ") +
                                                      (result.membershipCreated ? "true" : "false") + ")");
        auto user = answer->find("user");
        if (user != answer->end() && user->is_object()) result.user = *user;
        result.message = errorMessageFrom(r);
        co_return result;
    } catch (const InviteRequestException&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    reportInviteFailure(failure, "acceptInviteWithRegistration");
    const auto* clientFailure = platform::errorAs<platform::VexoException>(failure);
    if (clientFailure != nullptr && clientFailure->response)
        throw InviteRequestException(clientFailure->response->statusCode, errorMessageFrom(*clientFailure->response),
                                     humanMessageFrom(*clientFailure->response));
    co_return std::nullopt;
}

}  // namespace quorvane
