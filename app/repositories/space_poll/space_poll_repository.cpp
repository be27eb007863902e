#include "app/repositories/space_poll/space_poll_repository.h"

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "platform/base/ascii.h"
#include "platform/http/response.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

// "error" of a JSON object body when it is text.
std::optional<std::string> pollErrorText(const platform::ResponseData& body) {
    const Json* j = body.json();
    if (j == nullptr || !j->is_object()) return std::nullopt;
    auto it = j->find("error");
    if (it == j->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::int64_t wholeSeconds(const platform::DateTime& t) { return t.millisecondsSinceEpoch() / 1000; }

}  // namespace

SpacePollRepositoryImpl::SpacePollRepositoryImpl(std::shared_ptr<VexoInstance> api) : api_(std::move(api)) {}

std::exception_ptr SpacePollRepositoryImpl::_guard(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const platform::VexoException& e) {
        if (!e.response) return std::make_exception_ptr(SpacePollException(SpacePollException::kGeneric));
        return std::make_exception_ptr(
            SpacePollException(pollErrorText(e.response->data).value_or(SpacePollException::kGeneric),
                               e.response->statusCode));
    } catch (...) {
        return failure;
    }
}

SpacePoll SpacePollRepositoryImpl::_pollFrom(const platform::Response& response) {
    const Json* j = response.data.json();
    if (j != nullptr && j->is_object()) {
        auto poll = j->find("poll");
        if (poll != j->end() && poll->is_object()) return SpacePoll::fromJson(*poll);
    }
    throw SpacePollException(pollErrorText(response.data).value_or(SpacePollException::kUnexpected),
                             response.statusCode);
}

Json SpacePollRepositoryImpl::creationBody(const std::string& pollId, const PollCreateRequest& request) {
    Json options = Json::array();
    for (const NewPollOption& o : request.options) options.push_back(o.toJson());
    Json body{{"id", pollId},
              {"question", platform::asciiTrim(request.question)},
              {"options", std::move(options)},
              {"allowsMultiple", request.allowsMultiple},
              {"resultsVisibility", std::string(wireOf(request.resultsVisibility))},
              {"isAnonymous", request.isAnonymous}};
    if (request.closesAt) {
        // Milliseconds, in UTC with "Z", whatever precision the time had.
        const auto ms = request.closesAt->millisecondsSinceEpoch();
        body["closesAt"] = platform::DateTime::fromMicrosecondsSinceEpoch(ms * 1000, true).toIso8601();
    }
    return body;
}

bool SpacePollRepositoryImpl::_describesSamePoll(const SpacePoll& stored, const PollCreateRequest& request) {
    if (platform::asciiTrim(stored.question) != platform::asciiTrim(request.question)) return false;
    if (stored.allowsMultiple != request.allowsMultiple || stored.resultsVisibility != request.resultsVisibility ||
        stored.isAnonymous != request.isAnonymous)
        return false;
    if (stored.closesAt.has_value() != request.closesAt.has_value()) return false;
    if (stored.closesAt && wholeSeconds(*stored.closesAt) != wholeSeconds(*request.closesAt)) return false;
    std::vector<SpacePollOption> options = stored.options;
    std::stable_sort(options.begin(), options.end(),
                     [](const SpacePollOption& a, const SpacePollOption& b) { return a.position < b.position; });
    if (options.size() != request.options.size()) return false;
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (platform::asciiTrim(options[i].label.value_or("")) != platform::asciiTrim(request.options[i].label.value_or("")))
            return false;
        if (options[i].image.has_value() != request.options[i].photoId.has_value()) return false;
    }
    return true;
}

platform::Future<SpacePoll> SpacePollRepositoryImpl::createPoll(std::string spaceId, std::string pollId,
                                                                std::string question, std::vector<NewPollOption> options,
                                                                bool allowsMultiple,
                                                                PollResultsVisibility resultsVisibility,
                                                                bool isAnonymous,
                                                                std::optional<platform::DateTime> closesAt) {
    auto api = api_;
    PollCreateRequest request{std::move(question), std::move(options), allowsMultiple, resultsVisibility, isAnonymous,
                              closesAt};
    const Json body = creationBody(pollId, request);
    std::exception_ptr failure;
    bool taken = false;
    try {
        auto pending = api->client()->post(Endpoints::spacePolls(spaceId), platform::RequestData::json(body));
        auto response = co_await std::move(pending);
        co_return _pollFrom(response);
    } catch (const platform::VexoException& e) {
        taken = e.response && e.response->statusCode == 409;
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!taken) std::rethrow_exception(_guard(failure));
    // An earlier attempt under the same id reached the server: its poll
    // stands for this create when it is the one asked for.
    auto reading = getPoll(pollId, spaceId);
    auto stored = co_await std::move(reading);
    if (!_describesSamePoll(stored, request)) throw SpacePollException(SpacePollException::kChangedBeforeRetry, 409);
    co_return stored;
}

platform::Future<SpacePoll> SpacePollRepositoryImpl::getPoll(std::string pollId, std::string spaceId) {
    auto api = api_;
    std::exception_ptr failure;
    try {
        auto pending = api->client()->get(Endpoints::spacePoll(spaceId, pollId));
        auto response = co_await std::move(pending);
        co_return _pollFrom(response);
    } catch (...) {
        failure = std::current_exception();
    }
    std::rethrow_exception(_guard(failure));
}

platform::Future<SpacePoll> SpacePollRepositoryImpl::vote(std::vector<std::string> optionIds, std::string pollId,
                                                          std::string spaceId) {
    auto api = api_;
    std::exception_ptr failure;
    try {
        Json ids = Json::array();
        for (const auto& id : optionIds) ids.push_back(id);
        auto pending = api->client()->put(Endpoints::spacePollVote(spaceId, pollId),
                                          platform::RequestData::json(Json{{"optionIds", std::move(ids)}}));
        auto response = co_await std::move(pending);
        co_return _pollFrom(response);
    } catch (...) {
        failure = std::current_exception();
    }
    std::rethrow_exception(_guard(failure));
}

platform::Future<SpacePoll> SpacePollRepositoryImpl::retractVote(std::string pollId, std::string spaceId) {
    auto api = api_;
    std::exception_ptr failure;
    try {
        auto pending = api->client()->del(Endpoints::spacePollVote(spaceId, pollId));
        auto response = co_await std::move(pending);
        co_return _pollFrom(response);
    } catch (...) {
        failure = std::current_exception();
    }
    std::rethrow_exception(_guard(failure));
}

platform::Future<SpacePoll> SpacePollRepositoryImpl::closePoll(std::string pollId, std::string spaceId) {
    auto api = api_;
    std::exception_ptr failure;
    try {
        auto pending = api->client()->post(Endpoints::spacePollClose(spaceId, pollId));
        auto response = co_await std::move(pending);
        co_return _pollFrom(response);
    } catch (...) {
        failure = std::current_exception();
    }
    std::rethrow_exception(_guard(failure));
}

platform::Future<void> SpacePollRepositoryImpl::deletePoll(std::string pollId, std::string spaceId) {
    auto api = api_;
    std::exception_ptr failure;
    try {
        auto pending = api->client()->del(Endpoints::spacePoll(spaceId, pollId));
        (void)co_await std::move(pending);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    std::rethrow_exception(_guard(failure));
}

const platform::Provider<std::shared_ptr<SpacePollRepository>> spacePollRepositoryProvider(
    "spacePollRepositoryProvider", [](platform::Ref ref) -> std::shared_ptr<SpacePollRepository> {
        return std::make_shared<SpacePollRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)));
    });

}  // namespace quorvane
