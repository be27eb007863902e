#pragma once
// A plan of several steps that the server authors and advances one
// confirmation at a time, the step it waits for, and the outcome of every
// call of the plans API.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/time/date_time.h"

namespace quorvane {

struct VeskaPlanPrompt {
    std::string key;
    std::optional<std::int64_t> index;
    std::optional<std::string> tool;
    std::optional<std::string> summary;
    std::optional<nlohmann::ordered_json> preview;
    std::optional<std::string> confirmationToken;

    // None for a value that is not an object or has no key.
    static std::optional<VeskaPlanPrompt> fromJson(const nlohmann::ordered_json& value);
    bool operator==(const VeskaPlanPrompt&) const = default;
};

struct VeskaPlan {
    std::string planId;
    std::optional<std::string> title;
    std::string mode = "per_step_confirm";
    std::string status = "active";
    std::int64_t cursor = 0;
    std::int64_t roundsUsed = 0;
    std::int64_t roundLimit = 0;  // 0: no limit shown
    std::vector<nlohmann::ordered_json> steps;
    std::optional<VeskaPlanPrompt> step;
    std::optional<platform::DateTime> expiresAt;
    std::optional<std::string> error;
    bool roundLimitReached = false;
    std::int64_t revision = 0;

    // None when the object has no plan id.
    static std::optional<VeskaPlan> fromJson(const nlohmann::ordered_json& object, bool roundLimitReached = false);

    bool isActive() const { return status == "active"; }
    bool isDone() const { return status == "done"; }
    bool isCancelled() const { return status == "cancelled"; }
    bool isStalled() const { return status == "stalled"; }
    bool hasStepFailure() const;
    bool canResume() const { return isStalled() && hasStepFailure(); }

    VeskaPlan copyWith(std::int64_t newRevision) const;
    // The plan as the plan stepper's data.
    nlohmann::ordered_json toStepperData() const;

    bool operator==(const VeskaPlan&) const = default;
};

struct VeskaPlanOk {
    VeskaPlan plan;
    bool operator==(const VeskaPlanOk&) const = default;
};
// The plan is gone; its holder removes it and shows the message.
struct VeskaPlanDropped {
    std::string message;
    bool operator==(const VeskaPlanDropped&) const = default;
};
// Refused; with `refetch` the holder reads the plan again first.
struct VeskaPlanRefused {
    std::string message;
    bool refetch = false;
    bool operator==(const VeskaPlanRefused&) const = default;
};

using VeskaPlanOutcome = std::variant<VeskaPlanOk, VeskaPlanDropped, VeskaPlanRefused>;

}  // namespace quorvane
