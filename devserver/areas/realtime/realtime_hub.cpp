#include "devserver/areas/realtime/realtime_hub.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace quorvane::devserver {

template <class Frame>
struct RealtimeHub::Channel {
    // Whether the stream resumes from cursors (all but unread counts).
    static constexpr bool kResumes = requires(Frame f) { f.set_cursor(std::string()); };

    struct Log {
        std::deque<std::pair<std::uint64_t, Frame>> frames;
        std::uint64_t last = 0;     // the newest frame's number
        std::uint64_t dropped = 0;  // the newest number no longer kept
    };
    struct Subscriber {
        std::string member;
        std::shared_ptr<ServerStream<Frame>> stream;
        Filter<Frame> filter;
        std::uint64_t order = 0;
        std::uint64_t seq = 0;  // the last frame it was sent
        std::chrono::steady_clock::time_point lastSent;
        bool ended = false;  // finished: what it holds goes, nothing more
    };
    std::map<std::string, Log> logs;
    std::vector<Subscriber> subscribers;

    void prune() {
        std::erase_if(subscribers, [](const Subscriber& s) { return s.stream->over(); });
    }
};

namespace {

template <class Frame>
Frame withCursor(Frame frame, const std::string& cursor) {
    if constexpr (RealtimeHub::Channel<Frame>::kResumes) frame.set_cursor(cursor);
    return frame;
}

template <class Frame>
Frame errorFrame(const char* text) {
    Frame frame;
    frame.set_error(text);
    return frame;
}

std::string newEpoch() {
    std::random_device random;
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", random(), random());
    return text;
}

}  // namespace

RealtimeHub::RealtimeHub()
    : epoch_(newEpoch()),
      chat_(std::make_unique<Channel<ChatFrame>>()),
      unread_(std::make_unique<Channel<UnreadFrame>>()),
      notifications_(std::make_unique<Channel<NotificationsFrame>>()),
      feed_(std::make_unique<Channel<FeedFrame>>()) {
    beater_ = std::thread([this] { beatLoop(); });
}

RealtimeHub::~RealtimeHub() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    beater_.join();
}

void RealtimeHub::setHeartbeat(std::chrono::milliseconds every) {
    {
        std::lock_guard lock(mutex_);
        heartbeat_ = every.count() > 0 ? every : kRealtimeHeartbeat;
    }
    wake_.notify_all();
}

std::string RealtimeHub::cursorOf(std::uint64_t seq) const { return epoch_ + "." + std::to_string(seq); }

std::optional<std::uint64_t> RealtimeHub::seqOf(const std::string& cursor) const {
    // A cursor of another run of the server (or none of ours) is unknown.
    if (cursor.size() <= epoch_.size() + 1 || cursor.compare(0, epoch_.size(), epoch_) != 0 ||
        cursor[epoch_.size()] != '.')
        return std::nullopt;
    const std::string digits = cursor.substr(epoch_.size() + 1);
    // At most 18 digits: no number of ours is longer, and stoull cannot overflow.
    if (digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoull(digits);
}

template <class Frame>
void RealtimeHub::publishTo(Channel<Frame>& channel, const std::vector<std::string>& members, const Frame& frame) {
    std::lock_guard lock(mutex_);
    channel.prune();
    const auto now = std::chrono::steady_clock::now();
    for (const std::string& member : members) {
        std::uint64_t seq = 0;
        Frame numbered = frame;
        if constexpr (Channel<Frame>::kResumes) {
            auto& log = channel.logs[member];
            seq = ++log.last;
            numbered = withCursor(frame, cursorOf(seq));
            log.frames.emplace_back(seq, numbered);
            while (log.frames.size() > kRealtimeLogLength) {
                log.dropped = log.frames.front().first;
                log.frames.pop_front();
            }
        }
        for (auto& s : channel.subscribers) {
            if (s.member != member) continue;
            s.seq = seq;
            if (s.filter && !s.filter(numbered)) continue;
            // Never waits: a reader a whole queue behind is ended and
            // comes back from its cursor.
            if (!s.stream->tryWrite(numbered)) {
                s.stream->finish();
                s.ended = true;
                continue;
            }
            s.lastSent = now;
        }
    }
    std::erase_if(channel.subscribers, [](const auto& s) { return s.ended || s.stream->over(); });
}

template <class Frame>
void RealtimeHub::openIn(Channel<Frame>& channel, const std::string& member,
                         const std::shared_ptr<ServerStream<Frame>>& stream, const std::optional<std::string>& cursor,
                         const std::function<Frame()>& snapshot, Filter<Frame> filter) {
    std::lock_guard lock(mutex_);
    channel.prune();
    // One member holds a few streams of a kind; the oldest gives way.
    std::vector<typename Channel<Frame>::Subscriber*> mine;
    for (auto& s : channel.subscribers) {
        if (s.member == member) mine.push_back(&s);
    }
    if (mine.size() >= kRealtimeStreamsPerKind) {
        auto* oldest = *std::min_element(mine.begin(), mine.end(), [](auto* a, auto* b) { return a->order < b->order; });
        oldest->stream->tryWrite(errorFrame<Frame>(kRealtimeTooManyStreams));
        oldest->stream->finish();
        const std::uint64_t order = oldest->order;
        std::erase_if(channel.subscribers, [&](const auto& s) { return s.order == order; });
    }
    std::uint64_t seq = 0;
    if constexpr (Channel<Frame>::kResumes) {
        auto& log = channel.logs[member];
        seq = log.last;
        if (cursor && !cursor->empty()) {
            const auto from = seqOf(*cursor);
            if (!from || *from > log.last || *from < log.dropped) {
                stream->tryWrite(errorFrame<Frame>(kRealtimeCursorRejected));
                stream->finish();
                return;
            }
            std::vector<Frame> replay;
            for (const auto& [n, f] : log.frames) {
                if (n > *from && (!filter || filter(f))) replay.push_back(f);
            }
            Frame resumed;
            resumed.mutable_resumed()->set_cursor(*cursor);
            resumed.mutable_resumed()->set_replay_count(static_cast<std::int32_t>(replay.size()));
            stream->tryWrite(withCursor(std::move(resumed), *cursor));
            for (auto& f : replay) stream->tryWrite(std::move(f));
        } else {
            stream->tryWrite(withCursor(snapshot(), cursorOf(seq)));
        }
    } else {
        stream->tryWrite(snapshot());
    }
    channel.subscribers.push_back({member, stream, std::move(filter), ++opened_, seq, std::chrono::steady_clock::now(), false});
}

template <class Frame>
void RealtimeHub::beat(Channel<Frame>& channel, std::chrono::steady_clock::time_point now) {
    channel.prune();
    for (auto& s : channel.subscribers) {
        if (now - s.lastSent < heartbeat_) continue;
        Frame frame;
        const auto wall = std::chrono::system_clock::now().time_since_epoch();
        frame.mutable_heartbeat()->mutable_server_time()->set_seconds(
            std::chrono::duration_cast<std::chrono::seconds>(wall).count());
        if constexpr (Channel<Frame>::kResumes) frame = withCursor(std::move(frame), cursorOf(s.seq));
        // A full queue has frames waiting already: nothing is lost.
        s.stream->tryWrite(std::move(frame));
        s.lastSent = now;
    }
}

void RealtimeHub::beatLoop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const auto step = std::max(heartbeat_ / 4, std::chrono::milliseconds(5));
        wake_.wait_for(lock, step);
        if (stopping_) break;
        const auto now = std::chrono::steady_clock::now();
        beat(*chat_, now);
        beat(*unread_, now);
        beat(*notifications_, now);
        beat(*feed_, now);
    }
}

void RealtimeHub::publish(const std::vector<std::string>& members, const ChatFrame& frame) {
    publishTo(*chat_, members, frame);
}
void RealtimeHub::publish(const std::vector<std::string>& members, const UnreadFrame& frame) {
    publishTo(*unread_, members, frame);
}
void RealtimeHub::publish(const std::vector<std::string>& members, const NotificationsFrame& frame) {
    publishTo(*notifications_, members, frame);
}
void RealtimeHub::publish(const std::vector<std::string>& members, const FeedFrame& frame) {
    publishTo(*feed_, members, frame);
}

void RealtimeHub::open(const std::string& member, const std::shared_ptr<ServerStream<ChatFrame>>& stream,
                       const std::optional<std::string>& cursor, const std::function<ChatFrame()>& snapshot,
                       Filter<ChatFrame> filter) {
    openIn<ChatFrame>(*chat_, member, stream, cursor, snapshot, std::move(filter));
}
void RealtimeHub::open(const std::string& member, const std::shared_ptr<ServerStream<UnreadFrame>>& stream,
                       const std::function<UnreadFrame()>& snapshot) {
    openIn<UnreadFrame>(*unread_, member, stream, std::nullopt, snapshot, nullptr);
}
void RealtimeHub::open(const std::string& member, const std::shared_ptr<ServerStream<NotificationsFrame>>& stream,
                       const std::optional<std::string>& cursor, const std::function<NotificationsFrame()>& snapshot) {
    openIn<NotificationsFrame>(*notifications_, member, stream, cursor, snapshot, nullptr);
}
void RealtimeHub::open(const std::string& member, const std::shared_ptr<ServerStream<FeedFrame>>& stream,
                       const std::optional<std::string>& cursor, const std::function<FeedFrame()>& snapshot,
                       Filter<FeedFrame> filter) {
    openIn<FeedFrame>(*feed_, member, stream, cursor, snapshot, std::move(filter));
}

std::size_t RealtimeHub::openStreams(const std::string& member) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    auto count = [&](const auto& channel) {
        for (const auto& s : channel.subscribers) {
            if (s.member == member && !s.stream->over()) ++n;
        }
    };
    count(*chat_);
    count(*unread_);
    count(*notifications_);
    count(*feed_);
    return n;
}

}  // namespace quorvane::devserver
