#pragma once
// The chat repository of the container: the API client, the dispatcher, the
// two ChatService calls and the stored signed-in member.
#include <memory>

#include "app/repositories/chat/chat_repository.h"
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::Provider<std::shared_ptr<ChatRepository>> chatRepositoryProvider;

}  // namespace quorvane
