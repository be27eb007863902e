#pragma once
// The title a shareable case card carries: the case title's pieces without
// their dates.
#include <optional>
#include <string>

namespace quorvane {

struct ExportCardTitle {
    // Pieces split at "·", "•" or "|", each without dates and the
    // punctuation they leave, empty ones dropped, joined with " · ";
    // "Case" when nothing is left. A suffix follows after " · ".
    static std::string fromCase(const std::string& caseTitle, bool derived = false,
                                const std::optional<std::string>& suffix = std::nullopt);
};

}  // namespace quorvane
