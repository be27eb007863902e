#pragma once
// How a room's messages are put together: the one chronological order
// (send instant, then id), merging pages by id, photos for image messages,
// the live tail of messages newer than the room's page and the final merge
// of page, live tail, older pages and pending sends that a room shows.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/models/chat/chat_records.h"
#include "platform/async/future.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider_family.h"

namespace quorvane {

class ChatRepository;
class GalleryRepository;

// Messages in one read of a room; fewer means nothing further that way.
inline constexpr int kChatPageSize = 50;

// <0, 0 or >0: by send instant, then by id as text; 0 only for the same
// instant and id.
int compareMessagesChronologically(const Message& a, const Message& b);
inline bool messageBefore(const Message& a, const Message& b) { return compareMessagesChronologically(a, b) < 0; }

// The union by id, chronological; for an id in both, `second`'s message
// wins (within one list, the later one).
std::vector<Message> mergeMessagePages(const std::vector<Message>& first, const std::vector<Message>& second);

// The messages whose id is not known, each id once (its first), chronological.
std::vector<Message> newMessagesFrom(const std::vector<Message>& messages, const std::set<std::string>& knownIds);

// Image messages without a photo get the first photo the photo service has
// for them, in one batch read of at most 10 seconds; on any failure the
// list comes back as it was. Order is kept.
platform::Future<std::vector<Message>> attachMessagePhotos(std::shared_ptr<GalleryRepository> photos,
                                                           std::vector<Message> messages);

// What the room shows: pending sends, live tail, older pages and the page
// merged by id (the page wins over older pages, they over the live tail,
// and it over a pending send); a pending send's own photo stays on the
// server's copy until that copy has one. Chronological.
std::vector<Message> mergeChatMessages(const std::vector<Message>& page, const std::vector<Message>& liveTail,
                                       const std::vector<Message>& older, const std::vector<Message>& pending);

struct LiveTailFill {
    std::vector<Message> messages;
    // The newest messages do not join what the room holds: reload it.
    bool resetRequired = false;

    static LiveTailFill reset() { return {{}, true}; }
    static LiveTailFill empty() { return {{}, false}; }
    bool operator==(const LiveTailFill&) const = default;
};

// The live tail after reading the newest pages (at most 5) until they meet
// what the room holds. Repository failures are passed on.
platform::Future<LiveTailFill> fillLiveTail(std::string chatId, std::vector<Message> liveTail,
                                            std::vector<Message> pageMessages,
                                            std::shared_ptr<ChatRepository> repository);

// The live tail of every room with one: chat id to its messages,
// chronological.
using LiveTails = std::map<std::string, std::vector<Message>>;

class ChatMessageUpdates : public platform::Notifier<LiveTails> {
public:
    LiveTails build() override { return {}; }
    // Replaces the room's live tail; an equal list changes nothing.
    void setMessages(const std::string& chatId, const std::vector<Message>& messages);
    void clear(const std::string& chatId) { setMessages(chatId, {}); }
    // Drops one message from the room's live tail (deleted on the server).
    void remove(const std::string& chatId, const std::string& messageId);
};

extern const platform::NotifierProvider<ChatMessageUpdates> chatMessageUpdatesProvider;
// The room's live tail, or an empty list.
std::vector<Message> chatLiveMessages(const LiveTails& tails, const std::string& chatId);
extern const platform::ProviderFamily<std::vector<Message>, std::string> chatLiveMessagesProvider;

// Stores the fill: a reset reloads the room first (the action), then
// clears its live tail; otherwise the fill's messages with photos attached.
platform::Future<void> applyLiveTailFill(std::string chatId, LiveTailFill fill,
                                         std::shared_ptr<GalleryRepository> photos,
                                         std::function<platform::Future<void>()> reset,
                                         std::shared_ptr<ChatMessageUpdates> updates);

}  // namespace quorvane
