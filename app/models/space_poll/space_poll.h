#pragma once
// A space poll as the server sends it for the signed-in member: the
// question, two to ten options, the voting and visibility rules, and what
// the server decided for this member (whether results may be shown,
// whether they may manage the poll, which options they voted for).
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/photo/photo_model.h"
#include "platform/time/date_time.h"

namespace quorvane {

enum class PollResultsVisibility { afterVote, afterClose, always };
inline constexpr PollResultsVisibility kPollResultsVisibilities[] = {
    PollResultsVisibility::afterVote, PollResultsVisibility::afterClose, PollResultsVisibility::always};

// "after_vote", "after_close", "always".
std::string_view wireOf(PollResultsVisibility v);
// "After voting", "After the poll closes", "Always".
std::string_view labelOf(PollResultsVisibility v);
// "PollResultsVisibility.afterVote".
std::string toString(PollResultsVisibility v);
// The value whose wire text is `value`; anything else is afterVote.
PollResultsVisibility pollResultsVisibilityFromWire(const nlohmann::ordered_json& value);

struct SpacePollOption {
    std::string id;
    int position = 0;
    std::optional<std::string> label;
    std::optional<PhotoModel> image;
    std::optional<int> voteCount;
    std::optional<std::vector<std::string>> voterIds;

    // A missing or non-text "id" throws json_fields::JsonTypeError; every
    // other field falls back to its default.
    static SpacePollOption fromJson(const nlohmann::ordered_json& json);
    int count() const { return voteCount.value_or(0); }

    friend bool operator==(const SpacePollOption& a, const SpacePollOption& b);
};

struct SpacePoll {
    std::string id;
    std::string spaceId;
    std::string question;
    std::vector<SpacePollOption> options;
    bool allowsMultiple = false;
    PollResultsVisibility resultsVisibility = PollResultsVisibility::afterVote;
    bool isAnonymous = false;
    std::optional<platform::DateTime> closesAt;
    std::optional<platform::DateTime> closedAt;
    bool isClosed = false;
    bool resultsVisible = false;
    int totalVoters = 0;
    std::vector<std::string> myOptionIds;
    bool canManage = false;

    // Options sorted by position. Throws json_fields::JsonTypeError when the
    // poll or an option has no text "id".
    static SpacePoll fromJson(const nlohmann::ordered_json& json);

    bool hasVoted() const { return !myOptionIds.empty(); }
    // The option's share of the voters, in [0, 1]; 0 without voters.
    double shareOf(const SpacePollOption& option) const;
    int topCount() const;
    bool isImagePoll() const;

    // Value equality; the space id takes no part.
    friend bool operator==(const SpacePoll& a, const SpacePoll& b);
};

// One option of a poll being created.
struct NewPollOption {
    std::string id;
    std::optional<std::string> label;
    std::optional<std::string> photoId;

    // "id" always; "label" trimmed, when not blank; "photoId" when set.
    nlohmann::ordered_json toJson() const;
};

// The one error of the poll feature: text meant for the member and the
// HTTP status when a server answer caused it.
class SpacePollException : public std::runtime_error {
public:
    explicit SpacePollException(std::string message, std::optional<int> statusCode = std::nullopt)
        : std::runtime_error(message), message(std::move(message)), statusCode(statusCode) {}
    std::string message;
    std::optional<int> statusCode;

    static constexpr const char* kGeneric = "Something went wrong. Please try again.";
    static constexpr const char* kUnexpected = "Unexpected response from the server.";
    static constexpr const char* kChangedBeforeRetry =
        "This poll was already posted before your latest changes, so they were not applied. Close this window, "
        "then delete the poll from the space and create it again if you want the changes.";
    static constexpr const char* kImageNotUploaded = "An image could not be uploaded. Please try again.";
};

}  // namespace quorvane
