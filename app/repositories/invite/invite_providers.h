#pragma once
// The invitations in the container: the member's own for the whole session,
// the ones waiting for the member while watched, a space's kept a minute
// after their last listener, and the create, resend and cancel that refresh
// a space's list after a success. All of them end with the member's session.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/repositories/invite/invite_repository.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider_types.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

inline constexpr std::chrono::seconds kSpaceInvitesKeptFor{60};

extern const platform::Provider<std::shared_ptr<InviteRepository>> inviteRepositoryProvider;
extern const platform::FutureProviderFamily<std::vector<InviteModel>, std::string> spaceInvitesByEndpointProvider;
// The member's invitations, sent and received; in error when they could not
// be had, so the page can offer to retry.
extern const platform::FutureProvider<std::vector<InviteModel>> invitesDataProvider;
// The open invitations addressed to the member; empty, without a request,
// while no member is signed in.
extern const platform::FutureProvider<std::vector<InviteModel>> pendingInviteRecoveryProvider;

void invalidateSpaceInvitesCache(platform::ProviderContainer& container, const std::string& spaceId);

// Creates one space invitation; on a result the space's list reloads, and
// the action holds the invitation while it is still the one watched.
class CreateSpaceInviteAction : public platform::Notifier<std::optional<InviteModel>>,
                                public std::enable_shared_from_this<CreateSpaceInviteAction> {
public:
    std::optional<InviteModel> build() override { return std::nullopt; }
    // The repository's refusal (InviteRequestException) reaches the caller.
    platform::Future<std::optional<CreateSpaceInviteResult>> create(std::string email, std::string inviterMessage,
                                                                    nlohmann::ordered_json metadata,
                                                                    std::optional<std::string> npiPrefill,
                                                                    std::string roleOnAccept, std::string spaceId);
};
extern const platform::NotifierProvider<CreateSpaceInviteAction> createSpaceInviteActionProvider;

// Resends one invitation; on success the space's list reloads.
class ResendInviteAction {
public:
    explicit ResendInviteAction(platform::ProviderContainer& container) : container_(&container) {}
    platform::Future<ResendOutcome> resend(std::string inviteId, std::string spaceId);

private:
    platform::ProviderContainer* container_;
};

// Cancels one invitation; true when it was cancelled, and the list reloads.
class CancelInviteAction {
public:
    explicit CancelInviteAction(platform::ProviderContainer& container) : container_(&container) {}
    platform::Future<bool> cancel(std::string inviteId, std::string spaceId);

private:
    platform::ProviderContainer* container_;
};

}  // namespace quorvane
