// The notification repository against the local backend in each transport
// mode: pages and their continuations, the unread count, the writes and
// creating, what falls back to REST and what is reported.
#include <gtest/gtest.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <thread>

#include "app/api/vexo_instance.h"
#include "app/repositories/notifications/notification_repository.h"
#include "app/services/grpc/contract/space_service_client.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/dev_server.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/services/error_reporting/service_fixture.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
namespace v1 = ::vorn::v1;

struct CallLog : GrpcCallObserver {
    std::vector<GrpcCallEvent> events;
    void record(const GrpcCallEvent& e) override { events.push_back(e); }
    std::size_t count(GrpcCallOutcome outcome) const {
        return static_cast<std::size_t>(
            std::count_if(events.begin(), events.end(), [&](const GrpcCallEvent& e) { return e.outcome == outcome; }));
    }
};

std::vector<std::string> idsOf(const std::vector<NotificationModel>& items) {
    std::vector<std::string> ids;
    for (const auto& n : items) ids.push_back(n.id);
    return ids;
}

class NotificationRepositoryDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend.start(fx.loop, testing_repositories::devserverOptionsWithGrpc(logMutex, log));
        channel = testing_repositories::devserverGrpcChannel(*backend.server);
    }

    template <class T>
    void settle(const platform::Future<T>& f) {
        ASSERT_TRUE(testing_repositories::settleOn(fx.loop, f));
    }
    template <class T>
    T value(platform::Future<T> f) {
        settle(f);
        if (f.hasError()) {
            ADD_FAILURE() << "failed: " << failure(f);
            if constexpr (std::is_void_v<T>) return;
            else return T{};
        }
        if constexpr (!std::is_void_v<T>) return f.get();
    }
    // The failure's text, or "" when it did not fail.
    template <class T>
    std::string failure(platform::Future<T> f) {
        settle(f);
        if (!f.hasError()) return "";
        try {
            std::rethrow_exception(f.error());
        } catch (const NotificationPageIdentityMismatch&) {
            return "identity mismatch";
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    NotificationGrpcCalls realCalls() {
        SpaceServiceClient client(channel, CallOptions{std::chrono::seconds(10),
                                                       {{"authorization", "Bearer " + session.bearer.value_or("")}}});
        NotificationGrpcCalls calls;
        calls.unreadCount = [client](const auto& r) { return client.getNotificationUnreadCount(r); };
        calls.list = [client](const auto& r) { return client.listNotifications(r); };
        calls.markRead = [client](const auto& r) { return client.markNotificationRead(r); };
        calls.markAllRead = [client](const auto& r) { return client.markNotificationsRead(r); };
        calls.deleteOne = [client](const auto& r) { return client.deleteNotification(r); };
        calls.deleteByReference = [client](const auto& r) { return client.deleteNotificationsByReference(r); };
        calls.deleteBetween = [client](const auto& r) { return client.deleteNotificationsBetween(r); };
        return calls;
    }

    std::shared_ptr<NotificationRepositoryImpl> repository(std::optional<GrpcMode> mode,
                                                           std::optional<NotificationGrpcCalls> calls = std::nullopt) {
        std::shared_ptr<RestFallback> fallback;
        if (mode) {
            fallback = std::make_shared<RestFallback>([this](GrpcArea) { return *areaMode; }, callLog,
                                                      [] { return true; });
            areaMode = mode;
        }
        return std::make_shared<NotificationRepositoryImpl>(backend.api, fallback, calls ? *calls : realCalls(),
                                                            [this] { return sessionUid; });
    }

    std::vector<std::string> requests(const std::string& contains) {
        std::lock_guard lock(logMutex);
        std::vector<std::string> out;
        for (const auto& line : log) {
            if (line.find(contains) != std::string::npos) out.push_back(line);
        }
        return out;
    }
    std::vector<std::string> reports() {
        fx.deliver();
        std::vector<std::string> out;
        for (const auto& env : fx.ingest.received()) {
            for (const auto& item : env.items) out.push_back(item.payload.dump());
        }
        return out;
    }

    // Walks the whole pagination; the pages' ids in order.
    std::vector<std::string> walk(NotificationRepositoryImpl& repo, std::int64_t size,
                                  std::vector<NotificationPageTransport>* transports = nullptr) {
        std::vector<std::string> ids;
        std::optional<NotificationPageContinuation> next;
        for (int pages = 0; pages < 20; ++pages) {
            NotificationPage page = value(repo.getNotificationPage(dana, size, next));
            for (auto& id : idsOf(page.items)) ids.push_back(id);
            if (!page.continuation) break;
            if (transports) transports->push_back(page.continuation->transport);
            next = page.continuation;
        }
        return ids;
    }

    void writesGiveTheirResults(std::optional<GrpcMode> mode);

    error_reporting_test::ServiceFixture fx;
    testing_repositories::SignedInDevserver backend;
    testing_api::FakeSession& session = backend.session;
    std::shared_ptr<grpc::Channel> channel;
    std::shared_ptr<CallLog> callLog = std::make_shared<CallLog>();
    std::optional<GrpcMode> areaMode;
    const std::string dana = devserver::demoMemberId("dana-reyes");
    std::optional<std::string> sessionUid = dana;
    std::mutex logMutex;
    std::vector<std::string> log;
};

TEST_F(NotificationRepositoryDevserverTest, PageSizesAreClampedIntoOneToAHundred) {
    auto repo = repository(GrpcMode::off);
    struct Case {
        std::int64_t asked;
        std::size_t items;
        bool continues;
    };
    const Case cases[] = {{0, 1, true}, {-5, 1, true}, {50, 50, true}, {500, 60, false}};
    for (const Case& c : cases) {
        NotificationPage page = value(repo->getNotificationPage(dana, c.asked, std::nullopt));
        EXPECT_EQ(page.items.size(), c.items) << c.asked;
        EXPECT_EQ(page.continuation.has_value(), c.continues) << c.asked;
    }
    // Made at 100, asked again at 150: both are 100.
    NotificationPage first = value(repo->getNotificationPage(dana, 1, std::nullopt));
    ASSERT_TRUE(first.continuation);
    auto wide = NotificationPageContinuation::rest(0, 100, dana);
    EXPECT_EQ(value(repo->getNotificationPage(dana, 150, wide)).items.size(), 60u);
    EXPECT_TRUE(reports().empty());
}

TEST_F(NotificationRepositoryDevserverTest, ContinuationsThatDoNotFitFailBeforeAnyRequest) {
    auto repo = repository(GrpcMode::on);
    const auto grpcNext = NotificationPageContinuation::grpc(50, "50", {}, dana);
    struct Case {
        const char* name;
        std::string user;
        std::int64_t size;
        NotificationPageContinuation continuation;
        std::optional<std::string> session;
        GrpcMode mode;
        std::string error;
    };
    const Case cases[] = {
        {"another member", "someone-else", 50, grpcNext, dana, GrpcMode::on,
         "Notification page continuation belongs to another user"},
        {"another size", dana, 20, grpcNext, dana, GrpcMode::on, "Notification page size changed during pagination"},
        {"signed out", dana, 50, grpcNext, std::nullopt, GrpcMode::on,
         "Notification page session changed; refresh required"},
        {"another session", dana, 50, grpcNext, std::string("someone-else"), GrpcMode::on,
         "Notification page session changed; refresh required"},
        {"switched to shadow", dana, 50, grpcNext, dana, GrpcMode::shadow,
         "Notification page transport changed; refresh required"},
    };
    for (const Case& c : cases) {
        sessionUid = c.session;
        areaMode = c.mode;
        EXPECT_EQ(failure(repo->getNotificationPage(c.user, c.size, c.continuation)), c.error) << c.name;
    }
    EXPECT_TRUE(requests("/notifications").empty());
    EXPECT_TRUE(callLog->events.empty());
    EXPECT_TRUE(reports().empty());
}

TEST_F(NotificationRepositoryDevserverTest, EveryModeWalksTheSameListOnItsOwnTransport) {
    struct Case {
        GrpcMode mode;
        NotificationPageTransport transport;
        GrpcCallOutcome firstOutcome;
    };
    const Case cases[] = {{GrpcMode::off, NotificationPageTransport::rest, GrpcCallOutcome::rest},
                          {GrpcMode::shadow, NotificationPageTransport::rest, GrpcCallOutcome::shadowMatch},
                          {GrpcMode::on, NotificationPageTransport::grpc, GrpcCallOutcome::grpc}};
    auto plain = repository(std::nullopt);
    const std::vector<std::string> expected = walk(*plain, 25);
    ASSERT_EQ(expected.size(), 60u);
    for (const Case& c : cases) {
        callLog->events.clear();
        auto repo = repository(c.mode);
        std::vector<NotificationPageTransport> transports;
        EXPECT_EQ(walk(*repo, 25, &transports), expected);
        ASSERT_FALSE(transports.empty());
        for (auto t : transports) EXPECT_EQ(t, c.transport);
        fx.deliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        fx.deliver();
        EXPECT_EQ(callLog->count(c.firstOutcome), 1u) << static_cast<int>(c.mode);
    }
    EXPECT_TRUE(reports().empty());
}

// A list call that answers what the backend must never send.
NotificationGrpcCalls scriptedList(NotificationGrpcCalls calls, std::function<v1::ListNotificationsResponse()> answer) {
    calls.list = [answer](const v1::ListNotificationsRequest&) {
        return platform::Future<v1::ListNotificationsResponse>::ready(answer());
    };
    return calls;
}

v1::ListNotificationsResponse itemsFor(const std::string& receiver, int count, const std::string& next = "") {
    v1::ListNotificationsResponse r;
    for (int i = 0; i < count; ++i) {
        v1::Notification* n = r.add_notifications();
        n->set_id("g" + std::to_string(i));
        n->set_receiver_id(receiver);
        n->set_type("follow");
        n->mutable_created_at()->set_seconds(1735689600);
    }
    r.set_next_page_token(next);
    return r;
}

TEST_F(NotificationRepositoryDevserverTest, AMalformedGrpcPageIsReadOverRestWithAFallbackRecorded) {
    struct Case {
        const char* name;
        std::function<v1::ListNotificationsResponse(const std::string&)> answer;
    };
    const Case cases[] = {
        {"51 items for 50", [](const std::string& u) { return itemsFor(u, 51); }},
        {"an item twice", [](const std::string& u) {
             auto r = itemsFor(u, 2);
             r.mutable_notifications(1)->set_id("g0");
             return r;
         }},
        {"an item without receiver", [](const std::string& u) {
             auto r = itemsFor(u, 2);
             r.mutable_notifications(1)->clear_receiver_id();
             return r;
         }},
        {"a token with no items", [](const std::string& u) { return itemsFor(u, 0, "more"); }},
    };
    for (const Case& c : cases) {
        callLog->events.clear();
        auto repo = repository(GrpcMode::on, scriptedList(realCalls(), [&] { return c.answer(dana); }));
        NotificationPage page = value(repo->getNotificationPage(dana, 50, std::nullopt));
        EXPECT_EQ(page.items.size(), 50u) << c.name;
        ASSERT_TRUE(page.continuation) << c.name;
        EXPECT_EQ(page.continuation->transport, NotificationPageTransport::rest) << c.name;
        EXPECT_EQ(callLog->count(GrpcCallOutcome::fallback), 1u) << c.name;
    }
    EXPECT_TRUE(reports().empty());
}

TEST_F(NotificationRepositoryDevserverTest, ARepeatedGrpcTokenIsMalformedOnALaterPage) {
    const std::vector<std::string> tokens = {"t1", "t2", "t1"};
    auto sent = std::make_shared<int>(0);
    auto repo = repository(GrpcMode::on, scriptedList(realCalls(), [&, sent] {
                               return itemsFor(dana, 1, tokens[static_cast<std::size_t>((*sent)++)]);
                           }));
    NotificationPage first = value(repo->getNotificationPage(dana, 1, std::nullopt));
    ASSERT_TRUE(first.continuation);
    EXPECT_EQ(first.continuation->transport, NotificationPageTransport::grpc);
    NotificationPage second = value(repo->getNotificationPage(dana, 1, first.continuation));
    ASSERT_TRUE(second.continuation);
    EXPECT_EQ(second.continuation->seenPageTokens, (std::set<std::string>{"t1"}));
    // The token of two pages back: malformed, and a later page has no REST form.
    EXPECT_EQ(failure(repo->getNotificationPage(dana, 1, second.continuation)), "Malformed notification page");
    EXPECT_TRUE(reports().empty());
}

TEST_F(NotificationRepositoryDevserverTest, AForeignReceiverIsAnIdentityMismatchWithoutFallbackOrReport) {
    auto repo = repository(GrpcMode::on, scriptedList(realCalls(), [] { return itemsFor("someone-else", 1); }));
    EXPECT_EQ(failure(repo->getNotificationPage(dana, 50, std::nullopt)), "identity mismatch");
    EXPECT_EQ(callLog->count(GrpcCallOutcome::fallback), 0u);
    EXPECT_TRUE(requests("GET /notifications/by_user").empty());
    EXPECT_TRUE(reports().empty());
    // A member who signs out while the page is in flight gets nothing of it.
    auto later = repository(GrpcMode::on, scriptedList(realCalls(), [this] {
                                sessionUid = std::nullopt;
                                return itemsFor(dana, 1);
                            }));
    EXPECT_EQ(failure(later->getNotificationPage(dana, 50, std::nullopt)), "identity mismatch");
    EXPECT_TRUE(reports().empty());
}

TEST_F(NotificationRepositoryDevserverTest, NotFoundIsAnEmptyPageByItsStatusAlone) {
    auto repo = repository(GrpcMode::off);
    backend.server->faults().failNext("GET", "/notifications/by_user/:uid", 404, 1);
    NotificationPage page = value(repo->getNotificationPage(dana, 50, std::nullopt));
    EXPECT_TRUE(page.items.empty());
    EXPECT_FALSE(page.continuation);
    EXPECT_TRUE(reports().empty());
    // A failure whose request names 404 is still a failure.
    backend.server->faults().failNext("GET", "/notifications/by_user/:uid", 422, 1);
    const std::string error =
        failure(repo->getNotificationPage(dana, 50, NotificationPageContinuation::rest(404, 50, dana)));
    EXPECT_NE(error, "");
    EXPECT_EQ(error, "VexoException [badResponse]: status 422");
}

TEST_F(NotificationRepositoryDevserverTest, TheUnreadCountGoesOverTheModesTransport) {
    for (GrpcMode mode : {GrpcMode::off, GrpcMode::shadow, GrpcMode::on}) {
        auto repo = repository(mode);
        EXPECT_EQ(value(repo->getUnreadCount(dana)), 30) << static_cast<int>(mode);
    }
    EXPECT_EQ(callLog->count(GrpcCallOutcome::grpc), 1u);
    // Another member's count goes to REST even in mode on, and is refused there.
    callLog->events.clear();
    auto repo = repository(GrpcMode::on);
    EXPECT_EQ(value(repo->getUnreadCount(devserver::demoMemberId("sam-okafor"))), 0);
    EXPECT_TRUE(callLog->events.empty());
}

// The writes in one mode, on a fresh backend.
void NotificationRepositoryDevserverTest::writesGiveTheirResults(std::optional<GrpcMode> mode) {
    auto repo = repository(mode);
    NotificationPage page = value(repo->getNotificationPage(dana, 100, std::nullopt));
    ASSERT_GE(page.items.size(), 3u);
    std::string unread;
    for (const auto& n : page.items) {
        if (!n.isRead) unread = n.id;
    }
    EXPECT_TRUE(value(repo->markAsRead(unread)));
    EXPECT_EQ(value(repo->getUnreadCount(dana)), 29);
    EXPECT_TRUE(reports().empty());
    // Not there: false. The id stays one segment, its query mark included.
    EXPECT_FALSE(value(repo->markAsRead("a/b?x=1")));
    if (mode == GrpcMode::off)
        EXPECT_EQ(requests("PATCH /notifications/a"), (std::vector<std::string>{"PATCH /notifications/a/b?x=1 404"}));
    EXPECT_TRUE(value(repo->deleteNotificationById(page.items[0].id)));
    EXPECT_EQ(value(repo->getNotificationPage(dana, 100, std::nullopt)).items.size(), page.items.size() - 1);
    const NotificationModel& request = page.items[1];
    value(repo->deleteNotification(request.receiverId, request.referenceId, request.senderId, request.type));
    EXPECT_EQ(value(repo->getNotificationPage(dana, 100, std::nullopt)).items.size(), page.items.size() - 2);
    EXPECT_TRUE(value(repo->markAllAsRead(dana)));
    EXPECT_EQ(value(repo->getUnreadCount(dana)), 0);
    EXPECT_TRUE(reports().empty());
    backend.server->faults().failNext("DELETE", "/notifications/by_user/:uid", 500, 1);
    EXPECT_FALSE(value(repo->deleteNotificationsByUserId(dana)));
    const auto sent = reports();
    ASSERT_EQ(sent.size(), 1u);
    // The report carries the status, never the member or the path.
    EXPECT_NE(sent[0].find("(status: 500)"), std::string::npos);
    EXPECT_EQ(sent[0].find(dana), std::string::npos);
    EXPECT_EQ(sent[0].find("/notifications/by_user/d"), std::string::npos);
    EXPECT_TRUE(value(repo->deleteNotificationsByUserId(dana)));
    EXPECT_TRUE(value(repo->getNotificationPage(dana, 100, std::nullopt)).items.empty());
    EXPECT_EQ(reports().size(), 1u);
}

TEST_F(NotificationRepositoryDevserverTest, EveryWriteGivesItsResultOverRest) { writesGiveTheirResults(GrpcMode::off); }
TEST_F(NotificationRepositoryDevserverTest, EveryWriteGivesItsResultOverGrpc) {
    writesGiveTheirResults(GrpcMode::on);
    EXPECT_GE(callLog->count(GrpcCallOutcome::grpc), 4u);
    EXPECT_EQ(callLog->count(GrpcCallOutcome::fallback), 0u);
}

TEST_F(NotificationRepositoryDevserverTest, CreatingIsRefusedUnreportedAndFailsReportedOtherwise) {
    auto repo = repository(GrpcMode::on);
    const std::string sam = devserver::demoMemberId("sam-okafor");
    // Dana may not send in Sam's name: refused, rethrown, not reported.
    EXPECT_NE(failure(repo->createNotification(sam, sam, sam, "Sam", NotificationType::connectRequest)), "");
    EXPECT_TRUE(reports().empty());
    backend.server->faults().failNext("POST", "/notifications", 500, 1);
    EXPECT_NE(failure(repo->createNotification(sam, sam, dana, "Dana", NotificationType::connectRequest)), "");
    EXPECT_EQ(reports().size(), 1u);
    NotificationModel created = value(repo->createNotification(sam, sam, dana, "Dana", NotificationType::connectRequest));
    EXPECT_FALSE(created.id.empty());
    EXPECT_EQ(created.receiverId, sam);
    EXPECT_EQ(created.senderId, dana);
    EXPECT_EQ(created.type, NotificationType::connectRequest);
    EXPECT_FALSE(created.isRead);
    EXPECT_FALSE(created.secReferenceId);
}

// Answers the backend never gives, from a loopback server.
TEST_F(NotificationRepositoryDevserverTest, AnySuccessWithATextIdIsACreatedNotification) {
    httplib::Server server;
    std::atomic<int> status{200};
    server.Post("/notifications", [&](const httplib::Request&, httplib::Response& res) {
        res.status = status.load();
        res.set_content(status.load() < 300 ? "\"n-1\"" : "{\"error\":\"no\"}", "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    ApiConfig config;
    config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(port);
    config.oauthClientId = "11111111-2222-3333-4444-555555555555";
    auto api = VexoInstance::create(session.hooks(), std::nullopt, config);
    NotificationRepositoryImpl repo(api, nullptr, {}, [this] { return sessionUid; });
    struct Case {
        int status;
        bool created;
        std::size_t reports;
    };
    const Case cases[] = {{200, true, 0}, {201, true, 0}, {403, false, 0}, {500, false, 1}};
    std::size_t reported = 0;
    for (const Case& c : cases) {
        status = c.status;
        auto f = repo.createNotification("r", "r", dana, "Dana", NotificationType::connectRequest);
        settle(f);
        EXPECT_EQ(!f.hasError(), c.created) << c.status;
        if (!f.hasError()) EXPECT_EQ(f.get().id, "n-1");
        reported += c.reports;
        EXPECT_EQ(reports().size(), reported) << c.status;
    }
    server.stop();
    serving.join();
}

}  // namespace
}  // namespace quorvane
