#pragma once
// Space polls over the shared REST client. Every failure reaches the caller
// as a SpacePollException carrying the server's "error" text when it sent
// one; nothing is reported from here, the poll views say what happened.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/space_poll/space_poll.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace platform {
struct Response;
}

namespace quorvane {

class VexoInstance;

class SpacePollRepository {
public:
    virtual ~SpacePollRepository() = default;
    virtual platform::Future<SpacePoll> createPoll(std::string spaceId, std::string pollId, std::string question,
                                                   std::vector<NewPollOption> options, bool allowsMultiple,
                                                   PollResultsVisibility resultsVisibility, bool isAnonymous,
                                                   std::optional<platform::DateTime> closesAt) = 0;
    virtual platform::Future<SpacePoll> getPoll(std::string pollId, std::string spaceId) = 0;
    virtual platform::Future<SpacePoll> vote(std::vector<std::string> optionIds, std::string pollId,
                                             std::string spaceId) = 0;
    virtual platform::Future<SpacePoll> retractVote(std::string pollId, std::string spaceId) = 0;
    virtual platform::Future<SpacePoll> closePoll(std::string pollId, std::string spaceId) = 0;
    virtual platform::Future<void> deletePoll(std::string pollId, std::string spaceId) = 0;
};

// What a create asked for, compared with a stored poll after a 409.
struct PollCreateRequest {
    std::string question;
    std::vector<NewPollOption> options;
    bool allowsMultiple = false;
    PollResultsVisibility resultsVisibility = PollResultsVisibility::afterVote;
    bool isAnonymous = false;
    std::optional<platform::DateTime> closesAt;
};

class SpacePollRepositoryImpl final : public SpacePollRepository {
public:
    explicit SpacePollRepositoryImpl(std::shared_ptr<VexoInstance> api);

    platform::Future<SpacePoll> createPoll(std::string spaceId, std::string pollId, std::string question,
                                           std::vector<NewPollOption> options, bool allowsMultiple,
                                           PollResultsVisibility resultsVisibility, bool isAnonymous,
                                           std::optional<platform::DateTime> closesAt) override;
    platform::Future<SpacePoll> getPoll(std::string pollId, std::string spaceId) override;
    platform::Future<SpacePoll> vote(std::vector<std::string> optionIds, std::string pollId,
                                     std::string spaceId) override;
    platform::Future<SpacePoll> retractVote(std::string pollId, std::string spaceId) override;
    platform::Future<SpacePoll> closePoll(std::string pollId, std::string spaceId) override;
    platform::Future<void> deletePoll(std::string pollId, std::string spaceId) override;

    // The creation body, keys in order.
    static nlohmann::ordered_json creationBody(const std::string& pollId, const PollCreateRequest& request);
    // Whether a stored poll is what the request asked for: question and
    // labels trimmed, the rules, close times to the whole second, and which
    // options carry a picture.
    static bool _describesSamePoll(const SpacePoll& stored, const PollCreateRequest& request);
    // The poll under "poll" of an answer, else a SpacePollException.
    static SpacePoll _pollFrom(const platform::Response& response);
    // A failure of the REST client as a SpacePollException; any other error
    // unchanged.
    static std::exception_ptr _guard(std::exception_ptr failure);

private:
    std::shared_ptr<VexoInstance> api_;
};

extern const platform::Provider<std::shared_ptr<SpacePollRepository>> spacePollRepositoryProvider;

}  // namespace quorvane
