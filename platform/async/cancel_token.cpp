#include "platform/async/cancel_token.h"

#include <algorithm>

#include "platform/async/errors.h"

namespace platform {

CancelToken::CancelToken() : state_(std::make_shared<State>()) {}

CancelToken::State::~State() {
    for (auto& [parent, id] : parents) {
        auto& l = parent->listeners;
        const int mine = id;
        l.erase(std::remove_if(l.begin(), l.end(), [mine](const auto& p) { return p.first == mine; }), l.end());
    }
}

CancelToken CancelToken::joined(const CancelToken& a, const CancelToken& b) {
    if (a == b) return a;
    CancelToken out;
    for (const CancelToken* parent : {&a, &b}) {
        if (parent->isCancelled()) {
            out.cancel(parent->state_->reason);
            return out;
        }
    }
    std::weak_ptr<State> weak = out.state_;
    for (const CancelToken* parent : {&a, &b}) {
        const int id = parent->onCancel([weak](const std::string& reason) {
            if (auto state = weak.lock()) CancelToken(std::move(state)).cancel(reason);
        });
        out.state_->parents.emplace_back(parent->state_, id);
    }
    return out;
}

void CancelToken::cancel(std::string reason) {
    if (state_->cancelled) return;
    state_->cancelled = true;
    state_->reason = std::move(reason);
    auto listeners = std::move(state_->listeners);
    state_->listeners.clear();
    for (auto& [id, f] : listeners) f(state_->reason);
}

bool CancelToken::isCancelled() const { return state_->cancelled; }

std::optional<std::string> CancelToken::reason() const {
    if (!state_->cancelled) return std::nullopt;
    return state_->reason;
}

void CancelToken::throwIfCancelled() const {
    if (state_->cancelled) throw CancelledError(state_->reason);
}

int CancelToken::onCancel(std::function<void(const std::string&)> f) const {
    if (state_->cancelled) {
        f(state_->reason);
        return 0;
    }
    int id = state_->nextId++;
    state_->listeners.emplace_back(id, std::move(f));
    return id;
}

void CancelToken::removeListener(int id) const {
    auto& l = state_->listeners;
    l.erase(std::remove_if(l.begin(), l.end(), [id](const auto& p) { return p.first == id; }), l.end());
}

}  // namespace platform
