#pragma once
// One release of the changelog and its lines. Read leniently: a release
// without a date or without a line worth showing reads as nothing and is
// dropped; only a present value of the wrong type (a headline or summary
// that is not text) fails the reading (std::invalid_argument).
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

#include "platform/time/date_time.h"

namespace quorvane {

struct ChangelogItem {
    std::string summary;                 // trimmed, never empty
    std::vector<std::string> platforms;  // trimmed, non-empty, in order, duplicates kept

    static std::optional<ChangelogItem> fromJson(const nlohmann::ordered_json& json);
    // "Web", "iPhone", "Android" and "Desktop" for the platforms that have one.
    std::vector<std::string> platformLabels() const;
    std::string toString() const;
    bool operator==(const ChangelogItem&) const = default;
};

struct ChangelogEntry {
    platform::DateTime date;  // midnight UTC of the release's day
    std::optional<std::string> headline;
    std::vector<ChangelogItem> items;  // never empty

    static std::optional<ChangelogEntry> fromJson(const nlohmann::ordered_json& json);
    // "May 2" for the 2nd of May.
    std::string dateLabel() const;
    std::string toString() const;
    bool operator==(const ChangelogEntry&) const = default;
};

// "January" .. "December" for the months 1 .. 12.
const std::string& englishMonthName(int month);

}  // namespace quorvane
