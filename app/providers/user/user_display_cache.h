#pragma once
// The display cache: the members screens have already seen, by id, so that
// a name or a photo shows at once while fresher data loads. Copy on write:
// every change gives watchers a new immutable map that shares what did not
// change. The session reset empties it.
#include <string>
#include <vector>

#include "app/models/user/user_model.h"
#include "app/providers/user/user_display_map.h"
#include "platform/state/notifier_provider.h"

namespace quorvane {

using UserDisplayCacheMap = UserDisplayMap;

class UserDisplayCache : public platform::Notifier<UserDisplayCacheMap> {
public:
    UserDisplayCacheMap build() override { return {}; }

    // A member without id is ignored; an equal record already stored
    // publishes nothing.
    void cacheUser(const UserModel& member);
    // Every member with an id, published once (also when nothing differs);
    // the cost follows the members that changed.
    void cacheUsers(const std::vector<UserModel>& members);
    void removeUser(const std::string& id);
    void clearAll();
};

// Kept alive; the session reset empties and invalidates it.
extern const platform::NotifierProvider<UserDisplayCache> userDisplayCacheProvider;

struct SessionSteps;
// Puts the emptying of the display cache into the session reset.
void addUserDisplayCachePurgeStep(SessionSteps& steps);

}  // namespace quorvane
