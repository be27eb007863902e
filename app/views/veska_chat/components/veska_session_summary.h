#pragma once
// The member's conversations with Veska as the history shows them: the
// display title, how long ago each was updated, the day heading it falls
// under, the filter, and the short summaries the floating launcher lists.
// Sessions are the server's objects, carried as they came.
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/time/date_time.h"

namespace quorvane {

// The session list as the server gave it; never changed once published.
using VeskaSessions = std::shared_ptr<const std::vector<nlohmann::ordered_json>>;

// The one empty list, so an empty list compares equal by identity.
const VeskaSessions& veskaNoSessions();

enum class VeskaSessionGroup { today, yesterday, previous7Days, older };

// "Today", "Yesterday", "Previous 7 days", "Older".
std::string veskaSessionGroupLabel(VeskaSessionGroup group);

struct VeskaSessionSummary {
    std::string id;
    std::string title;
    std::optional<std::string> updatedAgo;
    bool operator==(const VeskaSessionSummary&) const = default;

    // "title" when it is text that is not blank, else "Untitled chat".
    static std::string titleOf(const nlohmann::ordered_json& session);
    // "5 minutes ago" against `now`; none without a readable "updatedAt".
    static std::optional<std::string> updatedAgoOf(const nlohmann::ordered_json& session,
                                                   std::optional<platform::DateTime> now = std::nullopt);
    // One per session whose "id" is text that is not empty, in order.
    static std::vector<VeskaSessionSummary> fromSessions(const std::vector<nlohmann::ordered_json>& sessions);
};

// The session's "id", or "" when it has none.
std::string veskaSessionIdOf(const nlohmann::ordered_json& session);

// The day heading of a session updated at "updatedAt", against `now`.
VeskaSessionGroup veskaSessionGroupOf(const nlohmann::ordered_json& session, const platform::DateTime& now);

// The relative-time phrase for `elapsed` milliseconds ("a moment ago").
std::string veskaAgoPhrase(std::int64_t elapsedMs);

// The sessions a filter text lists: every one for a blank filter, else those
// whose display title holds the filter, case folded.
std::vector<nlohmann::ordered_json> veskaFilterSessions(const std::vector<nlohmann::ordered_json>& sessions,
                                                        const std::string& filter);

}  // namespace quorvane
