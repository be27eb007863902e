#pragma once
// The unread-counts repository over the current API client; auto-disposed.
#include <memory>

#include "app/repositories/unread_messages/unread_messages_repository.h"
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::Provider<std::shared_ptr<UnreadMessagesRepository>> unreadMessagesRepositoryProvider;

}  // namespace quorvane
