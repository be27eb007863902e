#include "app/views/spaces/utils/recent_practice_location_store.h"

#include "app/config/root/root_providers.h"
#include "app/providers/user/user_lookups.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"

namespace quorvane {

RecentPracticeLocationStore::RecentPracticeLocationStore(std::shared_ptr<platform::Preferences> preferences,
                                                         std::optional<std::string> memberId)
    : preferences_(std::move(preferences)),
      memberKey_(memberId && !memberId->empty() ? *memberId : std::string("anon")) {}

std::string RecentPracticeLocationStore::keyOf(const std::string& parentId) const {
    return "recentPracticeLocation:" + memberKey_ + ":" + parentId;
}

std::optional<std::string> RecentPracticeLocationStore::recentFor(const std::string& parentId) const {
    if (!preferences_) return std::nullopt;
    return preferences_->getString(keyOf(parentId));
}

void RecentPracticeLocationStore::remember(const std::string& parentId, const std::string& locationId) {
    if (preferences_) preferences_->setString(keyOf(parentId), locationId).ignore();
}

const platform::Provider<std::shared_ptr<RecentPracticeLocationStore>> recentPracticeLocationStoreProvider(
    "recentPracticeLocationStoreProvider",
    [](platform::Ref ref) -> std::shared_ptr<RecentPracticeLocationStore> {
        std::optional<std::string> memberId = ref.watch(currentUserIdProvider);
        std::shared_ptr<platform::Preferences> preferences;
        try {
            preferences = ref.watch(sharedPreferencesProvider);
        } catch (...) {
            // Not yet given by the start-up: the pickers fall back to name order.
            return nullptr;
        }
        if (!preferences) return nullptr;
        return std::make_shared<RecentPracticeLocationStore>(std::move(preferences), std::move(memberId));
    },
    platform::Lifetime::kept);

}  // namespace quorvane
