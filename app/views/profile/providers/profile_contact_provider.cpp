#include "app/views/profile/providers/profile_contact_provider.h"

#include "app/models/enums/connection_status.h"
#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/repositories/user/user_repository.h"
#include "app/repositories/user/user_repository_provider.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

platform::Future<ProfileContact> profileContactOf(std::shared_ptr<UserRepository> users, std::string id) {
    auto reading = users->getUserById(std::move(id));
    std::optional<UserModel> member = co_await std::move(reading);
    if (!member) co_return ProfileContact{};
    co_return ProfileContact{member->email, member->phone};
}

}  // namespace

const platform::FutureProviderFamily<ProfileContact, std::string> profileContactProvider(
    "profileContactProvider", [](platform::Ref ref, std::string id) {
        const ConnectionStatus status = ref.watch(connectionStatusProvider(id));
        if (status != ConnectionStatus::connected || id.empty())
            return platform::Future<ProfileContact>::ready(ProfileContact{});
        return profileContactOf(ref.watch(userRepositoryProvider), std::move(id));
    });

}  // namespace quorvane
