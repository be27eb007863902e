#pragma once
// The member's privacy choices as the privacy endpoint keeps them. The
// wiring fills the provider from the privacy controls; its readers treat a
// value that is loading or failed as absent and keep their own defaults.
#include <nlohmann/json_fwd.hpp>

#include <string>

#include "platform/state/provider_types.h"

namespace quorvane {

// Who may start a conversation with the member.
enum class WhoCanMessage { everyone, following, nobody };
// Where a new case goes by default: only the spaces the member picks, or
// the feed as well.
enum class CaseAudience { spaces, feed };

// The wire word of each value and the label the choice row shows.
const char* wireWord(WhoCanMessage value);
const char* label(WhoCanMessage value);
const char* wireWord(CaseAudience value);
// Exact, case-sensitive matches of the wire word; anything else (another
// word, a value that is not text) gives the fallback.
WhoCanMessage parseWhoCanMessage(const nlohmann::ordered_json& value);
CaseAudience parseCaseAudience(const nlohmann::ordered_json& value);

struct PrivacyChoices {
    bool searchable = true;
    WhoCanMessage whoCanMessage = WhoCanMessage::everyone;
    CaseAudience defaultCaseAudience = CaseAudience::spaces;
    bool operator==(const PrivacyChoices&) const = default;

    // A "searchable" that is neither absent, null nor a boolean fails the
    // whole read (std::invalid_argument).
    static PrivacyChoices fromJson(const nlohmann::ordered_json& data);
};

extern const platform::FutureProvider<PrivacyChoices> privacyChoicesProvider;

}  // namespace quorvane
