#pragma once
// What the assistant proposes to run (a proposal the member confirms), what
// the server already ran while answering (a run) and the answer of an
// execution (a result). Immutable values read from the server's JSON; a
// missing or ill-typed value falls back instead of failing.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quorvane {

struct VeskaToolProposal {
    std::string tool;
    nlohmann::ordered_json arguments = nlohmann::ordered_json::object();
    nlohmann::ordered_json preview = nlohmann::ordered_json::object();
    std::optional<std::string> confirmationToken;
    std::optional<std::string> effect;
    std::optional<std::string> summary;
    // None counts as a write wherever the difference is shown.
    std::optional<bool> isWrite;

    // Tool, arguments, preview, token and effect; no summary or write flag.
    static VeskaToolProposal fromJson(const nlohmann::ordered_json& object);
    // fromJson plus the summary and the write flag.
    static VeskaToolProposal fromServerPreview(const nlohmann::ordered_json& object);
    // snake_case keys; the optional ones only when set.
    nlohmann::ordered_json toJson() const;

    bool operator==(const VeskaToolProposal&) const = default;
};

struct VeskaToolRun {
    std::string tool;
    nlohmann::ordered_json arguments = nlohmann::ordered_json::object();
    nlohmann::ordered_json result = nlohmann::ordered_json::object();
    // As received, an empty text included.
    std::optional<std::string> summary;

    static VeskaToolRun fromJson(const nlohmann::ordered_json& object);
    // The case objects of result["cases"], in order.
    std::vector<nlohmann::ordered_json> cases() const;

    bool operator==(const VeskaToolRun&) const = default;
};

// An "ok" that is neither a boolean nor null: the answer cannot be read.
class VeskaUnreadableResult : public std::runtime_error {
public:
    VeskaUnreadableResult() : std::runtime_error("tool result: ok is not a boolean") {}
};

struct VeskaToolResult {
    bool ok = false;
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    std::optional<std::string> summary;
    std::optional<std::string> error;

    // Throws VeskaUnreadableResult for an "ok" of another type.
    static VeskaToolResult fromJson(const nlohmann::ordered_json& object);
    static VeskaToolResult requestFailed();
    static VeskaToolResult timedOut();
    static VeskaToolResult plainSuccess();

    bool operator==(const VeskaToolResult&) const = default;
};

}  // namespace quorvane
