#include "app/views/settings/credentials/vault_refresh.h"

#include "app/providers/credentials/vault_providers.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/feed/home/home_cards.h"
#include "app/views/spaces/utils/space_tree_providers.h"
#include "platform/state/providers.h"

namespace quorvane {

void invalidateVault(platform::ProviderContainer& container) {
    platform::invalidate(container, vaultCredentialsProvider);
    platform::invalidate(container, vaultReadinessProvider);
    platform::invalidateFamily(container, ceLedgerProvider);
    platform::invalidate(container, ceAllEntriesProvider);
    platform::invalidate(container, thisWeekProvider);
}

const platform::FutureProvider<std::vector<SpaceModel>> credentialPracticeSpacesProvider(
    "credentialPracticeSpacesProvider", [](platform::Ref ref) -> platform::Future<std::vector<SpaceModel>> {
        const std::optional<std::string> memberId = ref.watch(currentUserIdProvider);
        if (!memberId || memberId->empty()) co_return std::vector<SpaceModel>{};
        auto pending = ref.watchFuture(userSpacesProvider(*memberId));
        const std::vector<SpaceModel> spaces = co_await std::move(pending);
        std::vector<SpaceModel> practices;
        for (const SpaceModel& space : spaces)
            if (space.type == SpaceType::Value::privatePractice && !space.parentSpaceId) practices.push_back(space);
        co_return practices;
    });

}  // namespace quorvane
