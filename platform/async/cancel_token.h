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

    bool operator==(const CancelToken& o) const { return state_ == o.state_; }

private:
    struct State {
        bool cancelled = false;
        std::string reason;
        int nextId = 1;
        std::vector<std::pair<int, std::function<void(const std::string&)>>> listeners;
    };
    std::shared_ptr<State> state_;
};

}  // namespace platform
