#include "app/config/di/providers.h"

#include "app/services/auth/store/session_preferences.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"

namespace quorvane {

CurrentUserIdFunction containerCurrentUserId(const platform::Ref& ref) {
    std::shared_ptr<platform::Preferences> preferences = ref.read(sharedPreferencesProvider);
    return [preferences]() -> std::optional<std::string> {
        if (!preferences) return std::nullopt;
        return currentUid(*preferences);
    };
}

}  // namespace quorvane
