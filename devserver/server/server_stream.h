#pragma once
// A server stream as an area writes it: a gRPC server stream or a REST
// stream of server-sent events. The area opens it in a handler (under the
// store's lock, after the access check) and writes to it afterwards from a
// thread or timer of its own, without the lock; the server's transport
// sends what is queued. The queue is bounded: while it is full, write()
// waits, so a client that reads slowly holds its writer back instead of
// growing the server's memory. A stream is over once the client goes, the
// server stops, or the area finishes it and the rest is sent.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::devserver {

// What the server holds of every open stream, whatever it carries.
class StreamControl {
public:
    virtual ~StreamControl() = default;
    // The client went or the server stops: the stream ends at once, queued
    // messages are dropped.
    virtual void cancel() = 0;
    virtual bool over() const = 0;
};

template <class Message>
class ServerStream final : public StreamControl {
public:
    // At most `capacity` messages wait unsent.
    explicit ServerStream(std::size_t capacity = 16) : capacity_(capacity == 0 ? 1 : capacity) {}

    // Queues `message`, waiting while the queue is full; false once the
    // stream is over (nothing more will be sent: the writer stops).
    bool write(Message message) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return closed_ || finishing_ || queue_.size() < capacity_; });
        if (closed_ || finishing_) return false;
        queue_.push_back(std::move(message));
        changed_.notify_all();
        return true;
    }
    // The same without waiting: false when the queue is full or the stream over.
    bool tryWrite(Message message) {
        std::lock_guard lock(mutex_);
        if (closed_ || finishing_ || queue_.size() >= capacity_) return false;
        queue_.push_back(std::move(message));
        changed_.notify_all();
        return true;
    }
    // Ends the stream once what is queued has been sent.
    void finish() {
        std::lock_guard lock(mutex_);
        finishing_ = true;
        changed_.notify_all();
    }
    // Waits `duration` unless the stream ends first; false when it has: a
    // writer's delay between messages that a leaving client cuts short.
    bool sleepFor(std::chrono::milliseconds duration) {
        std::unique_lock lock(mutex_);
        return !changed_.wait_for(lock, duration, [&] { return closed_; });
    }
    // Runs `callback` once the stream is over (at once if it is), on the
    // thread that ends it.
    void onClose(std::function<void()> callback) {
        {
            std::lock_guard lock(mutex_);
            if (!closed_) {
                closeCallbacks_.push_back(std::move(callback));
                return;
            }
        }
        callback();
    }
    bool over() const override {
        std::lock_guard lock(mutex_);
        return closed_;
    }

    // The transport's side.
    enum class Next { message, idle, end };
    // The next message to send, waiting up to `wait` for one: idle when none
    // came (the transport looks whether its client is still there), end once
    // the stream is over or finished and sent.
    Next take(Message& out, std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, wait, [&] { return closed_ || finishing_ || !queue_.empty(); });
        if (closed_) return Next::end;
        if (queue_.empty()) {
            if (!finishing_) return Next::idle;
            lock.unlock();
            cancel();
            return Next::end;
        }
        out = std::move(queue_.front());
        queue_.pop_front();
        changed_.notify_all();
        return Next::message;
    }
    void cancel() override {
        std::vector<std::function<void()>> callbacks;
        {
            std::lock_guard lock(mutex_);
            if (closed_) return;
            closed_ = true;
            queue_.clear();
            callbacks.swap(closeCallbacks_);
            changed_.notify_all();
        }
        for (auto& callback : callbacks) callback();
    }

private:
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Message> queue_;
    bool finishing_ = false;
    bool closed_ = false;
    std::vector<std::function<void()>> closeCallbacks_;
};

// One event of a REST event stream.
struct SseEvent {
    std::string event;  // empty: the default type ("message")
    std::string id;     // empty: none
    std::string data;   // may hold line breaks: each line goes as its own "data:" line
    std::optional<int> retryMs;
    // Set: sent as it is, in place of the fields above (an area that writes
    // its own frames: comments, CR LF line ends, a frame cut short).
    std::string rawText;

    static SseEvent raw(std::string text) {
        SseEvent e;
        e.rawText = std::move(text);
        return e;
    }
    // The event as it goes on the wire, blank line included.
    std::string wire() const;
};

using SseStream = ServerStream<SseEvent>;

// The streams the server has open, so that stopping ends them all.
class OpenStreams {
public:
    // A stream added after stop() is cancelled at once.
    void add(const std::shared_ptr<StreamControl>& stream);
    // Cancels every open stream; later ones too, until reopen().
    void cancelAll();
    void reopen();

private:
    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<StreamControl>> streams_;
    bool stopped_ = false;
};

}  // namespace quorvane::devserver
