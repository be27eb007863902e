#pragma once
// The members of one room as member records and their profile photos, for
// the room's header, avatars and typing line. Their ids come from the room
// list when it is loaded, else from the room composite.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/models/photo/photo_model.h"
#include "app/models/user/user_model.h"
#include "platform/state/async_notifier_provider.h"
#include "platform/state/future_provider.h"
#include "platform/state/provider_family.h"

namespace quorvane {

class ChatMembers : public platform::AsyncNotifier<std::vector<UserModel>>,
                    public std::enable_shared_from_this<ChatMembers> {
public:
    explicit ChatMembers(std::string chatId) : chatId_(std::move(chatId)) {}
    platform::Future<std::vector<UserModel>> build() override;

private:
    platform::Future<std::vector<UserModel>> loadMembers(std::string chatId);
    std::string chatId_;
};

extern const platform::AsyncNotifierProviderFamily<ChatMembers, std::string> chatMembersProvider;
// Member id to profile photo (none for a member without one); members the
// photo service does not name are absent. Held 300 s once it has a map.
extern const platform::FutureProviderFamily<std::map<std::string, std::optional<PhotoModel>>, std::string>
    chatMemberPhotosProvider;

}  // namespace quorvane
