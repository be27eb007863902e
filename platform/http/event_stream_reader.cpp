#include "platform/http/event_stream_reader.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace platform {

struct EventStreamReader::Private {
    static std::shared_ptr<EventStreamReader> make(std::shared_ptr<Vexo> client, Response response,
                                                   EventStreamRequest request, std::shared_ptr<StreamFlow> flow) {
        auto reader = std::shared_ptr<EventStreamReader>(
            new EventStreamReader(std::move(response), std::move(request), std::move(flow)));
        reader->client_ = std::move(client);
        return reader;
    }
};

namespace {

Future<std::shared_ptr<EventStreamReader>> openReader(std::shared_ptr<Vexo> client, EventStreamRequest request,
                                                      std::shared_ptr<StreamFlow> flow) {
    Options o;
    o.responseType = ResponseType::stream;
    o.headers = request.headers;
    if (!o.headers.has("Accept")) o.headers.set("Accept", "text/event-stream");
    o.receiveTimeout = request.receiveTimeout;
    if (request.maxBodyBytes > 0) o.maxBodyBytes = request.maxBodyBytes;
    o.flow = flow;
    Future<Response> sent =
        client->request(request.method, request.path, request.body, request.query, o, request.cancelToken);
    // The client stays with the reader: dropping it would stop the transfer.
    Response response = co_await std::move(sent);
    auto reader = EventStreamReader::Private::make(std::move(client), std::move(response), std::move(request),
                                                   std::move(flow));
    co_return reader;
}

}  // namespace

Future<std::shared_ptr<EventStreamReader>> EventStreamReader::open(std::shared_ptr<Vexo> client,
                                                                   EventStreamRequest request) {
    auto flow = std::make_shared<StreamFlow>(request.byteWindow);
    Future<std::shared_ptr<EventStreamReader>> opened = openReader(std::move(client), std::move(request), flow);
    return opened.then([](std::shared_ptr<EventStreamReader> reader) {
        reader->start();
        return reader;
    });
}

EventStreamReader::EventStreamReader(Response response, EventStreamRequest request, std::shared_ptr<StreamFlow> flow)
    : response_(std::move(response)), request_(std::move(request)), flow_(std::move(flow)) {
    parser_.setMaxEventBytes(request_.maxEventBytes);
}

EventStreamReader::~EventStreamReader() {
    // A reader dropped mid-stream stops its transfer.
    if (!ended_ && flow_) flow_->stop("event stream reader dropped");
    subscription_.cancel();
}

void EventStreamReader::start() {
    const Stream<std::string>* body = response_.data.stream();
    if (!body) {
        onEnd();
        return;
    }
    // The transfer holds the stream's events for us; the subscription holds
    // only a weak link back, so dropping the reader ends the transfer.
    std::weak_ptr<EventStreamReader> weak = weak_from_this();
    subscription_ = body->listen(
        [weak](const std::string& chunk) {
            if (auto r = weak.lock()) r->onChunk(chunk);
        },
        [weak](std::exception_ptr e) {
            if (auto r = weak.lock()) r->onFailure(std::move(e));
        },
        [weak]() {
            if (auto r = weak.lock()) r->onEnd();
        });
}

bool EventStreamReader::full() const {
    return unread() >= request_.maxUnreadEvents || queue_.heldBytes() >= request_.maxUnreadBytes;
}

void EventStreamReader::noteHeld() {
    // The unparsed bytes count among the outstanding ones, with the chunks
    // still on their way.
    std::size_t held = queue_.heldBytes() + parser_.pendingBytes() +
                       static_cast<std::size_t>(std::max<std::int64_t>(0, flow_->outstanding()));
    if (held > stats_.peakBufferedBytes) stats_.peakBufferedBytes = held;
    if (unread() > stats_.peakUnread) stats_.peakUnread = unread();
}

std::size_t EventStreamReader::parse(std::string_view bytes) {
    std::size_t taken = 0;
    while (taken < bytes.size() && !stopped_ && !parser_.tooLarge()) {
        if (full()) break;
        FeedRoom room;
        room.events = request_.maxUnreadEvents - unread();
        room.bytes = request_.maxUnreadBytes - queue_.heldBytes();
        std::size_t n = parser_.feed(bytes.substr(taken), queue_, room);
        taken += n;
        // Parsed bytes are the wire's to send again.
        flow_->consumed(n);
        noteHeld();
        if (parser_.tooLarge()) {
            if (!failure_)
                failure_ = std::make_exception_ptr(VexoException::bodyTooLarge(
                    response_.requestOptions, static_cast<std::int64_t>(request_.maxEventBytes)));
            if (!ended_) flow_->stop("event too large");
            unparsed_.clear();
            unparsedAt_ = 0;
            return bytes.size();
        }
    }
    return taken;
}

void EventStreamReader::parseWaiting() {
    if (unparsedAt_ >= unparsed_.size()) return;
    unparsedAt_ += parse(std::string_view(unparsed_).substr(unparsedAt_));
    if (unparsedAt_ >= unparsed_.size()) {
        unparsed_.clear();
        unparsedAt_ = 0;
    } else if (unparsedAt_ > unparsed_.size() / 2) {
        unparsed_.erase(0, unparsedAt_);
        unparsedAt_ = 0;
    }
}

void EventStreamReader::onChunk(const std::string& chunk) {
    if (stopped_ || ended_ || failure_) return;
    std::size_t taken = 0;
    if (unparsedAt_ >= unparsed_.size()) taken = parse(chunk);
    if (taken < chunk.size()) {
        // Past the bound: kept as it came and not counted as taken in, so the
        // wire's own window holds it back as well.
        unparsed_.append(chunk, taken, std::string::npos);
    }
    noteHeld();
    // A reader already waiting takes the events first; the wire is held only
    // for what is still unread after that.
    settle();
    holdIfStillFull();
}

// A reader waiting for the next burst takes this one on the same turn, once
// its continuation runs; holding the wire at once would pause a transfer
// that reader is about to drain, and resuming it costs a round trip to the
// wire's thread. The wire is held if the bound is still reached a turn
// later; meanwhile its own byte window bounds what it delivers.
void EventStreamReader::holdIfStillFull() {
    if (holdCheckQueued_ || !full() || flow_->isHeld()) return;
    holdCheckQueued_ = true;
    std::weak_ptr<EventStreamReader> weak = weak_from_this();
    EventLoop::current().post([weak] {
        auto r = weak.lock();
        if (!r) return;
        r->holdCheckQueued_ = false;
        if (!r->stopped_ && !r->ended_ && !r->failure_ && r->full() && !r->flow_->isHeld()) r->flow_->hold(true);
    });
}

void EventStreamReader::onFailure(std::exception_ptr error) {
    if (stopped_ || ended_ || failure_) return;
    // After the events that came before it, the unparsed ones included.
    failure_ = std::move(error);
    settle();
}

void EventStreamReader::onEnd() {
    if (stopped_ || ended_) return;
    // An event without its closing blank line is dropped, as the format says.
    ended_ = true;
    settle();
}

ServerSentEvent EventStreamReader::pop() {
    ServerSentEvent ev = queue_[head_++].owned();
    if (head_ == queue_.size()) {
        queue_.clear();
        head_ = 0;
    } else if (head_ >= 256) {
        // A reader that never quite catches up must not keep the taken ones.
        head_ -= queue_.dropBefore(head_);
    }
    return ev;
}

EventBatch EventStreamReader::popBurst(std::size_t max) {
    if (head_ == 0 && queue_.size() <= max) return std::exchange(queue_, EventBatch());
    std::size_t n = std::min(max, unread());
    EventBatch burst = queue_.slice(head_, n);
    head_ += n;
    if (head_ == queue_.size()) {
        queue_.clear();
        head_ = 0;
    } else {
        head_ -= queue_.dropBefore(head_);
    }
    return burst;
}

void EventStreamReader::settle() {
    if (!waiting()) return;
    if (unread() == 0) parseWaiting();
    if (unread() > 0) {
        if (waiter_) {
            auto p = std::move(*waiter_);
            waiter_.reset();
            ServerSentEvent ev = pop();
            release();
            p.setValue(std::optional<ServerSentEvent>(std::move(ev)));
        } else {
            auto p = std::move(*batchWaiter_);
            batchWaiter_.reset();
            EventBatch batch = popBurst(batchMax_);
            release();
            p.setValue(std::move(batch));
        }
        return;
    }
    if (unparsedAt_ < unparsed_.size()) return;
    if (!failure_ && !ended_) return;
    if (failure_) ended_ = true;
    if (waiter_) {
        auto p = std::move(*waiter_);
        waiter_.reset();
        if (failure_)
            p.setError(failure_);
        else
            p.setValue(std::optional<ServerSentEvent>());
    } else {
        auto p = std::move(*batchWaiter_);
        batchWaiter_.reset();
        if (failure_)
            p.setError(failure_);
        else
            p.setValue(EventBatch());
    }
}

void EventStreamReader::release() {
    parseWaiting();
    if (flow_->isHeld() && unparsedAt_ >= unparsed_.size() && unread() <= request_.maxUnreadEvents / 2 &&
        queue_.heldBytes() <= request_.maxUnreadBytes / 2)
        flow_->hold(false);
}

Future<std::optional<ServerSentEvent>> EventStreamReader::next() {
    if (waiting()) throw std::logic_error("EventStreamReader read while another read is waiting");
    if (stopped_)
        return makeFailedFuture<std::optional<ServerSentEvent>>(
            VexoException::cancel(response_.requestOptions, cancelReason_));
    waiter_.emplace();
    auto f = waiter_->future();
    settle();
    return f;
}

Future<EventBatch> EventStreamReader::nextBatch(std::size_t max) {
    if (waiting()) throw std::logic_error("EventStreamReader read while another read is waiting");
    if (stopped_)
        return makeFailedFuture<EventBatch>(
            VexoException::cancel(response_.requestOptions, cancelReason_));
    batchWaiter_.emplace();
    batchMax_ = max > 0 ? max : 1;
    auto f = batchWaiter_->future();
    settle();
    return f;
}

void EventStreamReader::cancel(const std::string& reason) {
    if (stopped_) return;
    stopped_ = true;
    cancelReason_ = reason;
    queue_.clear();
    head_ = 0;
    unparsed_.clear();
    unparsedAt_ = 0;
    bool wasRunning = !ended_ && !failure_;
    ended_ = true;
    if (wasRunning) flow_->stop(reason);
    subscription_.cancel();
    if (waiter_) {
        auto p = std::move(*waiter_);
        waiter_.reset();
        p.setException(VexoException::cancel(response_.requestOptions, reason));
    }
    if (batchWaiter_) {
        auto p = std::move(*batchWaiter_);
        batchWaiter_.reset();
        p.setException(VexoException::cancel(response_.requestOptions, reason));
    }
}

EventStreamReader::Stats EventStreamReader::stats() const {
    Stats s = stats_;
    s.pauses = flow_->pauses();
    s.resumes = flow_->resumes();
    return s;
}

}  // namespace platform
