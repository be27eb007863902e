#pragma once
// A loopback chat backend for the open room's tests: rooms and their
// messages in pages of `limit` before an anchor, photos by parent, unread
// counts (the batch route can answer 404 or 405, or fail), mark-read and
// message deletion, with every request counted by route. The container is
// built over real repositories on the API client of its base URL.
#include <atomic>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/chat/chat_repository.h"
#include "app/repositories/chat/chat_repository_provider.h"
#include "app/repositories/follow/follow_repository.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/notifications/notification_repository_provider.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/repositories/unread_messages/unread_messages_repository.h"
#include "app/repositories/unread_messages/unread_messages_repository_provider.h"
#include "app/repositories/user/user_repository_provider.h"
#include "app/services/polling/simplified_polling_service.h"
#include "app/views/chat/controller/chat_controller.h"
#include "app/views/chat/controller/unread_messages_controller.h"
#include "platform/async/stream.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/chat/chat_fakes.h"
#include "tests/platform/http/loopback_server.h"

namespace quorvane::chat_room_test {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

inline std::string isoAt(int minute) {
    char text[40];
    std::snprintf(text, sizeof text, "2026-03-20T%02d:%02d:00.000Z", 8 + minute / 60, minute % 60);
    return text;
}

inline Json messageJson(const std::string& id, const std::string& room, int minute, const std::string& type = "text",
                        const std::string& from = "u2") {
    return Json{{"id", id},        {"chatId", room},        {"creatorId", from}, {"message", "text of " + id},
                {"messageType", type}, {"createdAt", isoAt(minute)}, {"status", "sent"}};
}

// The server's side: everything under one lock, read by the handlers on
// the server's threads.
class ChatRoomBackend {
public:
    ChatRoomBackend() {
        auto& s = server.server();
        s.Get(R"(/chat/chat_rooms/by_user/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            count("rooms");
            std::lock_guard lock(mutex);
            if (failRooms) {
                res.status = 500;
                res.set_content("{}", "application/json");
                return;
            }
            Json out = Json::array();
            for (const auto& [id, members] : rooms)
                out.push_back({{"id", id}, {"roomName", nullptr}, {"adminId", "me"}, {"roomType", "oneToOne"},
                               {"createdAt", isoAt(0)}, {"memberUIDs", members}});
            (void)req;
            res.set_content(out.dump(), "application/json");
        });
        s.Post("/follows/batch/by_following_ids", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            Json data = Json::object();
            for (const auto& id : Json::parse(req.body).value("followingIds", Json::array())) {
                Json list = Json::array();
                for (const auto& m : rooms[id.get<std::string>()])
                    list.push_back({{"id", "f-" + m}, {"followerId", m}, {"followingId", id}, {"followType", "chat"}});
                data[id.get<std::string>()] = list;
            }
            res.set_content(Json{{"data", data}}.dump(), "application/json");
        });
        s.Post("/chat/messages/batch/last_messages", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            Json data = Json::object();
            for (const auto& id : Json::parse(req.body).value("chatIds", Json::array())) {
                const auto& list = messages[id.get<std::string>()];
                data[id.get<std::string>()] = list.empty() ? Json(nullptr) : list.back();
            }
            res.set_content(Json{{"data", data}}.dump(), "application/json");
        });
        s.Get(R"(/chat/chat_rooms/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            count("composite");
            const std::string id = req.matches[1];
            const auto began = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(compositeMillis));
            std::lock_guard lock(mutex);
            compositeSpans.push_back({began, std::chrono::steady_clock::now()});
            if (!rooms.count(id) || compositeStatus != 200) {
                res.status = rooms.count(id) ? compositeStatus : 404;
                res.set_content(R"({"error":"not_found"})", "application/json");
                return;
            }
            res.set_content(Json{{"chatRoom",
                                  {{"id", id}, {"roomName", "Room " + id}, {"adminId", "me"}, {"roomType", "oneToOne"},
                                   {"createdAt", isoAt(0)}, {"memberUIDs", rooms[id]}}},
                                 {"messages", Json::array()}}
                                .dump(),
                            "application/json");
        });
        s.Get(R"(/chat/messages/by_room/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string id = req.matches[1];
            const std::string before = req.has_param("before") ? req.get_param_value("before") : "";
            count(before.empty() ? "newest" : "before");
            const auto began = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(before.empty() ? compositeMillis : 0));
            std::lock_guard lock(mutex);
            if (before.empty()) pageSpans.push_back({began, std::chrono::steady_clock::now()});
            if (failPages) {
                res.status = 500;
                res.set_content("{}", "application/json");
                return;
            }
            if (!before.empty()) beforeAnchors.push_back(before);
            const int limit = req.has_param("limit") ? std::stoi(req.get_param_value("limit")) : 50;
            const auto& list = messages[id];
            std::size_t end = list.size();
            if (!before.empty()) {
                auto it = std::find_if(list.begin(), list.end(), [&](const Json& m) { return m["id"] == before; });
                end = it == list.end() ? 0 : static_cast<std::size_t>(it - list.begin());
            }
            const std::size_t start = end > static_cast<std::size_t>(limit) ? end - limit : 0;
            Json out = Json::array();
            for (std::size_t i = start; i < end; ++i) out.push_back(list[i]);
            res.set_content(out.dump(), "application/json");
        });
        s.Post("/photos/batch/by_parents", [this](const httplib::Request& req, httplib::Response& res) {
            count("photos");
            if (holdPhotos) server.waitGate();
            std::lock_guard lock(mutex);
            photoTiers.push_back(req.has_param("tiers") ? req.get_param_value("tiers") : "");
            Json data = Json::object();
            for (const auto& id : Json::parse(req.body).value("parentIds", Json::array())) {
                auto it = photos.find(id.get<std::string>());
                data[id.get<std::string>()] = it == photos.end() ? Json::array() : it->second;
            }
            res.set_content(Json{{"data", data}}.dump(), "application/json");
        });
        s.Get("/chat/messages/batch/unread_counts", [this](const httplib::Request&, httplib::Response& res) {
            count("unreadBatch");
            std::lock_guard lock(mutex);
            res.status = batchStatus;
            Json byChat = Json::object();
            for (const auto& [room, n] : unread) byChat[room] = n;
            res.set_content(batchStatus == 200 ? Json{{"total", batchTotal.value_or(total())}, {"byChat", byChat}}.dump()
                                               : R"({"error":"nope"})",
                            "application/json");
        });
        s.Get(R"(/chat/messages/unread_count/([^/]+)/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            count("unreadRoom");
            const std::string room = req.matches[2];
            {
                std::lock_guard lock(mutex);
                ++inFlight;
                maxInFlight = std::max(maxInFlight, inFlight);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(roomReadMillis));
            std::lock_guard lock(mutex);
            --inFlight;
            res.set_content(Json{{"chatId", room}, {"unreadCount", unread.count(room) ? unread[room] : 0}}.dump(),
                            "application/json");
        });
        s.Get(R"(/chat/messages/unread_count/([^/]+))", [this](const httplib::Request&, httplib::Response& res) {
            count("unreadTotal");
            std::lock_guard lock(mutex);
            res.set_content(Json{{"totalUnread", total()}}.dump(), "application/json");
        });
        s.Put(R"(/chat/messages/mark_read/([^/]+)/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            count("markRead");
            std::lock_guard lock(mutex);
            if (!markReadTaken) {
                res.status = 500;
                res.set_content("{}", "application/json");
                return;
            }
            unread.erase(req.matches[2]);
            res.set_content(R"({"success":true})", "application/json");
        });
        s.Delete(R"(/chat/messages/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            count("deleteMessage");
            const std::string id = req.matches[1];
            std::lock_guard lock(mutex);
            if (!deleteTaken) {
                res.status = 403;
                res.set_content(R"({"error":"forbidden"})", "application/json");
                return;
            }
            for (auto& [room, list] : messages)
                std::erase_if(list, [&](const Json& m) { return m["id"] == id; });
            res.set_content(R"({"success":true})", "application/json");
        });
        s.Post("/chat/messages", [this](const httplib::Request& req, httplib::Response& res) {
            count("createMessage");
            std::lock_guard lock(mutex);
            if (!createTaken) {
                res.status = 500;
                res.set_content("{}", "application/json");
                return;
            }
            Json m = Json::parse(req.body);
            m["status"] = "sent";
            messages[m.value("chatId", "")].push_back(m);
            res.set_content(Json{{"success", true}, {"id", m["id"]}}.dump(), "application/json");
        });
        server.start();
    }

    void count(const std::string& route) {
        std::lock_guard lock(mutex);
        ++counts[route];
        sequence.push_back(route);
    }
    std::vector<std::string> sequenceNow() {
        std::lock_guard lock(mutex);
        return sequence;
    }
    int countOf(const std::string& route) {
        std::lock_guard lock(mutex);
        return counts[route];
    }
    void resetCounts() {
        std::lock_guard lock(mutex);
        counts.clear();
        beforeAnchors.clear();
        sequence.clear();
    }
    std::int64_t total() const {
        std::int64_t n = 0;
        for (const auto& [room, c] : unread) n += c;
        return n;
    }
    // `n` messages of a room, one a minute from `fromMinute`, ids prefix + index.
    void fill(const std::string& room, int n, int fromMinute = 0, const std::string& prefix = "m") {
        std::lock_guard lock(mutex);
        for (int i = 0; i < n; ++i) {
            char id[32];
            std::snprintf(id, sizeof id, "%s%04d", prefix.c_str(), i);
            messages[room].push_back(messageJson(id, room, fromMinute + i));
        }
    }
    void add(const std::string& room, Json message) {
        std::lock_guard lock(mutex);
        messages[room].push_back(std::move(message));
    }
    void drop(const std::string& room, const std::string& id) {
        std::lock_guard lock(mutex);
        std::erase_if(messages[room], [&](const Json& m) { return m["id"] == id; });
    }

    testing_http::LoopbackServer server;
    std::mutex mutex;
    std::map<std::string, std::vector<std::string>> rooms;
    std::map<std::string, std::vector<Json>> messages;
    std::map<std::string, Json> photos;  // parent id to a list of photos
    // Photo reads wait for the server's gate.
    std::atomic<bool> holdPhotos{false};
    std::map<std::string, std::int64_t> unread;
    std::optional<std::int64_t> batchTotal;
    int batchStatus = 200;
    int compositeStatus = 200;
    bool failPages = false;
    bool failRooms = false;
    int compositeMillis = 0;
    using Span = std::pair<std::chrono::steady_clock::time_point, std::chrono::steady_clock::time_point>;
    std::vector<Span> compositeSpans, pageSpans;
    // The first room read and the first page read were on the wire together.
    bool firstReadsOverlapped() {
        std::lock_guard lock(mutex);
        if (compositeSpans.empty() || pageSpans.empty()) return false;
        return pageSpans[0].first < compositeSpans[0].second && compositeSpans[0].first < pageSpans[0].second;
    }
    std::vector<std::string> sequence;
    bool markReadTaken = true;
    bool deleteTaken = true;
    bool createTaken = true;
    int roomReadMillis = 0;
    int inFlight = 0;
    int maxInFlight = 0;
    std::vector<std::string> beforeAnchors;
    std::vector<std::string> photoTiers;
    std::map<std::string, int> counts;
};

class SteadyConnectivity final : public PollingConnectivitySource {
public:
    platform::Future<std::vector<platform::ConnectionKind>> check() override {
        return platform::makeReadyFuture(std::vector<platform::ConnectionKind>{platform::ConnectionKind::wifi});
    }
    platform::Stream<std::vector<platform::ConnectionKind>> changes() override { return controller.stream(); }
    platform::StreamController<std::vector<platform::ConnectionKind>> controller;
};

// Members by id, in one batch that can fail (then one by one).
class MemberDirectory : public chat_fakes::AskedUsers {
public:
    std::map<std::string, UserModel> known;
    bool failBatch = false;
    std::vector<std::string> singles;
    platform::Future<std::vector<UserModel>> getUsersByIds(std::vector<std::string> ids) override {
        asked.insert(asked.end(), ids.begin(), ids.end());
        if (failBatch) return chat_fakes::failedWith<std::vector<UserModel>>("batch failed");
        std::vector<UserModel> out;
        for (const auto& id : ids)
            if (known.count(id)) out.push_back(known[id]);
        return platform::Future<std::vector<UserModel>>::ready(out);
    }
    platform::Future<std::optional<UserModel>> getUserById(std::string id) override {
        singles.push_back(id);
        if (id == "broken") return chat_fakes::failedWith<std::optional<UserModel>>("single failed");
        auto it = known.find(id);
        return platform::Future<std::optional<UserModel>>::ready(it == known.end() ? std::nullopt
                                                                                   : std::optional<UserModel>(it->second));
    }
};

// The signed-in member's id for the container, settable by a test: none
// leaves it loading.
inline const platform::StateProvider<std::optional<std::string>> testMemberProvider(
    "testMemberProvider", [](platform::Ref) { return std::optional<std::string>("me"); });

class ChatRoomFixture : public ::testing::Test {
protected:
    void SetUp() override {
        UnreadMessagesController::resetBatchedCountsUnavailableForTesting();
        PollEtagInterceptor::instance()->clear();
        ApiConfig config;
        config.apiBaseUrl = backend.server.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "member-token";
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
        // REST only: without a dispatcher the gRPC calls are never made.
        chats = std::make_shared<ChatRepositoryImpl>(api, nullptr, ChatRepositoryImpl::ListRoomsCall{},
                                                     ChatRepositoryImpl::GetRoomCall{},
                                                     [] { return std::optional<std::string>("me"); });
        gallery = std::make_shared<GalleryRepositoryImpl>(api);
        unreadRepository = std::make_shared<UnreadMessagesRepositoryImpl>(api);
    }
    void TearDown() override {
        container.reset();
        polling->dispose();
        loop.runUntilIdle();
        UnreadMessagesController::resetBatchedCountsUnavailableForTesting();
    }

    virtual void addOverrides(std::vector<platform::ProviderOverride>&) {}

    platform::ProviderContainer& start() {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(chatRepositoryProvider.overrideWithValue(chats));
        o.overrides.push_back(galleryRepositoryProvider.overrideWithValue(gallery));
        o.overrides.push_back(unreadMessagesRepositoryProvider.overrideWithValue(unreadRepository));
        o.overrides.push_back(followRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<FollowRepository>(std::make_shared<FollowRepositoryImpl>(api))));
        o.overrides.push_back(notificationRepositoryProvider.overrideWithValue(notifications));
        o.overrides.push_back(userRepositoryProvider.overrideWithValue(std::static_pointer_cast<UserRepository>(directory)));
        o.overrides.push_back(simplifiedPollingServiceProvider.overrideWithValue(polling));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWith([this](platform::Ref ref) -> platform::Future<std::string> {
            const auto member = ref.watch(testMemberProvider);
            if (member) return platform::Future<std::string>::ready(*member);
            return uidWait.future();
        }));
        o.overrides.push_back(currentUIDProvider.overrideWith([](platform::Ref ref) { return ref.watch(testMemberProvider); }));
        o.overrides.push_back(chatPollingStarterProvider.overrideWithValue([this](const platform::Ref&) { ++pollingStarts; }));
        addOverrides(o.overrides);
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        return *container;
    }

    // Runs the loop until `done`: the server answers on its own threads and
    // virtual time moves on only when nothing else is left to do.
    template <class P>
    bool settleUntil(P done, platform::Duration step = std::chrono::milliseconds(10)) {
        for (int i = 0; i < 4000 && !done(); ++i) {
            loop.runUntilIdle();
            if (done()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            loop.runUntilIdle();
            if (done()) break;
            if (i % 20 == 19) loop.advance(step);
        }
        loop.runUntilIdle();
        return done();
    }
    template <class T>
    T settled(platform::Future<T> f) {
        EXPECT_TRUE(settleUntil([&] { return f.isReady(); }));
        return f.get();
    }
    void settled(platform::Future<void> f) {
        EXPECT_TRUE(settleUntil([&] { return f.isReady(); }));
        f.get();
    }
    // Lets requests and their answers run without moving the clock.
    void drain(int rounds = 60) {
        for (int i = 0; i < rounds; ++i) {
            loop.runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        loop.runUntilIdle();
    }

    platform::TestEventLoop loop;
    ChatRoomBackend backend;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    std::shared_ptr<ChatRepositoryImpl> chats;
    std::shared_ptr<GalleryRepositoryImpl> gallery;
    std::shared_ptr<UnreadMessagesRepositoryImpl> unreadRepository;
    chat_fakes::Calls calls;
    std::shared_ptr<chat_fakes::FakeChatNotifications> notifications = std::make_shared<chat_fakes::FakeChatNotifications>(calls);
    platform::Promise<std::string> uidWait;
    UserActivityTracker tracker{loop};
    std::shared_ptr<SimplifiedPollingService> polling =
        std::make_shared<SimplifiedPollingService>(tracker, std::make_shared<SteadyConnectivity>());
    std::shared_ptr<MemberDirectory> directory = std::make_shared<MemberDirectory>();
    int pollingStarts = 0;
    std::unique_ptr<platform::ProviderContainer> container;
};

}  // namespace quorvane::chat_room_test
