#include "app/repositories/roadmap/roadmap_repository_impl.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "app/api/endpoints.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/async/developer_lines.h"
#include "platform/http/vexo.h"
#include "platform/http/vexo_exception.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using platform::Future;

void logLine(const std::string& label, const std::string& rest = {}) {
    platform::DeveloperLines::write("[RoadmapRepository] - " + label + rest);
}

std::string textFormOf(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

// The list of an answer: the body itself, else the list under `key`, else
// the list under "data".
const Json* listOf(const platform::ResponseData& body, const char* key) {
    const Json* json = body.json();
    if (!json) return nullptr;
    if (json->is_array()) return json;
    if (!json->is_object()) return nullptr;
    for (const char* k : {key, "data"}) {
        auto it = json->find(k);
        if (it != json->end() && it->is_array()) return &*it;
    }
    return nullptr;
}

void requireOk(const platform::Response& response) {
    if (response.statusCode != 200)
        throw RoadmapRequestException(response.statusCode,
                                      RoadmapRepositoryImpl::_errorMessageFrom(response.data));
}

// What a failure caught inside an operation becomes: its own exceptions pass
// on, the REST client's failures turn into one (reported unless told not
// to), anything else passes on as it is (likewise reported).
[[noreturn]] void sortFailure(std::exception_ptr error, const std::string& label, bool report,
                              const std::optional<std::string>& itemId = std::nullopt) {
    try {
        std::rethrow_exception(error);
    } catch (const RoadmapRequestException&) {
        throw;
    } catch (const platform::VexoException& failure) {
        logLine(label, std::string(" - request failed: ") + platform::toString(failure.type));
        if (report) {
            auto hint = reportHint("RoadmapRepository", label + "()");
            if (itemId) hint.set("itemId", *itemId);
            SentryService::instance().captureException(error, hint);
        }
        std::optional<int> status;
        std::optional<std::string> message;
        if (failure.response) {
            status = failure.response->statusCode;
            message = RoadmapRepositoryImpl::_errorMessageFrom(failure.response->data);
        }
        throw RoadmapRequestException(status, message);
    } catch (...) {
        logLine(label, " - failed to read the answer");
        if (report) {
            auto hint = reportHint("RoadmapRepository", label + "()");
            if (itemId) hint.set("itemId", *itemId);
            SentryService::instance().captureException(error, hint);
        }
        throw;
    }
}

Future<std::vector<RoadmapItem>> fetchItems(std::shared_ptr<platform::Vexo> client, std::string path,
                                            std::string label) {
    logLine(label);
    std::exception_ptr failure;
    try {
        auto getting = client->get(path);
        platform::Response response = co_await std::move(getting);
        logLine(label, " - statusCode: " + std::to_string(response.statusCode));
        requireOk(response);
        auto items = RoadmapRepositoryImpl::readItems(response.data, label);
        logLine(label, " - items: " + std::to_string(items.size()));
        co_return items;
    } catch (...) {
        failure = std::current_exception();
    }
    sortFailure(failure, label, true);
}

Future<RoadmapVoteResult> writeVote(std::shared_ptr<platform::Vexo> client, std::string itemId, bool voting) {
    const std::string label = voting ? "vote" : "unvote";
    logLine(label, " - id: " + itemId);
    std::exception_ptr failure;
    try {
        const std::string path = Endpoints::roadmapVote(itemId);
        auto sending = voting ? client->post(path) : client->del(path);
        platform::Response response = co_await std::move(sending);
        logLine(label, " - statusCode: " + std::to_string(response.statusCode));
        if (response.statusCode < 200 || response.statusCode > 299)
            throw RoadmapRequestException(response.statusCode,
                                          RoadmapRepositoryImpl::_errorMessageFrom(response.data));
        try {
            co_return RoadmapRepositoryImpl::readVote(response.data, voting);
        } catch (const RoadmapRequestException& e) {
            // The reader cannot know the status; a 2xx other than 200 keeps its own.
            throw RoadmapRequestException(response.statusCode, e.message);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    sortFailure(failure, label, true, itemId);
}

}  // namespace

RoadmapRepositoryImpl::RoadmapRepositoryImpl(std::shared_ptr<platform::Vexo> authenticated,
                                             std::shared_ptr<platform::Vexo> publicClient)
    : authenticated_(std::move(authenticated)), public_(std::move(publicClient)) {}

std::optional<std::string> RoadmapRepositoryImpl::_errorMessageFrom(const platform::ResponseData& body) {
    if (const Json* json = body.json()) {
        if (json->is_object()) {
            for (const char* key : {"error", "message"}) {
                auto it = json->find(key);
                if (it != json->end() && !it->is_null()) return textFormOf(*it);
            }
            return std::nullopt;
        }
        if (json->is_string() && !json->get<std::string>().empty()) return json->get<std::string>();
        return std::nullopt;
    }
    if (const std::string* text = body.text(); text && !text->empty()) return *text;
    return std::nullopt;
}

std::vector<RoadmapItem> RoadmapRepositoryImpl::readItems(const platform::ResponseData& body, const std::string& label) {
    const Json* list = listOf(body, "items");
    if (!list) {
        logLine(label, " - unexpected shape");
        throw RoadmapRequestException(200, _errorMessageFrom(body));
    }
    std::vector<RoadmapItem> items;
    for (const Json& element : *list)
        if (element.is_object()) items.push_back(RoadmapItem::fromJson(element));
    std::stable_sort(items.begin(), items.end(),
                     [](const RoadmapItem& a, const RoadmapItem& b) { return a.sortOrder < b.sortOrder; });
    return items;
}

std::vector<ChangelogEntry> RoadmapRepositoryImpl::readEntries(const platform::ResponseData& body) {
    const Json* list = listOf(body, "changelog");
    if (!list) {
        logLine("getChangelog", " - unexpected shape");
        throw RoadmapRequestException(200, _errorMessageFrom(body));
    }
    std::vector<ChangelogEntry> entries;
    for (const Json& element : *list) {
        if (!element.is_object()) continue;
        if (auto entry = ChangelogEntry::fromJson(element)) entries.push_back(std::move(*entry));
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ChangelogEntry& a, const ChangelogEntry& b) { return a.date > b.date; });
    return entries;
}

RoadmapVoteResult RoadmapRepositoryImpl::readVote(const platform::ResponseData& body, bool voting) {
    const Json* json = body.json();
    if (!json || !json->is_object()) throw RoadmapRequestException(200, _errorMessageFrom(body));
    auto success = json->find("success");
    if (success != json->end() && success->is_boolean() && !success->get<bool>())
        throw RoadmapRequestException(200, _errorMessageFrom(body));
    auto votes = json->find("votes");
    if (votes == json->end() || !votes->is_number()) throw RoadmapRequestException(200, _errorMessageFrom(body));
    RoadmapVoteResult result;
    result.votes = votes->is_number_integer() && !votes->is_number_unsigned()
                       ? votes->get<std::int64_t>()
                       : static_cast<std::int64_t>(votes->get<double>());
    auto voted = json->find("viewerVoted");
    result.viewerVoted = voted != json->end() && voted->is_boolean() ? voted->get<bool>() : voting;
    return result;
}

Future<std::vector<RoadmapItem>> RoadmapRepositoryImpl::getPublicRoadmap() {
    return fetchItems(public_, "/public/roadmap", "getPublicRoadmap");
}

Future<std::vector<RoadmapItem>> RoadmapRepositoryImpl::getRoadmap() {
    return fetchItems(authenticated_, "/roadmap", "getRoadmap");
}

Future<std::vector<ChangelogEntry>> RoadmapRepositoryImpl::getChangelog() {
    const std::string label = "getChangelog";
    logLine(label);
    std::exception_ptr failure;
    try {
        auto getting = public_->get("/public/changelog");
        platform::Response response = co_await std::move(getting);
        logLine(label, " - statusCode: " + std::to_string(response.statusCode));
        requireOk(response);
        auto entries = readEntries(response.data);
        logLine(label, " - entries: " + std::to_string(entries.size()));
        co_return entries;
    } catch (...) {
        failure = std::current_exception();
    }
    // The changelog reports nothing.
    sortFailure(failure, label, false);
}

Future<RoadmapVoteResult> RoadmapRepositoryImpl::vote(std::string itemId) {
    return writeVote(authenticated_, std::move(itemId), true);
}

Future<RoadmapVoteResult> RoadmapRepositoryImpl::unvote(std::string itemId) {
    return writeVote(authenticated_, std::move(itemId), false);
}

}  // namespace quorvane
