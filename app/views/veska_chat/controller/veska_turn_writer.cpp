#include "app/views/veska_chat/controller/veska_turn_writer.h"

namespace quorvane {

std::shared_ptr<VeskaTurnWriter> VeskaTurnWriter::create(Callbacks callbacks) {
    return std::shared_ptr<VeskaTurnWriter>(new VeskaTurnWriter(std::move(callbacks)));
}

VeskaTurnWriter::~VeskaTurnWriter() { timer_.cancel(); }

bool VeskaTurnWriter::addToken(const std::string& token) {
    if (detached_ || disposed_) return false;
    const bool wasEmpty = answer_.empty();
    answer_ += token;
    answerDirty_ = true;
    if (wasEmpty) {
        flush();
        if (callbacks_.onFirstToken) callbacks_.onFirstToken();
    } else {
        schedule();
    }
    return !detached_;
}

void VeskaTurnWriter::addThinking(const std::string& piece) {
    if (piece.empty() || disposed_) return;
    pendingThinking_ += piece;
    if (thinkingStarted_) {
        schedule();
    } else {
        thinkingStarted_ = true;
        flush();
    }
}

void VeskaTurnWriter::schedule() {
    if (timer_.isActive()) return;
    timer_ = platform::EventLoop::current().postDelayed(kFlushDelay, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->flush();
    });
}

void VeskaTurnWriter::flush() {
    timer_.cancel();
    timer_ = {};
    if (callbacks_.isMounted && !callbacks_.isMounted()) return;
    if (!pendingThinking_.empty()) {
        std::string thinking;
        thinking.swap(pendingThinking_);
        if (callbacks_.publishThinking) callbacks_.publishThinking(thinking);
    }
    if (!answerDirty_ || detached_) return;
    answerDirty_ = false;
    if (callbacks_.publishAnswer && !callbacks_.publishAnswer(answer_)) detached_ = true;
}

void VeskaTurnWriter::dispose() {
    disposed_ = true;
    timer_.cancel();
}

}  // namespace quorvane
