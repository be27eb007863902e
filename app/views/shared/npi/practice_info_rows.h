#pragma once
// What the practice information card shows of the enrichment a place lookup
// added to a practice address, read leniently: a value of an unexpected type
// is shown when it can be (a whole-number rating, a count sent as a real
// number) and left out when it cannot. Links open only when safe.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace quorvane {

struct PracticeInfoLink {
    std::string shown;
    // What a tap opens; none when the value is not safe to open.
    std::optional<std::string> uri;
};

struct PracticeInfoRows {
    std::optional<PracticeInfoLink> phone;
    std::optional<PracticeInfoLink> website;
    // "4.5 ★ (120 reviews)"
    std::optional<std::string> rating;
    bool hours = false;
    // With hours: none shows "Available".
    std::optional<bool> openNow;
    std::optional<std::string> status;
    bool statusOperational = false;

    static PracticeInfoRows from(const nlohmann::ordered_json& data);
};

// "tel:" and the number when it holds digits, "+", spaces, brackets and "-"
// alone (at least one digit); none otherwise.
std::optional<std::string> practicePhoneUri(const std::string& phone);
// The address itself when it parses as http or https with a host; with
// "https://" in front when it has no scheme at all; none otherwise.
std::optional<std::string> practiceWebsiteUri(const std::string& website);
// The address without a leading "http://" or "https://".
std::string practiceWebsiteShown(const std::string& website);

}  // namespace quorvane
