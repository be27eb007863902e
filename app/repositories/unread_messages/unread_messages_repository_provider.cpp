#include "app/repositories/unread_messages/unread_messages_repository_provider.h"

#include "app/api/vexo_instance.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<std::shared_ptr<UnreadMessagesRepository>> unreadMessagesRepositoryProvider(
    "unreadMessagesRepositoryProvider",
    [](platform::Ref ref) -> std::shared_ptr<UnreadMessagesRepository> {
        return std::make_shared<UnreadMessagesRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)));
    },
    platform::Lifetime::autoDispose);

}  // namespace quorvane
