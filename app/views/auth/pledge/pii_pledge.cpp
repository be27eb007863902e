#include "app/views/auth/pledge/pii_pledge.h"

#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
#include "app/models/user/user_model.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/auth/session/session_end.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/grpc/contract/in_band_error.h"
#include "app/services/grpc/contract/user_service_client.h"
#include "app/services/grpc/dispatch/grpc_dispatch_providers.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "app/services/grpc/transport/grpc_channels.h"
#include "app/utils/unicode_text.h"
#include "platform/async/best_effort.h"
#include "platform/http/vexo.h"
#include "platform/state/providers.h"

namespace quorvane {

using nlohmann::ordered_json;
using platform::Future;

bool piiPledgeGateRequired(const std::optional<std::string>& acceptedUserId, AuthStatus status,
                           const std::optional<UserModel>& member) {
    if (status != AuthStatus::authenticated || !member) return false;
    if (!member->id || member->id->empty()) return false;
    if (!text::trim(member->piiPledgeVersion.value_or("")).empty()) return false;
    return acceptedUserId != member->id;
}

namespace {

Future<void> restPledge(std::shared_ptr<platform::Vexo> api, std::string version) {
    ordered_json body = {{"piiPledgeAccepted", true}, {"pledgeVersion", version}};
    Future<platform::Response> sent = api->post("/users/me/pii-pledge", body);
    platform::Response response = co_await std::move(sent);
    if (response.statusCode < 200 || response.statusCode > 299)
        throw std::logic_error("Pledge was not recorded (status " + std::to_string(response.statusCode) + ")");
}

Future<void> grpcPledge(std::shared_ptr<UserServiceClient> client, std::string version) {
    if (!client) throw GrpcStatusError(GrpcStatusCode::unavailable, "no gRPC channel");
    vorn::v1::AcceptPiiPledgeRequest request;
    request.set_pledge_version(version);
    auto pending = client->acceptPiiPledge(request);
    vorn::v1::AcceptPiiPledgeResponse response = co_await std::move(pending);
    throwForGrpcResponseError(response.error());
}

}  // namespace

PiiPledgeRepositoryImpl::PiiPledgeRepositoryImpl(std::shared_ptr<platform::Vexo> api,
                                                 std::shared_ptr<RestFallback> fallback, GrpcSupplier users)
    : api_(std::move(api)), fallback_(std::move(fallback)), users_(std::move(users)) {}

Future<void> PiiPledgeRepositoryImpl::acceptPledge(std::string version) {
    if (!fallback_) return restPledge(api_, std::move(version));
    auto api = api_;
    auto users = users_;
    return fallback_->write(
        GrpcArea::users, [users, version] { return grpcPledge(users ? users() : nullptr, version); }, true,
        "acceptPiiPledge", [api, version] { return restPledge(api, version); });
}

const platform::Provider<std::shared_ptr<PiiPledgeRepository>> piiPledgeRepositoryProvider(
    "piiPledgeRepositoryProvider", [](platform::Ref ref) -> std::shared_ptr<PiiPledgeRepository> {
        auto api = ref.notifier(vexoInstanceProvider(std::nullopt))->client();
        return std::make_shared<PiiPledgeRepositoryImpl>(
            api, ref.watch(restFallbackProvider),
            grpcClientSupplier<UserServiceClient>(ref.watch(grpcChannelsProvider)));
    });

AttestationRepositoryImpl::AttestationRepositoryImpl(std::shared_ptr<platform::Vexo> api) : api_(std::move(api)) {}

Future<bool> AttestationRepositoryImpl::recordAttestation(PhiAttestation attestation, int photoCount,
                                                          std::string postableId) {
    auto api = api_;
    std::exception_ptr failure;
    try {
        ordered_json body = {
            {"postableId", postableId}, {"attestation", std::string(attestation.wireValue())}, {"photoCount", photoCount}};
        Future<platform::Response> sent = api->post("/attestations", body);
        platform::Response response = co_await std::move(sent);
        // Any 2xx: a 204 after the server recorded it is a success too.
        co_return response.statusCode >= 200 && response.statusCode <= 299;
    } catch (...) {
        failure = std::current_exception();
    }
    platform::bestEffort("attestation failure report", [&] {
        platform::sentry::Hint hint = reportHint("AttestationRepository", "recordAttestation()");
        hint.set("postable_id", postableId);
        SentryService::instance().captureException(failure, hint);
    });
    co_return false;
}

const platform::Provider<std::shared_ptr<AttestationRepository>> attestationRepositoryProvider(
    "attestationRepositoryProvider",
    [](platform::Ref ref) -> std::shared_ptr<AttestationRepository> {
        return std::make_shared<AttestationRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt))->client());
    },
    platform::Lifetime::kept);

Future<bool> PiiPledgeGateController::accept(std::string version) {
    if (state().submitting) co_return false;
    const platform::Ref r = ref();
    std::optional<std::string> memberId;
    if (auto member = r.read(currentUserProvider)) memberId = member->id;
    PiiPledgeGateState next = state();
    next.submitting = true;
    next.failed = false;
    setState(next);
    bool recorded = false;
    try {
        auto repository = r.read(piiPledgeRepositoryProvider);
        Future<void> sent = repository->acceptPledge(version);
        co_await std::move(sent);
        recorded = true;
    } catch (...) {
        platform::noteIgnoredFailure("pledge acceptance", std::current_exception());
    }
    if (!mounted()) co_return recorded;
    next = state();
    next.submitting = false;
    next.failed = !recorded;
    if (recorded) next.acceptedUserId = memberId;
    setState(next);
    if (!recorded) co_return false;
    // The gate stays closed for this member whatever the refresh does.
    auto refresh = [&r] { return r.notifier(currentUserControllerProvider)->refreshCurrentUser(); };
    auto refreshed = platform::settled("current member refresh", std::move(refresh));
    co_await std::move(refreshed);
    co_return true;
}

const platform::NotifierProvider<PiiPledgeGateController> piiPledgeGateControllerProvider(
    "piiPledgeGateControllerProvider", platform::Lifetime::kept);

const platform::Provider<PiiPledgeSignOut> piiPledgeGateSignOutProvider(
    "piiPledgeGateSignOutProvider", [](platform::Ref) -> PiiPledgeSignOut {
        return [](platform::ProviderContainer& container) { return runLogoutFromTap(container); };
    });

}  // namespace quorvane
