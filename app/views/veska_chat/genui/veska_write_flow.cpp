#include "app/views/veska_chat/genui/veska_write_flow.h"

#include "app/views/veska_chat/genui/veska_preview.h"
#include "app/views/veska_chat/genui/veska_write_controls.h"

namespace quorvane {

VeskaWriteFlow::VeskaWriteFlow(VeskaWriteControls& controls, VeskaPreviewTool previewTool, VeskaRunTool runTool,
                               std::function<void()> changed)
    : controls_(controls),
      previewTool_(std::move(previewTool)),
      runTool_(std::move(runTool)),
      changed_(std::move(changed)) {}

platform::Future<void> VeskaWriteFlow::review(nlohmann::ordered_json arguments, std::string tool, bool canGoBack) {
    if (!editing()) co_return;
    phase_ = VeskaWritePhase::previewing;
    error_.reset();
    if (changed_) changed_();
    auto alive = lifetime_.token();
    auto previewing = requestVeskaPreview(std::move(arguments), previewTool_, std::move(tool));
    VeskaPreviewOutcome outcome = co_await std::move(previewing);
    if (!alive) co_return;
    if (!outcome.proposal) {
        phase_ = VeskaWritePhase::editing;
        error_ = outcome.message;
        if (changed_) changed_();
        co_return;
    }
    proposal_ = *outcome.proposal;
    phase_ = VeskaWritePhase::confirming;
    std::function<void()> onCancel;
    if (canGoBack) onCancel = lifetime_.guard([this] { back(); });
    auto done = lifetime_.guard([this] {
        if (!confirming()) return;
        phase_ = VeskaWritePhase::done;
        if (changed_) changed_();
    });
    auto changed = lifetime_.guard([this] {
        if (changed_) changed_();
    });
    controls_.hold(std::move(*outcome.proposal), runTool_, std::move(onCancel), std::move(done), std::move(changed));
    if (changed_) changed_();
}

void VeskaWriteFlow::back() {
    if (!confirming() || controls_.running()) return;
    phase_ = VeskaWritePhase::editing;
    proposal_.reset();
    error_.reset();
    controls_.drop();
    if (onBack_) onBack_();
    if (changed_) changed_();
}

void VeskaWriteFlow::fail(std::string message) {
    if (!editing()) return;
    error_ = std::move(message);
    if (changed_) changed_();
}

}  // namespace quorvane
