#pragma once
// The texts a poll card shows: turnout, closing time, footer, an option's
// percentage and the hint while results are hidden.
#include <optional>
#include <string>

#include "app/models/space_poll/space_poll.h"
#include "platform/time/date_time.h"

namespace quorvane {

// "0 votes", "1 vote", "1 voter", "4 voters" (voters in a multiple-choice poll).
std::string pollTurnoutLabel(const SpacePoll& poll);
// "Closing now" under a minute (the past included), else "Closes in" the
// whole days, hours or minutes left.
std::string pollClosesInLabel(const platform::DateTime& closesAt, const platform::DateTime& now);
// The turnout, then "Final results" and "Ended" with the day for a closed
// poll, or the closing time of an open one, joined with " · ".
std::string pollFooterLabel(const SpacePoll& poll, const platform::DateTime& now);
// The option's share as a whole percentage, halves away from zero: "13%".
std::string pollPercentLabel(const SpacePoll& poll, const SpacePollOption& option);
// None while results are visible.
std::optional<std::string> pollHiddenResultsHint(const SpacePoll& poll);

}  // namespace quorvane
