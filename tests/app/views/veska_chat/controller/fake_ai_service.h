#pragma once
// An assistant service whose answers the test gives: session lists,
// persisted messages (optionally held until the test lets them go), the
// answer without streaming, regeneration, and answer streams the test feeds
// token by token.
#include <nlohmann/json.hpp>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/services/assistant/ai_service.h"
#include "app/services/assistant/veska_sse_parser.h"
#include "platform/async/stream.h"

namespace quorvane::veska_test {

using Json = nlohmann::ordered_json;
using platform::Future;
using platform::Promise;

class VeskaFakeFailure : public std::runtime_error {
public:
    VeskaFakeFailure() : std::runtime_error("fake failure") {}
};

inline std::exception_ptr fakeFailure() { return std::make_exception_ptr(VeskaFakeFailure()); }

class FakeAI : public AIService {
public:
    struct StreamCall {
        VeskaChatStreamRequest request;
        std::shared_ptr<platform::StreamController<std::string>> feed;
    };
    struct SyncCall {
        std::string idempotencyKey;
        std::vector<Json> messages;
        std::optional<std::string> sessionId;
    };
    struct MessagesRead {
        std::string sessionId;
        int limit;
        int offset;
    };

    Future<int> submitImageLabels(std::vector<Json>, std::string) override { return Future<int>::ready(0); }

    // Sessions.
    std::vector<Json> sessions;
    bool failSessions = false;
    int sessionReads = 0;
    // Each read takes the next list when there is one, then `sessions`.
    std::deque<std::vector<Json>> sessionAnswers;
    Future<std::vector<Json>> getChatSessions() override {
        ++sessionReads;
        if (failSessions) return Future<std::vector<Json>>::failed(fakeFailure());
        if (!sessionAnswers.empty()) {
            auto next = sessionAnswers.front();
            if (sessionAnswers.size() > 1) sessionAnswers.pop_front();
            sessions = next;
        }
        return Future<std::vector<Json>>::ready(sessions);
    }

    std::optional<std::string> createdId = std::string("s-new");
    int creates = 0;
    bool holdCreate = false;
    std::deque<Promise<std::optional<std::string>>> heldCreates;
    Future<std::optional<std::string>> createChatSession() override {
        ++creates;
        if (holdCreate) {
            heldCreates.emplace_back();
            return heldCreates.back().future();
        }
        return Future<std::optional<std::string>>::ready(createdId);
    }

    bool renameOk = true;
    std::vector<std::pair<std::string, std::string>> renames;
    Future<bool> renameChatSession(std::string id, std::string title) override {
        renames.emplace_back(id, title);
        return Future<bool>::ready(renameOk);
    }
    bool deleteOk = true;
    std::vector<std::string> deletes;
    Future<bool> deleteChatSession(std::string id) override {
        deletes.push_back(id);
        return Future<bool>::ready(deleteOk);
    }

    // Persisted messages by session.
    std::map<std::string, std::vector<Json>> persisted;
    std::vector<MessagesRead> messageReads;
    bool failMessages = false;
    bool ignoreOffset = false;
    bool holdMessages = false;
    std::deque<std::pair<std::string, Promise<std::vector<Json>>>> heldMessages;
    Future<std::vector<Json>> getChatMessages(std::string sessionId, int limit, int offset) override {
        messageReads.push_back({sessionId, limit, offset});
        if (failMessages) return Future<std::vector<Json>>::failed(fakeFailure());
        std::vector<Json> page;
        const auto& all = persisted[sessionId];
        const std::size_t from = ignoreOffset ? 0 : static_cast<std::size_t>(offset);
        for (std::size_t i = from; i < all.size() && i < from + static_cast<std::size_t>(limit); ++i)
            page.push_back(all[i]);
        if (holdMessages) {
            heldMessages.emplace_back(sessionId, Promise<std::vector<Json>>());
            return heldMessages.back().second.future();
        }
        return Future<std::vector<Json>>::ready(page);
    }
    // Lets the held read of `sessionId` go with that session's first page.
    void releaseMessages(const std::string& sessionId) {
        for (auto it = heldMessages.begin(); it != heldMessages.end(); ++it) {
            if (it->first != sessionId) continue;
            std::vector<Json> page(persisted[sessionId].begin(),
                                   persisted[sessionId].begin() +
                                       static_cast<std::ptrdiff_t>(std::min<std::size_t>(50, persisted[sessionId].size())));
            it->second.setValue(page);
            heldMessages.erase(it);
            return;
        }
    }

    std::vector<SyncCall> syncCalls;
    std::optional<Json> syncAnswer = Json{{"response", {{"choices", {{{"message", {{"content", "Synced answer"}}}}}}}}};
    Future<std::optional<Json>> sendMessage(std::string key, std::vector<Json> messages,
                                            std::optional<std::string> sessionId,
                                            std::optional<std::uint64_t> = std::nullopt) override {
        syncCalls.push_back({key, messages, sessionId});
        return Future<std::optional<Json>>::ready(syncAnswer);
    }

    std::vector<std::string> regenerates;
    std::optional<Json> regenerateAnswer =
        Json{{"response", {{"choices", {{{"message", {{"content", "Regenerated"}}}}}}}}};
    Future<std::optional<Json>> regenerateMessage(std::string messageId,
                                                  std::optional<std::uint64_t> = std::nullopt) override {
        regenerates.push_back(messageId);
        return Future<std::optional<Json>>::ready(regenerateAnswer);
    }

    std::vector<StreamCall> streams;
    platform::Stream<std::string> sendMessageStream(VeskaChatStreamRequest request) override {
        auto feed = std::make_shared<platform::StreamController<std::string>>(
            platform::StreamController<std::string>::Kind::single);
        streams.push_back({std::move(request), feed});
        return feed->stream();
    }
    StreamCall& stream(std::size_t i) { return streams.at(i); }
    void meta(std::size_t i, const std::string& label) {
        stream(i).request.callbacks.onMeta(VeskaMetaEvent("standard", "auto", label));
    }
};

}  // namespace quorvane::veska_test
