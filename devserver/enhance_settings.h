#pragma once
// How the local backend's photo enhancement behaves: what the capability
// probe answers, whether previews are served, and how long after finalize
// a stored photo stays "pending" before its enhanced version appears.
#include <cstdint>
#include <optional>
#include <string>

namespace quorvane::devserver {

struct EnhanceSettings {
    // GET /photos/enhance_preview: "on" {"enabled": true}, "off"
    // {"enabled": false}, or the status 404 or 503.
    std::string probe = "on";
    // POST /photos/enhance_preview answers 503 "pipeline_unavailable".
    bool previewUnavailable = false;
    // Seconds on the server's clock from finalize to the enhanced version.
    std::int64_t readyAfterSeconds = 5;
};

// Applies the setting `name` ("enhance-probe", "enhance-preview",
// "enhance-delay"); none when the name is not one of them, else an error
// text or "".
std::optional<std::string> applyEnhanceSetting(EnhanceSettings& settings, const std::string& name,
                                               const std::string& value, const std::string& origin);

}  // namespace quorvane::devserver
