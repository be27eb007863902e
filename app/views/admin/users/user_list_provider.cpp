#include "app/views/admin/users/user_list_provider.h"

#include "app/repositories/user/user_repository_provider.h"
#include "platform/async/owned.h"

namespace quorvane {

namespace {

platform::Future<UserList> loadUserList(std::shared_ptr<UserRepository> repository) {
    auto pending = repository->getUsersPassingFailures(true);
    platform::Owned<std::vector<UserModel>> users = co_await std::move(pending);
    co_return std::make_shared<const std::vector<UserModel>>(std::move(users.value));
}

}  // namespace

const platform::FutureProvider<UserList> userListProvider(
    "userListProvider", [](platform::Ref ref) { return loadUserList(ref.read(userRepositoryProvider)); },
    platform::Lifetime::kept);

}  // namespace quorvane
