#pragma once
// Between an answer stream and the conversation: collects tokens and
// thinking pieces and publishes them at a bounded rate, the first token and
// the first thinking piece at once, then at most once per 50 ms on the
// loop's one-shot timer. An answer publication hands over the whole text so
// far; a thinking publication only what arrived since the last one.
#include <functional>
#include <memory>
#include <string>

#include "platform/async/event_loop.h"

namespace quorvane {

class VeskaTurnWriter : public std::enable_shared_from_this<VeskaTurnWriter> {
public:
    static constexpr platform::Duration kFlushDelay = std::chrono::milliseconds(50);

    struct Callbacks {
        // False: the answer message is gone from the conversation.
        std::function<bool(const std::string& wholeAnswer)> publishAnswer;
        std::function<void(const std::string& newThinking)> publishThinking;
        std::function<void()> onFirstToken;
        std::function<bool()> isMounted;
    };

    static std::shared_ptr<VeskaTurnWriter> create(Callbacks callbacks);
    ~VeskaTurnWriter();

    // Whether the caller should keep feeding tokens.
    bool addToken(const std::string& token);
    void addThinking(const std::string& piece);
    void flush();
    // Refuses everything afterwards; does not flush.
    void dispose();
    bool hasText() const { return !answer_.empty(); }

    bool detached() const { return detached_; }
    bool flushPending() const { return timer_.isActive(); }

private:
    explicit VeskaTurnWriter(Callbacks callbacks) : callbacks_(std::move(callbacks)) {}
    void schedule();

    Callbacks callbacks_;
    std::string answer_;
    std::string pendingThinking_;
    bool answerDirty_ = false;
    bool thinkingStarted_ = false;
    bool detached_ = false;
    bool disposed_ = false;
    platform::TimerHandle timer_;
};

}  // namespace quorvane
