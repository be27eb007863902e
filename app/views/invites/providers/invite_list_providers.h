#pragma once
// The invitations the screens watch, in the member's session: the member's
// own for the whole session, the ones waiting for the member while watched,
// and the action that creates a space invitation and refreshes that space's
// list. All of them end with the member's session.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/repositories/invite/invite_providers.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider_types.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// The member's invitations, sent and received; in error when they could not
// be had, so the page can offer to retry.
extern const platform::FutureProvider<std::vector<InviteModel>> invitesDataProvider;
// The open invitations addressed to the member; empty, without a request,
// while no member is signed in.
extern const platform::FutureProvider<std::vector<InviteModel>> pendingInviteRecoveryProvider;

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

// After an invitation was accepted: the invitation lists, the spaces and
// memberships, the member's record and what is shown of it, the space tree,
// and, with the member's id, that member's spaces, in that order.
void refreshAfterInviteAcceptance(platform::ProviderContainer& container, const std::optional<std::string>& memberId);

}  // namespace quorvane
