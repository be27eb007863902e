#pragma once
// The steps of every write card: the member edits, the server previews what
// the write would do ("Checking…"), the member confirms the held proposal in
// the action card, the write is done. A card keeps its own fields and checks;
// the flow keeps the phase, the error of the last preview and the proposal.
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

#include "app/views/veska_chat/genui/dental_catalog.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace quorvane {

class VeskaWriteControls;

enum class VeskaWritePhase { editing, previewing, confirming, done };

class VeskaWriteFlow {
public:
    // `changed` runs after every change of phase, error or proposal (the
    // card redraws from the flow there).
    VeskaWriteFlow(VeskaWriteControls& controls, VeskaPreviewTool previewTool, VeskaRunTool runTool,
                   std::function<void()> changed);
    VeskaWriteFlow(const VeskaWriteFlow&) = delete;
    VeskaWriteFlow& operator=(const VeskaWriteFlow&) = delete;

    VeskaWritePhase phase() const { return phase_; }
    bool editing() const { return phase_ == VeskaWritePhase::editing; }
    bool previewing() const { return phase_ == VeskaWritePhase::previewing; }
    bool confirming() const { return phase_ == VeskaWritePhase::confirming; }
    // Editing or waiting for the preview: the card's fields are still its own.
    bool open() const { return editing() || previewing(); }
    const std::optional<std::string>& error() const { return error_; }
    const std::optional<VeskaToolProposal>& proposal() const { return proposal_; }

    // Previews `arguments` for `tool` (only while editing). A proposal is held
    // in the action card; a refusal goes back to editing with its message.
    // With `canGoBack` the action card's Cancel leads back to editing;
    // without it a cancelled or failed run stays on show.
    platform::Future<void> review(nlohmann::ordered_json arguments, std::string tool, bool canGoBack = true);
    // Back to editing from the held proposal, dropping it; not while a
    // confirmed write runs, whose outcome is still to be shown.
    void back();
    // What the card resets of its own when the member goes back (before it
    // redraws).
    void onBack(std::function<void()> reset) { onBack_ = std::move(reset); }
    // A card's own check refused the entries before any preview.
    void fail(std::string message);

private:
    VeskaWriteControls& controls_;
    VeskaPreviewTool previewTool_;
    VeskaRunTool runTool_;
    std::function<void()> changed_;
    std::function<void()> onBack_;
    VeskaWritePhase phase_ = VeskaWritePhase::editing;
    std::optional<std::string> error_;
    std::optional<VeskaToolProposal> proposal_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
