#pragma once
// An open room's data, per chat id: the room with its newest page of
// messages (the composite, which also makes the room the poll's active
// room), the room as the room list holds it, and the photos of its image
// messages, which warm the photo cache.
#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "app/models/chat/chat_records.h"
#include "platform/state/future_provider.h"
#include "platform/state/provider_family.h"

namespace quorvane {

// Held 300 seconds after its last listener leaves.
extern const platform::FutureProviderFamily<ChatComposite, std::string> unifiedChatCompositeProvider;
// None while the room list is not loaded or has no such room.
extern const platform::ProviderFamily<std::optional<Chat>, std::string> unifiedChatMetadataProvider;
// Message id to photo; never fails (an empty map). Held 300 seconds.
extern const platform::FutureProviderFamily<std::map<std::string, PhotoModel>, std::string>
    chatImagePhotosPrefetchProvider;

// The room composite's hold after its last listener left.
inline constexpr auto kChatCompositeHold = std::chrono::seconds(300);

}  // namespace quorvane
