#pragma once
// The backend's triage of a bug report or a feature request, read leniently:
// a missing or oddly typed value never fails a submission the backend has
// already accepted.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace quorvane {

enum class SupportTier { free, individual, practice, school, staff, unknown };

// The tier's name; "" for unknown.
std::string wireName(SupportTier tier);

struct SupportTierParser {
    // Any JSON value: text is trimmed and lower-cased; anything else is unknown.
    static SupportTier parse(const nlohmann::ordered_json& value);
};

struct SupportTriage {
    SupportTier tier = SupportTier::unknown;
    bool escalated = false;
    std::int64_t queuePosition = 0;  // 0: not known
    std::int64_t queueLength = 0;
    std::int64_t responseTargetBusinessDays = 0;  // 0: not known

    // An object; absent keys give unknown, false or 0.
    static SupportTriage fromJson(const nlohmann::ordered_json& object);
    // Any value: only an object gives a record.
    static std::optional<SupportTriage> maybeFromJson(const nlohmann::ordered_json* value);
    nlohmann::ordered_json toJson() const;
    // "SupportTriage(" + the JSON object + ")".
    std::string toString() const;

    static std::int64_t _asInt(const nlohmann::ordered_json& value);
    static bool _asBool(const nlohmann::ordered_json& value);

    friend bool operator==(const SupportTriage&, const SupportTriage&) = default;
};

}  // namespace quorvane
