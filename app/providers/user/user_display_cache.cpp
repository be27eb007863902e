#include "app/providers/user/user_display_cache.h"

#include "app/services/auth/session/session_hooks.h"
#include "platform/state/providers.h"

namespace quorvane {

void UserDisplayCache::cacheUser(const UserModel& member) {
    if (!member.id || member.id->empty()) return;
    const UserModel* held = state().find(*member.id);
    if (held && *held == member) return;
    setState(state().withMember(member));
}

void UserDisplayCache::cacheUsers(const std::vector<UserModel>& members) { setState(state().withMembers(members)); }

void UserDisplayCache::removeUser(const std::string& id) { setState(state().without(id)); }

void UserDisplayCache::clearAll() { setState(UserDisplayCacheMap()); }

const platform::NotifierProvider<UserDisplayCache> userDisplayCacheProvider("userDisplayCacheProvider",
                                                                            platform::Lifetime::kept);

void addUserDisplayCachePurgeStep(SessionSteps& steps) {
    steps.purge.clearUserDisplayCache = [](platform::ProviderContainer& c) {
        if (platform::exists(c, userDisplayCacheProvider)) platform::notifier(c, userDisplayCacheProvider)->clearAll();
    };
}

}  // namespace quorvane
