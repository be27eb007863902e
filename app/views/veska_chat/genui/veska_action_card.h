#pragma once
// The one place a tool call the assistant proposed is executed: the
// proposal in words, Cancel and the confirm button, and the result line.
// Confirming sends the proposal's own arguments and confirmation token,
// once; Cancel sends nothing. A run that takes longer than the time limit
// reads as timed out (the request itself is not cancelled).
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/ai/veska_tool.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace quorvane {

enum class VeskaCardPhase { pending, running, done, cancelled };

// A card's phase and result, kept by its host under the card's identity so
// that a card drawn again (the transcript rebuilt around it) goes on where
// it was, a run in flight included.
struct VeskaActionCardState {
    VeskaCardPhase phase = VeskaCardPhase::pending;
    std::optional<VeskaToolResult> result;
    // The card now showing this state, told when a run it did not start ends.
    std::function<void()> shown;
    const void* shownBy = nullptr;
};

class VeskaActionCard : public Gtk::Box {
public:
    using Execute = std::function<platform::Future<VeskaToolResult>(
        std::string tool, nlohmann::ordered_json arguments, std::optional<std::string> confirmationToken)>;
    struct Options {
        std::function<void()> onCancel;
        std::function<void(const VeskaToolResult&)> onResult;
        // Told true when a confirmed run starts and false when it ends, for
        // hosts that hold their own work while one runs.
        std::function<void(bool running)> onRunning;
        platform::Duration timeout = std::chrono::seconds(30);
    };

    VeskaActionCard(VeskaToolProposal proposal, Execute onConfirm, Options options,
                    std::shared_ptr<VeskaActionCardState> state = nullptr);
    ~VeskaActionCard() override;

    void confirm();
    void cancel();

    VeskaCardPhase phase() const { return state_->phase; }
    const std::optional<VeskaToolResult>& result() const { return state_->result; }
    Gtk::Button* confirmButton() const { return confirm_; }
    Gtk::Button* cancelButton() const { return cancel_; }

private:
    void rebuild();
    platform::Future<void> run();

    VeskaToolProposal proposal_;
    Execute onConfirm_;
    Options options_;
    std::shared_ptr<VeskaActionCardState> state_;
    Gtk::Button* confirm_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
