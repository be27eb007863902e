#pragma once
// The words the member reads about a tool call: an action card's headline
// and confirm label, its preview rows, whether it writes anything, and the
// line that reports the outcome. Pure functions.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/models/ai/veska_tool.h"

namespace quorvane {

struct VeskaPreviewRow {
    std::string label;
    std::string value;
    bool operator==(const VeskaPreviewRow&) const = default;
};

class VeskaToolCopy {
public:
    static std::string headline(const VeskaToolProposal& proposal);
    static std::string confirmLabel(const VeskaToolProposal& proposal);
    static std::string effectLine(const std::optional<std::string>& effect, std::optional<bool> isWrite);
    static std::vector<VeskaPreviewRow> previewRows(const nlohmann::ordered_json& preview, bool hideOptionLists);
    static std::string resultLine(const VeskaToolResult& result, const VeskaToolProposal& proposal);
    static std::string humanizeFieldName(const std::string& key);
    static std::string humanizeToolName(const std::string& tool);
    static std::string formatFieldValue(const nlohmann::ordered_json& value);

    static constexpr const char* kReadOnlyEffect = "This only looks something up. Nothing in Quorvane changes.";
    static constexpr const char* kWriteEffect =
        "This makes a change in Quorvane in your name. Nothing happens until you confirm.";
};

}  // namespace quorvane
