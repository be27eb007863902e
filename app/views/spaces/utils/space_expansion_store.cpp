#include "app/views/spaces/utils/space_expansion_store.h"

#include "app/config/root/root_providers.h"
#include "app/providers/user/user_lookups.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {
std::string expansionMemberKey(const std::optional<std::string>& memberId) {
    return memberId && !memberId->empty() ? *memberId : std::string("anon");
}
}  // namespace

SpaceExpansionStore::SpaceExpansionStore(std::shared_ptr<platform::Preferences> preferences,
                                         std::optional<std::string> memberId)
    : preferences_(std::move(preferences)), memberKey_(expansionMemberKey(memberId)) {}

std::string SpaceExpansionStore::keyOf(const std::string& rowKey) const {
    return "spacesExpanded:" + memberKey_ + ":" + rowKey;
}

bool SpaceExpansionStore::isExpanded(const std::string& rowKey, std::size_t childCount) const {
    if (preferences_) {
        if (auto stored = preferences_->getBool(keyOf(rowKey))) return *stored;
    }
    return childCount == 1;
}

void SpaceExpansionStore::setExpanded(const std::string& rowKey, bool expanded) {
    if (preferences_) preferences_->setBool(keyOf(rowKey), expanded).ignore();
}

bool SpaceExpansionStore::isSampleSpacesExpanded(bool defaultValue) const {
    if (preferences_) {
        if (auto stored = preferences_->getBool(keyOf(kSampleSpacesRow))) return *stored;
    }
    return defaultValue;
}

void SpaceExpansionStore::setSampleSpacesExpanded(bool expanded) { setExpanded(kSampleSpacesRow, expanded); }

const platform::Provider<std::shared_ptr<SpaceExpansionStore>> spaceExpansionStoreProvider(
    "spaceExpansionStoreProvider",
    [](platform::Ref ref) {
        std::shared_ptr<platform::Preferences> preferences = ref.watch(sharedPreferencesProvider);
        return std::make_shared<SpaceExpansionStore>(std::move(preferences), ref.watch(currentUserIdProvider));
    },
    platform::Lifetime::kept);

}  // namespace quorvane
