#include "app/repositories/postable/postable_repository_provider.h"

#include "app/api/vexo_instance.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<std::shared_ptr<PostableRepository>> postableRepositoryProvider(
    "postableRepositoryProvider",
    [](platform::Ref ref) -> std::shared_ptr<PostableRepository> {
        return std::make_shared<PostableRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)));
    },
    platform::Lifetime::kept);

}  // namespace quorvane
