#pragma once
// The route table: chats: a chat, its details, its editor, a new chat and its photos.
// The records it builds pages for are in records/chats.h.
#include <vector>

#include "app/config/router/records/chats.h"
#include "platform/router/route.h"

namespace quorvane {

// The chat's photos.
std::vector<platform::GoRoute> chatMediaRoutes();

}  // namespace quorvane
