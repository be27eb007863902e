#include "app/views/veska_chat/genui/veska_preview.h"

namespace quorvane {

platform::Future<VeskaPreviewOutcome> requestVeskaPreview(nlohmann::ordered_json arguments, VeskaPreviewTool previewTool,
                                                          std::string tool) {
    if (tool.find_first_not_of(" \t\r\n") == std::string::npos || !previewTool)
        co_return VeskaPreviewOutcome{std::nullopt, VeskaPreviewOutcome::kNoTool};
    std::optional<VeskaToolProposal> proposal;
    try {
        auto previewing = previewTool(tool, std::move(arguments));
        proposal = co_await std::move(previewing);
    } catch (...) {
        co_return VeskaPreviewOutcome{std::nullopt, VeskaPreviewOutcome::kFailed};
    }
    if (!proposal || proposal->tool.empty()) co_return VeskaPreviewOutcome{std::nullopt, VeskaPreviewOutcome::kUnusable};
    co_return VeskaPreviewOutcome{std::move(proposal), std::nullopt};
}

}  // namespace quorvane
