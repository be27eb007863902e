#pragma once
// What the signed-in member may do in one space, through the space
// permission checker. Each provider asks the backend anew whenever it is
// built and answers false while the signed-in member's id is not known;
// the id is read, not watched.
#include <memory>
#include <optional>
#include <string>

#include "app/models/space/space_enums.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider_types.h"
#include "platform/time/date_time.h"

namespace quorvane {

class SpacePermissionChecker;

// The checker over the API and sign-on clients, with the staff flag of the
// loaded member. Disposed when nothing watches it.
extern const platform::Provider<std::shared_ptr<SpacePermissionChecker>> spacePermissionCheckerProvider;

// The member's role in a space, or none when the member holds none (a 403
// or "isMember" false included). Other failures fail the lookup.
extern const platform::FutureProviderFamily<std::optional<SpaceRole>, std::string> spaceRoleLookupProvider;

// Administrator, or owner or admin of the space; every failure answers false.
extern const platform::FutureProviderFamily<bool, std::string> canManageSpaceProvider;
extern const platform::FutureProviderFamily<bool, std::string> canInviteMembersProvider;
extern const platform::FutureProviderFamily<bool, std::string> canRemoveMembersProvider;
// Administrator, or owner of the space; every failure answers false.
extern const platform::FutureProviderFamily<bool, std::string> canAssignAdminsProvider;
// The member holds a role in the space; lookup failures reach the watcher.
extern const platform::FutureProviderFamily<bool, std::string> isSpaceMemberProvider;

// "lastCacheCleared", "cacheHits" and "cacheMisses"; only the first moves.
struct SpacePermissionStats {
    platform::DateTime lastCacheCleared;
    int cacheHits = 0;
    int cacheMisses = 0;
    bool operator==(const SpacePermissionStats&) const = default;
};

class SpacePermissionState : public platform::Notifier<SpacePermissionStats> {
public:
    SpacePermissionStats build() override;
    // Every permission provider on screen asks the backend again.
    void clearSpaceCache();
};

extern const platform::NotifierProvider<SpacePermissionState> spacePermissionStateProvider;

}  // namespace quorvane
