#pragma once
// Back-pressure for a streamed answer. The reader of the answer holds the
// flow while it has too much unread; the wire also waits on its own while
// more than a window of delivered bytes has not been taken in. A held wire
// is paused (libcurl stops reading the socket, so the server's sends back
// up) and resumed when the reader catches up. Also carries the reader's
// wish to stop the transfer.
//
// held(), consumed() and stop() belong to the loop thread; the counters may
// be read anywhere.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

namespace http_detail {
struct FlowAccess;
}

class StreamFlow {
public:
    explicit StreamFlow(std::size_t byteWindow = 256 * 1024) : window_(static_cast<std::int64_t>(byteWindow)) {}
    StreamFlow(const StreamFlow&) = delete;
    StreamFlow& operator=(const StreamFlow&) = delete;

    // The reader has too much unread (true) or caught up (false).
    void hold(bool held);
    // The reader took in `bytes` of delivered body.
    void consumed(std::size_t bytes);
    // Ends the transfer as cancelled with `reason`.
    void stop(const std::string& reason);

    bool isHeld() const { return held_.load(); }
    // Times the wire was paused and resumed.
    int pauses() const { return pauses_.load(); }
    int resumes() const { return resumes_.load(); }
    // Body bytes delivered to the loop and not yet taken in.
    std::int64_t outstanding() const { return outstanding_.load(); }

private:
    friend struct http_detail::FlowAccess;
    bool mustWait() const { return held_.load() || outstanding_.load() > window_; }
    void wakeIfWaiting();

    const std::int64_t window_;
    std::atomic<bool> held_{false};
    std::atomic<std::int64_t> outstanding_{0};
    std::atomic<bool> wirePaused_{false};
    std::atomic<int> pauses_{0};
    std::atomic<int> resumes_{0};
    // Set on the loop thread by whoever starts the transfer.
    std::function<void()> wake_;
    std::function<void(const std::string&)> stop_;
    std::string stopReason_;
    bool stopped_ = false;
};

}  // namespace platform
