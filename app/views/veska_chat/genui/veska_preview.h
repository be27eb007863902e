#pragma once
// The one server preview every write card asks for before anything is
// written: a proposal carrying the server's confirmation token, or a
// sentence saying why there is nothing to confirm. It never writes and
// never fails.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "app/views/veska_chat/genui/dental_catalog.h"

namespace quorvane {

struct VeskaPreviewOutcome {
    std::optional<VeskaToolProposal> proposal;
    std::optional<std::string> message;

    static constexpr const char* kNoTool = "Veska did not say what this would do, so there is nothing to confirm.";
    static constexpr const char* kUnusable = "Veska could not set that up. Check the details and try again.";
    static constexpr const char* kFailed = "That didn't go through. Check your connection and try again.";
};

platform::Future<VeskaPreviewOutcome> requestVeskaPreview(nlohmann::ordered_json arguments, VeskaPreviewTool previewTool,
                                                          std::string tool);

}  // namespace quorvane
