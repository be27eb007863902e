#pragma once
// The timing of one assistant turn from the member's send: named milestones
// (first feedback, first thinking, first token, first surface, done) in
// milliseconds since the send, each recorded once, and one tracing
// transaction per turn with a span and a measurement per milestone.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/async/event_loop.h"
#include "platform/sentry/transaction.h"

namespace quorvane {

enum class VeskaSurface { general, caseChat };

inline constexpr const char* kVeskaFirstFeedback = "veska.first_feedback";
inline constexpr const char* kVeskaFirstThinking = "veska.first_thinking";
inline constexpr const char* kVeskaFirstToken = "veska.first_token";
inline constexpr const char* kVeskaFirstSurface = "veska.first_surface";
inline constexpr const char* kVeskaDone = "veska.done";

class VeskaTurnTiming {
public:
    // Runs the callback at the end of the next rendered frame; false when no
    // rendering runs (then the mark is made at once).
    using FrameHook = std::function<bool(std::function<void()> afterFrame)>;

    explicit VeskaTurnTiming(VeskaSurface surface, FrameHook frameHook = {});
    VeskaTurnTiming(const VeskaTurnTiming&) = delete;
    VeskaTurnTiming& operator=(const VeskaTurnTiming&) = delete;

    void start(VeskaSurface surface);
    void mark(const std::string& name);
    void markFirstFeedbackAfterFrame();
    void finish(bool ok = true);

    VeskaSurface surface() const { return surface_; }
    platform::WallTime startedAt() const { return startedAt_; }
    bool finished() const { return state_->finished; }
    const std::map<std::string, std::int64_t>& marks() const { return state_->marks; }
    const platform::sentry::Transaction& transaction() const { return state_->transaction; }

private:
    // Shared with a pending frame callback, which may outlive a turn replaced meanwhile.
    struct State {
        bool finished = false;
        platform::MonoTime startMono{};
        platform::WallTime startWall{};
        std::map<std::string, std::int64_t> marks;
        platform::sentry::Transaction transaction;
        void mark(const std::string& name);
    };

    VeskaSurface surface_;
    FrameHook frameHook_;
    platform::WallTime startedAt_{};
    std::shared_ptr<State> state_;
};

}  // namespace quorvane
