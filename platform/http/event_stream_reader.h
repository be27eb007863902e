#pragma once
// A request whose answer is read as a server-sent event stream.
//
// open() sends the request through the client's whole chain (a refused
// status, a 401 with its refresh and replay, time-outs: all as for any
// request) and completes once a valid answer's headers are in. Events are
// then pulled with next(), in order, on the loop. Unread events are bounded
// by count and by bytes: at the bound the reader parses no further, what
// the wire delivers waits unparsed and the transfer is paused; it resumes
// once the reader is down to half of both. Once the stream has begun
// nothing is replayed: a failure ends it. The reader keeps its client alive.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/future.h"
#include "platform/http/event_stream_parser.h"
#include "platform/http/vexo.h"

namespace platform {

struct EventStreamRequest {
    std::string method = "POST";
    std::string path;
    RequestData body;
    QueryParameters query;
    Headers headers;  // "Accept: text/event-stream" unless given
    // Silence on the wire longer than this fails the stream; a reader that
    // leaves events unread does not count as silence. None: the client's.
    std::optional<Duration> receiveTimeout;
    std::optional<CancelToken> cancelToken;
    std::size_t maxUnreadEvents = 1024;
    // Bytes the unread events may take (their buffers and records).
    std::size_t maxUnreadBytes = 1024 * 1024;
    // Delivered bytes the wire may run ahead of the reader.
    std::size_t byteWindow = 256 * 1024;
    // A longer event (its last event id counted) fails the stream as
    // bodyTooLarge.
    std::size_t maxEventBytes = 1024 * 1024;
    // Cap on the whole body; 0: none.
    std::int64_t maxBodyBytes = 0;
};

class EventStreamReader : public std::enable_shared_from_this<EventStreamReader> {
public:
    struct Stats {
        std::size_t peakUnread = 0;         // most events waiting at once
        std::size_t peakBufferedBytes = 0;  // most bytes held: unread events, a partial event, bytes not parsed yet
        int pauses = 0;
        int resumes = 0;
    };

    static Future<std::shared_ptr<EventStreamReader>> open(std::shared_ptr<Vexo> client, EventStreamRequest request);
    ~EventStreamReader();

    // The next event; none once the stream ended. Fails with the stream's
    // failure (a VexoException) after the events that came before it.
    // One call at a time.
    Future<std::optional<ServerSentEvent>> next();
    // Every event waiting (at least one, at most `max`), in order; empty once
    // the stream ended. For readers that take events in bursts: one future
    // per burst instead of one per event, and the events' text in one buffer.
    // One read of either kind at a time.
    Future<EventBatch> nextBatch(std::size_t max = SIZE_MAX);
    // Stops the transfer; a waiting next() fails with a cancellation.
    void cancel(const std::string& reason = "cancelled");

    const Response& response() const { return response_; }
    std::size_t unread() const { return queue_.size() - head_; }
    bool ended() const { return ended_; }
    std::optional<std::int64_t> retryMs() const { return parser_.retryMs(); }
    Stats stats() const;

    struct Private;

private:
    EventStreamReader(Response response, EventStreamRequest request, std::shared_ptr<StreamFlow> flow);
    void start();
    void onChunk(const std::string& chunk);
    // Parses from `bytes` while there is room; returns the bytes taken.
    std::size_t parse(std::string_view bytes);
    // Parses what waits unparsed while there is room.
    void parseWaiting();
    bool full() const;
    void noteHeld();
    void holdIfStillFull();
    void onFailure(std::exception_ptr error);
    void onEnd();
    void settle();
    void release();
    ServerSentEvent pop();
    EventBatch popBurst(std::size_t max);
    bool waiting() const { return waiter_ || batchWaiter_; }

    std::shared_ptr<Vexo> client_;
    Response response_;
    EventStreamRequest request_;
    std::shared_ptr<StreamFlow> flow_;
    EventStreamParser parser_;
    // Unread events are queue_[head_..]; the parser appends straight to it and
    // a burst that takes everything takes the whole batch.
    EventBatch queue_;
    std::size_t head_ = 0;
    // Delivered and not parsed: the wire's bytes past the bound.
    std::string unparsed_;
    std::size_t unparsedAt_ = 0;
    std::optional<Promise<std::optional<ServerSentEvent>>> waiter_;
    std::optional<Promise<EventBatch>> batchWaiter_;
    std::size_t batchMax_ = 0;
    std::exception_ptr failure_;
    bool ended_ = false;
    bool stopped_ = false;
    bool holdCheckQueued_ = false;
    std::string cancelReason_;
    StreamSubscription subscription_;
    Stats stats_;
};

}  // namespace platform
