#pragma once
// The live side of the local backend: the frames of the realtime streams
// that the chat, posts, spaces and notifications areas make as they write,
// fanned out to each member's open streams, and kept in a short log per
// member and stream, so that a stream resumed from a cursor gets what it
// missed. Areas publish once their write is kept (Store::afterCommit), so
// no publication ever runs under the store's lock; a stream whose reader
// falls a whole log behind is ended, and holds its own queue only.
#include "devserver/server/server_stream.h"
#include "devserver/server/store.h"
#include "devserver/server/stream_slots.h"
#include "vorn/v1/realtime.pb.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorvane::devserver {

// Frames kept per member and stream for a resume.
inline constexpr std::size_t kRealtimeLogLength = 500;
// Open streams of one kind one member may hold; a further one closes the oldest.
inline constexpr std::size_t kRealtimeStreamsPerKind = 3;
// A stream's queue: a whole replay and its first frames.
inline constexpr std::size_t kRealtimeQueue = kRealtimeLogLength + 16;
// The error frame of a stream closed for a newer one of the same member.
inline constexpr const char* kRealtimeTooManyStreams = "too_many_streams";
// The error frame of an unknown or expired cursor: the client drops it.
inline constexpr const char* kRealtimeCursorRejected = "invalid_argument";
inline constexpr std::chrono::milliseconds kRealtimeHeartbeat{30000};

using ChatFrame = vorn::v1::StreamChatEventsResponse;
using UnreadFrame = vorn::v1::StreamUnreadCountsResponse;
using NotificationsFrame = vorn::v1::StreamNotificationsResponse;
using FeedFrame = vorn::v1::StreamFeedEventsResponse;

class RealtimeHub {
public:
    // Which frames of its kind one stream takes (its rooms or spaces, typing).
    template <class Frame>
    using Filter = std::function<bool(const Frame&)>;

    RealtimeHub();
    ~RealtimeHub();
    RealtimeHub(const RealtimeHub&) = delete;
    RealtimeHub& operator=(const RealtimeHub&) = delete;

    void setHeartbeat(std::chrono::milliseconds every);

    // To each of `members` (after the write is kept, without the store's lock).
    void publish(const std::vector<std::string>& members, const ChatFrame& frame);
    void publish(const std::vector<std::string>& members, const UnreadFrame& frame);
    void publish(const std::vector<std::string>& members, const NotificationsFrame& frame);
    void publish(const std::vector<std::string>& members, const FeedFrame& frame);

    // Opens `member`'s stream, under the store's lock (the snapshot is read
    // there): with a cursor of this log, what came after it; with another,
    // the rejection; without, `snapshot`. Live frames follow.
    void open(const std::string& member, const std::shared_ptr<ServerStream<ChatFrame>>& stream,
              const std::optional<std::string>& cursor, const std::function<ChatFrame()>& snapshot,
              Filter<ChatFrame> filter);
    void open(const std::string& member, const std::shared_ptr<ServerStream<UnreadFrame>>& stream,
              const std::function<UnreadFrame()>& snapshot);
    void open(const std::string& member, const std::shared_ptr<ServerStream<NotificationsFrame>>& stream,
              const std::optional<std::string>& cursor, const std::function<NotificationsFrame()>& snapshot);
    void open(const std::string& member, const std::shared_ptr<ServerStream<FeedFrame>>& stream,
              const std::optional<std::string>& cursor, const std::function<FeedFrame()>& snapshot,
              Filter<FeedFrame> filter);

    // The member's streams still open, of every kind.
    std::size_t openStreams(const std::string& member) const;

    template <class Frame>
    struct Channel;

private:
    template <class Frame>
    void publishTo(Channel<Frame>& channel, const std::vector<std::string>& members, const Frame& frame);
    template <class Frame>
    void openIn(Channel<Frame>& channel, const std::string& member, const std::shared_ptr<ServerStream<Frame>>& stream,
                const std::optional<std::string>& cursor, const std::function<Frame()>& snapshot, Filter<Frame> filter);
    template <class Frame>
    void beat(Channel<Frame>& channel, std::chrono::steady_clock::time_point now);
    void beatLoop();
    std::string cursorOf(std::uint64_t seq) const;
    std::optional<std::uint64_t> seqOf(const std::string& cursor) const;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::string epoch_;
    std::chrono::milliseconds heartbeat_ = kRealtimeHeartbeat;
    std::uint64_t opened_ = 0;
    bool stopping_ = false;
    std::unique_ptr<Channel<ChatFrame>> chat_;
    std::unique_ptr<Channel<UnreadFrame>> unread_;
    std::unique_ptr<Channel<NotificationsFrame>> notifications_;
    std::unique_ptr<Channel<FeedFrame>> feed_;
    std::thread beater_;
};

// How the areas reach the hub: through the store, whose life it shares. It
// is no data of the store: a failed write has nothing of it to put back.
struct RealtimeHubPart {
    std::shared_ptr<RealtimeHub> hub = std::make_shared<RealtimeHub>();
    // The live streams' own slots: the hub closes a member's oldest stream of
    // a kind past its limit, so these only keep the server's total bounded
    // (room for each kind's streams and the one replacing the oldest) and
    // leave the assistant's and other areas' slots to them.
    std::shared_ptr<StreamSlots> slots =
        std::make_shared<StreamSlots>(StreamSlots::Limits{4 * (kRealtimeStreamsPerKind + 1), 512});
    void recordChangesIn(UndoLog&) {}
};

inline RealtimeHub& realtimeHubOf(Store& store) { return *store.part<RealtimeHubPart>().hub; }
inline StreamSlots& realtimeSlotsOf(Store& store) { return *store.part<RealtimeHubPart>().slots; }

// Publishes `frame` to `members` once the request under way is kept.
template <class Frame>
void publishAfterCommit(Store& store, std::vector<std::string> members, Frame frame) {
    if (members.empty()) return;
    std::shared_ptr<RealtimeHub> hub = store.part<RealtimeHubPart>().hub;
    store.afterCommit([hub, members = std::move(members), frame = std::move(frame)] { hub->publish(members, frame); });
}

}  // namespace quorvane::devserver
