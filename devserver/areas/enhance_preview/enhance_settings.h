#pragma once
// How the local backend's photo enhancement behaves: what the capability
// probe answers, whether previews are served, and how long after finalize
// a stored photo stays "pending" before its enhanced version appears.
#include "devserver/server/area.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

// The settings "enhance-probe", "enhance-preview" and "enhance-delay"
// (the enhance area takes them; the photos area reads them too).
std::vector<AreaSetting> enhanceSettingDeclarations();
EnhanceSettings enhanceSettingsFrom(const AreaSettings& settings);
// The same as those settings' values (tests that serve a given enhancement).
std::map<std::string, std::string> enhanceSettingValues(const EnhanceSettings& settings);

}  // namespace quorvane::devserver
