#include "app/repositories/user/user_repository_provider.h"

#include "app/api/vexo_instance.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<std::shared_ptr<UserRepository>> userRepositoryProvider(
    "userRepositoryProvider",
    [](platform::Ref ref) -> std::shared_ptr<UserRepository> {
        const ApiConfig config = ref.read(apiConfigProvider);
        return std::make_shared<UserRepositoryImpl>(ref.notifier(vexoInstanceProvider(config.ssoBaseUrl())),
                                                    ref.notifier(vexoInstanceProvider(std::nullopt)));
    },
    platform::Lifetime::kept);

}  // namespace quorvane
