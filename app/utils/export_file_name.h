#pragma once
// The name a downloaded export may be saved under when the server proposes
// one: only a bare base name is kept.
#include <string>
#include <string_view>

namespace quorvane {

inline constexpr std::size_t kMaxExportFileNameBytes = 120;

// `proposed` reduced to its base name without control characters or
// leading dots, at most 120 bytes, ending in "." and `format`; else
// `fallbackStem` + "." + `format`.
std::string safeExportFileName(std::string_view proposed, const std::string& format, std::string_view fallbackStem);

}  // namespace quorvane
