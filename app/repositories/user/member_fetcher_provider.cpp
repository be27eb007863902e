// The session's member fetcher: the user repository's lookup by id.
#include <memory>
#include <string>
#include <utility>

#include "app/models/user/user_model.h"
#include "app/repositories/user/user_repository_provider.h"
#include "app/services/auth/session/auth_controller.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<MemberFetcher> memberFetcherProvider(
    "memberFetcherProvider", [](platform::Ref ref) -> MemberFetcher {
        std::shared_ptr<UserRepository> repository = ref.read(userRepositoryProvider);
        return [repository](std::string id) { return repository->getUserById(std::move(id)); };
    });

}  // namespace quorvane
