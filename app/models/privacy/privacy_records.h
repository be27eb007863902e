#pragma once
// The privacy controls' records that other areas read as well: the
// member's privacy choices with their wire words, and one blocked member.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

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

struct BlockedMember {
    std::string id;  // the blocked member's user id
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::optional<std::string> handle;
    bool operator==(const BlockedMember&) const = default;

    // The names present and not blank, else "@" and the handle, else
    // "Quorvane member".
    std::string displayName() const;

    // nullopt for an entry without a non-empty text "id"; a name or handle
    // that is neither text nor null fails the whole read
    // (std::invalid_argument).
    static std::optional<BlockedMember> fromJson(const nlohmann::ordered_json& entry);
};

}  // namespace quorvane
