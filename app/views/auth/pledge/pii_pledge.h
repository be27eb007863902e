#pragma once
// The patient-data pledge: whether the signed-in member still owes it, the
// controller that records it (gRPC through the users area's fallback, else
// REST), and the photo attestations recorded with a post.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/enums/phi_attestation.h"
#include "app/services/auth/session/auth_status.h"
#include "platform/async/future.h"
#include "platform/state/notifier_provider.h"

namespace platform {
class Vexo;
}

namespace quorvane {

struct UserModel;
class RestFallback;
class UserServiceClient;

// Every acceptance made on this client carries it.
inline constexpr const char* kCurrentPiiPledgeVersion = "2026-10-01";

struct PiiPledgeAcceptance {
    std::string pledgeVersion = kCurrentPiiPledgeVersion;
};

struct PiiPledgeGateState {
    bool submitting = false;
    bool failed = false;
    // The member accepted for in this run of the program.
    std::optional<std::string> acceptedUserId;
    bool operator==(const PiiPledgeGateState&) const = default;
};

// Fails closed: a signed-in member whose record carries no recorded
// version (the key missing, null or blank) owes the pledge, unless it was
// accepted for them in this run.
bool piiPledgeGateRequired(const std::optional<std::string>& acceptedUserId, AuthStatus status,
                           const std::optional<UserModel>& member);

class PiiPledgeRepository {
public:
    virtual ~PiiPledgeRepository() = default;
    // Completes once the backend recorded the pledge; fails otherwise.
    virtual platform::Future<void> acceptPledge(std::string version) = 0;
};

class PiiPledgeRepositoryImpl final : public PiiPledgeRepository {
public:
    using GrpcSupplier = std::function<std::shared_ptr<UserServiceClient>()>;
    // Without `fallback` the pledge goes over REST only.
    PiiPledgeRepositoryImpl(std::shared_ptr<platform::Vexo> api, std::shared_ptr<RestFallback> fallback,
                            GrpcSupplier users);
    platform::Future<void> acceptPledge(std::string version) override;

private:
    std::shared_ptr<platform::Vexo> api_;
    std::shared_ptr<RestFallback> fallback_;
    GrpcSupplier users_;
};

extern const platform::Provider<std::shared_ptr<PiiPledgeRepository>> piiPledgeRepositoryProvider;

class AttestationRepository {
public:
    virtual ~AttestationRepository() = default;
    // True when the backend recorded it (200 or 201).
    virtual platform::Future<bool> recordAttestation(PhiAttestation attestation, int photoCount,
                                                     std::string postableId) = 0;
};

class AttestationRepositoryImpl final : public AttestationRepository {
public:
    explicit AttestationRepositoryImpl(std::shared_ptr<platform::Vexo> api);
    platform::Future<bool> recordAttestation(PhiAttestation attestation, int photoCount,
                                             std::string postableId) override;

private:
    std::shared_ptr<platform::Vexo> api_;
};

extern const platform::Provider<std::shared_ptr<AttestationRepository>> attestationRepositoryProvider;

class AttestationNotRecordedException : public std::exception {
public:
    const char* what() const noexcept override { return "AttestationNotRecordedException"; }
};

class PiiPledgeGateController : public platform::Notifier<PiiPledgeGateState> {
public:
    PiiPledgeGateState build() override { return {}; }
    // False at once while one is under way; true once recorded.
    platform::Future<bool> accept(std::string version);
};

// Kept for the life of the program.
extern const platform::NotifierProvider<PiiPledgeGateController> piiPledgeGateControllerProvider;

// What the gate's "Sign out" runs (the sign-out of a tap).
using PiiPledgeSignOut = std::function<platform::Future<void>(platform::ProviderContainer&)>;
extern const platform::Provider<PiiPledgeSignOut> piiPledgeGateSignOutProvider;

}  // namespace quorvane
