#include "app/views/spaces/polls/poll_labels.h"

#include "platform/time/date_format.h"

namespace quorvane {

namespace {

constexpr const char* kPollSeparator = " \u00B7 ";

std::string pollCounted(std::int64_t n, const char* unit) {
    return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
}

}  // namespace

std::string pollTurnoutLabel(const SpacePoll& poll) {
    return pollCounted(poll.totalVoters, poll.allowsMultiple ? "voter" : "vote");
}

std::string pollClosesInLabel(const platform::DateTime& closesAt, const platform::DateTime& now) {
    const std::int64_t seconds = closesAt.difference(now).count() / 1000000;
    const std::int64_t minutes = seconds / 60;
    if (minutes < 1) return "Closing now";
    const std::int64_t hours = minutes / 60;
    const std::int64_t days = hours / 24;
    if (days >= 1) return "Closes in " + pollCounted(days, "day");
    if (hours >= 1) return "Closes in " + pollCounted(hours, "hour");
    return "Closes in " + pollCounted(minutes, "minute");
}

std::string pollFooterLabel(const SpacePoll& poll, const platform::DateTime& now) {
    std::string out = pollTurnoutLabel(poll);
    if (poll.isClosed) {
        out += kPollSeparator;
        out += "Final results";
        const auto& ended = poll.closedAt ? poll.closedAt : poll.closesAt;
        if (ended) out += std::string(kPollSeparator) + "Ended " + platform::formatDateSkeleton(ended->toLocal(), "MMMd");
    } else if (poll.closesAt) {
        out += kPollSeparator + pollClosesInLabel(*poll.closesAt, now);
    }
    return out;
}

std::string pollPercentLabel(const SpacePoll& poll, const SpacePollOption& option) {
    // Whole numbers, so that a share of exactly one half rounds up.
    const std::int64_t total = poll.totalVoters;
    std::int64_t percent = 0;
    if (total > 0) {
        const std::int64_t count = std::clamp<std::int64_t>(option.count(), 0, total);
        percent = (count * 200 + total) / (2 * total);
    }
    return std::to_string(percent) + "%";
}

std::optional<std::string> pollHiddenResultsHint(const SpacePoll& poll) {
    if (poll.resultsVisible) return std::nullopt;
    if (poll.resultsVisibility != PollResultsVisibility::afterClose) return std::string("Vote to see results.");
    return std::string(poll.hasVoted() ? "Your vote is in. Results show when the poll closes."
                                       : "Results show when the poll closes.");
}

}  // namespace quorvane
