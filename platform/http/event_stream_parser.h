#pragma once
// The text/event-stream framing: lines end in CRLF, LF or CR; "data:" lines
// of one event are joined with newlines; "event:", "id:" and "retry:" set
// the event's type, the last event id and the reconnection delay; lines
// starting with ":" are comments; a blank line dispatches the event. Input
// may be split anywhere, a CRLF across two chunks included.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ServerSentEvent {
    std::string type = "message";
    std::string data;
    std::string lastEventId;
    bool operator==(const ServerSentEvent&) const = default;
};

// An event as it sits in a batch: views into the batch's own bytes, valid
// while the batch lives.
struct ServerSentEventView {
    std::string_view type;
    std::string_view data;
    std::string_view lastEventId;
    ServerSentEvent owned() const { return ServerSentEvent{std::string(type), std::string(data), std::string(lastEventId)}; }
};

// Events parsed together. Their text lives in a few buffers owned by the
// batch, about a chunk's worth each, so a burst costs a few allocations, not
// three per event, and a large burst is no single large block (those come
// from fresh pages, which cost more than the parsing). Move-only, so a burst
// is never copied on its way through a future.
class EventBatch {
    // Offsets into the part's text: an event's data, then its type and id.
    struct Record {
        std::size_t data, dataSize, type, typeSize, id, idSize;
    };
    struct Part {
        std::string text;
        std::vector<Record> records;
        // Where this part holds the parser's last event id, written once per
        // change of the id, not once per event.
        std::size_t idAt = std::string::npos;
        std::uint64_t idVersion = 0;
        ServerSentEventView view(std::size_t i) const;
    };

public:
    EventBatch() = default;
    EventBatch(EventBatch&&) = default;
    EventBatch& operator=(EventBatch&&) = default;
    EventBatch(const EventBatch&) = delete;
    EventBatch& operator=(const EventBatch&) = delete;

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    ServerSentEventView operator[](std::size_t i) const;
    // Bytes of text the events from `first` on hold.
    std::size_t bytesFrom(std::size_t first) const;
    // Bytes the batch's buffers take, their records included.
    std::size_t heldBytes() const;
    // A batch of events [first, first + count) of this one.
    EventBatch slice(std::size_t first, std::size_t count) const;
    // Drops the leading buffers whose events all come before `first`;
    // returns how many events went.
    std::size_t dropBefore(std::size_t first);
    void clear() {
        parts_.clear();
        size_ = 0;
    }

    class iterator {
    public:
        using value_type = ServerSentEventView;
        using difference_type = std::ptrdiff_t;
        iterator(const EventBatch* b, std::size_t part, std::size_t i) : b_(b), part_(part), i_(i) { skipEmpty(); }
        ServerSentEventView operator*() const { return b_->parts_[part_].view(i_); }
        iterator& operator++() {
            ++i_;
            skipEmpty();
            return *this;
        }
        bool operator==(const iterator& o) const { return part_ == o.part_ && i_ == o.i_; }

    private:
        void skipEmpty() {
            while (part_ < b_->parts_.size() && i_ >= b_->parts_[part_].records.size()) {
                ++part_;
                i_ = 0;
            }
        }
        const EventBatch* b_;
        std::size_t part_;
        std::size_t i_;
    };
    iterator begin() const { return iterator(this, 0, 0); }
    iterator end() const { return iterator(this, parts_.size(), 0); }

private:
    friend class EventStreamParser;
    // The part the parser writes to for a chunk of `bytes`.
    Part& partFor(std::size_t bytes);

    std::vector<Part> parts_;
    std::size_t size_ = 0;
};

// How much a feed may add to its batch before it stops, right after an
// event: at least one event always fits.
struct FeedRoom {
    std::size_t events = SIZE_MAX;
    std::size_t bytes = SIZE_MAX;  // as heldBytes() counts them
};

class EventStreamParser {
public:
    // Parses `chunk`, appending every event it completes to `out`.
    void feed(std::string_view chunk, EventBatch& out);
    void feed(std::string_view chunk, std::vector<ServerSentEvent>& out);
    // Parses `chunk` until it ends, the room is used up or the event being
    // read passes maxEventBytes; returns how many of its bytes were taken.
    // The bytes not taken begin the next chunk fed.
    std::size_t feed(std::string_view chunk, EventBatch& out, FeedRoom room);

    // A larger event (its id counted) stops the parse: tooLarge() says so.
    // 0: no limit.
    void setMaxEventBytes(std::size_t bytes) { maxEventBytes_ = bytes; }
    bool tooLarge() const { return tooLarge_; }

    // Bytes held for an event or a line not yet complete, the last event id
    // (which every later event carries) included.
    std::size_t pendingBytes() const { return line_.size() + dataSize_ + type_.size() + lastEventId_.size(); }
    // The last "retry:" value in milliseconds.
    std::optional<std::int64_t> retryMs() const { return retryMs_; }
    const std::string& lastEventId() const { return lastEventId_; }

private:
    // Bytes of `chunk` taken.
    std::size_t scan(std::string_view chunk, EventBatch& out);
    void line(std::string_view text, EventBatch& out);
    void field(std::string_view name, std::string_view value);
    void dispatch(EventBatch& out);

    // How far the bytes a feed left are searched for one line end: `clear`
    // bytes hold none, and if `found` the byte after them is one.
    struct Ahead {
        std::size_t clear = 0;
        bool found = false;
    };
    Ahead lfAhead_;
    Ahead crAhead_;
    std::string line_;          // a line split over chunks
    bool skipLf_ = false;       // the last chunk ended in CR
    bool started_ = false;      // a byte-order mark is dropped only at the start
    // The event being read: within a feed its data goes straight into the
    // text of the part fed (part_) from dataStart_ on; between feeds it
    // waits in carry_, as the next feed may fill another batch.
    EventBatch::Part* part_ = nullptr;
    std::string carry_;
    std::size_t dataStart_ = 0;
    std::size_t dataSize_ = 0;
    bool hasData_ = false;
    std::string type_;
    std::string lastEventId_;
    std::uint64_t idVersion_ = 1;  // changes with lastEventId_
    std::optional<std::int64_t> retryMs_;
    std::size_t maxEventBytes_ = 0;
    bool tooLarge_ = false;
    // The feed's room and what it used.
    FeedRoom room_;
    std::size_t fedEvents_ = 0;
    std::size_t fedFrom_ = 0;  // heldBytes() of the part's text at the start
    bool full_ = false;
};

}  // namespace platform
