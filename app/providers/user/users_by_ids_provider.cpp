#include "app/providers/user/users_by_ids_provider.h"

#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/user/user_repository.h"
#include "app/repositories/user/user_repository_provider.h"
#include "platform/state/providers.h"

namespace quorvane {

std::string toProviderArgText(const UserIdList& key) {
    std::string out = "[";
    for (std::size_t i = 0; i < key.ids.size(); ++i) out += (i ? "," : "") + key.ids[i];
    return out + "]";
}

const platform::ProviderFamily<platform::AsyncValue<std::vector<UserModel>>, UserIdList> usersProvider(
    "usersProvider", [](platform::Ref ref, const UserIdList& key) {
        const auto users = ref.watch(usersControllerProvider);
        const auto current = ref.watch(currentUserControllerProvider);
        if (!users.hasValue()) return platform::AsyncValue<std::vector<UserModel>>::loading();
        const UserModel* me = current.hasValue() && *current.valueOrNull() ? &**current.valueOrNull() : nullptr;
        const MemberList& list = users.valueOrNull()->users;
        std::vector<UserModel> out;
        for (const std::string& id : key.ids) {
            if (me && me->id == id) {
                out.push_back(*me);
                continue;
            }
            for (const UserModel& m : list)
                if (m.id == id) {
                    out.push_back(m);
                    break;
                }
        }
        return platform::AsyncValue<std::vector<UserModel>>::data(std::move(out));
    });

const platform::FutureProviderFamily<std::monostate, std::string> deleteUserProvider(
    "deleteUserProvider", [](platform::Ref ref, const std::string&) -> platform::Future<std::monostate> {
        auto users = ref.read(userRepositoryProvider);
        auto deleteF = users->deleteUser();
        co_await std::move(deleteF);
        co_return std::monostate{};
    });

}  // namespace quorvane
