#pragma once
// The invitations of a space in the container, kept a minute after their last
// listener, and the resend and cancel that refresh them after a success.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/repositories/invite/invite_repository.h"
#include "platform/state/provider_types.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

inline constexpr std::chrono::seconds kSpaceInvitesKeptFor{60};

extern const platform::Provider<std::shared_ptr<InviteRepository>> inviteRepositoryProvider;
extern const platform::FutureProviderFamily<std::vector<InviteModel>, std::string> spaceInvitesByEndpointProvider;

void invalidateSpaceInvitesCache(platform::ProviderContainer& container, const std::string& spaceId);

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
