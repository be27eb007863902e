#pragma once
// Keeps the display cache in step with the signed-in member and the users
// list while a member is signed in. Watched by the root, never read for a
// value.
#include "platform/state/provider_types.h"

namespace quorvane {

struct UserCacheSync {
    bool operator==(const UserCacheSync&) const = default;
};

// Kept alive; the session reset rebuilds it.
extern const platform::Provider<UserCacheSync> userCacheSyncProvider;

}  // namespace quorvane
