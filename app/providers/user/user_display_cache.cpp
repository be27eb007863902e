#include "app/providers/user/user_display_cache.h"

#include "app/services/auth/session/session_end.h"
#include "app/services/auth/session/session_hooks.h"

namespace quorvane {

void UserDisplayCache::cacheUser(const UserModel& member) {
    if (!member.id || member.id->empty()) return;
    auto it = state().find(*member.id);
    if (it != state().end() && it->second == member) return;
    UserDisplayCacheMap next = state();
    next.insert_or_assign(*member.id, member);
    setState(std::move(next));
}

void UserDisplayCache::cacheUsers(const std::vector<UserModel>& members) {
    UserDisplayCacheMap next = state();
    for (const UserModel& m : members) {
        if (m.id && !m.id->empty()) next.insert_or_assign(*m.id, m);
    }
    setState(std::move(next));
}

void UserDisplayCache::removeUser(const std::string& id) {
    UserDisplayCacheMap next = state();
    next.erase(id);
    setState(std::move(next));
}

void UserDisplayCache::clearAll() { setState({}); }

const platform::NotifierProvider<UserDisplayCache> userDisplayCacheProvider("userDisplayCacheProvider",
                                                                            platform::Lifetime::kept);

namespace {
const bool displayCacheRegistered = [] {
    registerSessionScopedProvider(userDisplayCacheProvider);
    sessionPurgeSteps().clearUserDisplayCache = [](platform::ProviderContainer& c) {
        if (platform::exists(c, userDisplayCacheProvider)) platform::notifier(c, userDisplayCacheProvider)->clearAll();
    };
    return true;
}();
}  // namespace

}  // namespace quorvane
