#pragma once
// The members the about-you step suggests to the signed-in member, as the
// backend ranks them; also the people-you-may-know row of Discover.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

#include "platform/state/future_provider.h"

namespace quorvane {

struct AboutYouSuggestion {
    std::string id;
    std::string name;
    std::optional<std::string> credential;
    std::optional<std::string> specialty;
    std::optional<std::string> photoUrl;
    std::string reason;
    std::string reasonLabel;
    bool operator==(const AboutYouSuggestion&) const = default;

    // None for a row without an id; "A colleague" when both name parts are blank.
    static std::optional<AboutYouSuggestion> tryParse(const nlohmann::ordered_json& row);
};

inline constexpr int kAboutYouSuggestionLimit = 12;

// The about-you backend's suggestions (aboutYouApiProvider), at most 12; a
// missing endpoint or any failure gives none. Dropped when nothing watches it.
extern const platform::FutureProvider<std::vector<AboutYouSuggestion>> aboutYouSuggestionsProvider;

}  // namespace quorvane
