#pragma once
// A cancellation signal with a reason, shared by whoever holds a copy.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class CancelToken {
public:
    CancelToken();

    // Cancels once; later calls are ignored. Listeners run synchronously here.
    void cancel(std::string reason = "cancelled");
    bool isCancelled() const;
    std::optional<std::string> reason() const;
    // Throws CancelledError with the reason when cancelled.
    void throwIfCancelled() const;

    // Runs `f` when cancelled (at once when already cancelled). The returned
    // id removes the listener.
    int onCancel(std::function<void(const std::string& reason)> f) const;
    void removeListener(int id) const;
    // Listeners waiting for the cancel.
    std::size_t listenerCount() const { return state_->listeners.size(); }

    bool operator==(const CancelToken& o) const { return state_ == o.state_; }

    // A token cancelled as soon as either is. Its listeners on them go with
    // its last copy, so joining a long-lived token per request leaves
    // nothing behind on it.
    static CancelToken joined(const CancelToken& a, const CancelToken& b);

private:
    struct State {
        bool cancelled = false;
        std::string reason;
        int nextId = 1;
        std::vector<std::pair<int, std::function<void(const std::string&)>>> listeners;
        // The tokens this one listens to, with its listener's id on each:
        // held, so that a join of joins keeps its whole chain.
        std::vector<std::pair<std::shared_ptr<State>, int>> parents;
        State() = default;
        State(const State&) = delete;
        State& operator=(const State&) = delete;
        ~State();
    };
    explicit CancelToken(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace platform
