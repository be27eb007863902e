#pragma once
// The title a shareable case card carries: the case title's pieces without
// their dates, and the second line a derived title ends with.
#include <optional>
#include <string>

namespace quorvane {

struct ExportCardTitle {
    std::string title;
    std::optional<std::string> secondLine;

    // The text without the dates it holds (2024-05-01, 5/1/24, March 3rd,
    // 2024, 3 Mar, May 2024) and what they leave behind; a text without
    // dates comes back only trimmed.
    static std::string stripDates(const std::string& text);
    // Pieces split at "·", "•" or "|", each without dates, empty ones
    // dropped, joined with " · "; "Case" when nothing is left. A derived
    // title whose last piece is the suffix keeps it as the second line.
    static ExportCardTitle fromCase(const std::string& title, const std::optional<std::string>& titleSuffix = std::nullopt,
                                    bool titleIsDerived = false);

    bool operator==(const ExportCardTitle&) const = default;
};

}  // namespace quorvane
