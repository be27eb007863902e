#pragma once
// What attaching an NPI to the member came to.
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

enum class NpiOutcome {
    verified,
    nameMismatch,
    notDental,
    notFound,
    rateLimited,
    registryUnavailable,
    claimed,
    invalid,
    error,
};

// The server's outcome text; anything unknown (or none) is `error`.
// `claimed` and `invalid` come only from statuses.
NpiOutcome npiOutcomeFromServer(std::optional<std::string_view> text);

struct NpiAttachResult {
    NpiOutcome outcome = NpiOutcome::error;
    std::optional<std::string> displaySpecialtyLabel;  // only for verified
    bool operator==(const NpiAttachResult&) const = default;
};

}  // namespace quorvane
