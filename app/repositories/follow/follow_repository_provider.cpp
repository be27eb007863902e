#include "app/repositories/follow/follow_repository_provider.h"

#include "app/api/vexo_instance.h"

namespace quorvane {

const platform::Provider<std::shared_ptr<FollowRepository>> followRepositoryProvider(
    "followRepositoryProvider",
    [](platform::Ref ref) -> std::shared_ptr<FollowRepository> {
        return std::make_shared<FollowRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)));
    },
    platform::Lifetime::kept);

}  // namespace quorvane
