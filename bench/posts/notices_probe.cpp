// The follower notices of one new case, against the local backend in this
// process with every API answer waiting 5 ms: 1,000 notices sent by the post
// controller (four in flight, in list order) next to the same 1,000 POSTs
// sent by a bare libcurl multi handle four at a time, in this run. Target:
// within 1.5x (medians of runs). Prints the figures and a PASS/FAIL line;
// exits 1 on a FAIL.
#include <curl/curl.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/repositories/comments/comment_repository.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/repositories/notifications/notification_repository_provider.h"
#include "app/repositories/postable/postable_repository_provider.h"
#include "app/repositories/treatments/treatments_provider.h"
#include "app/views/auth/pledge/pii_pledge.h"
#include "app/views/postable/postable_controller.h"
#include "bench/curl_multi_batch.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/dev_server.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;
using namespace quorvane;

constexpr int kRuns = 3;
constexpr int kNotices = 1000;
constexpr int kInFlight = PostableController::kNoticesInFlight;
constexpr double kMaxRatio = 1.5;
const char* kPassword = "bench-demo-password";

double noticeMs(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double noticeMedian(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Counts the notices that finished, whichever way.
class CountingNotifications final : public NotificationRepository {
public:
    explicit CountingNotifications(std::shared_ptr<NotificationRepository> real) : real_(std::move(real)) {}
    int finished = 0;
    int failed = 0;
    platform::Future<NotificationModel> createNotification(std::string receiverId, std::string referenceId,
                                                           std::string senderId, std::string senderName,
                                                           NotificationType type,
                                                           std::optional<std::string> secReferenceId) override {
        auto pending = real_->createNotification(std::move(receiverId), std::move(referenceId), std::move(senderId),
                                                 std::move(senderName), type, std::move(secReferenceId));
        return count(std::move(pending));
    }
    platform::Future<void> deleteNotification(std::string receiverId, std::string referenceId, std::string senderId,
                                              NotificationType type) override {
        return real_->deleteNotification(std::move(receiverId), std::move(referenceId), std::move(senderId), type);
    }
    platform::Future<NotificationPage> getNotificationPage(std::string userId, std::int64_t pageSize,
                                                           std::optional<NotificationPageContinuation> next) override {
        return real_->getNotificationPage(std::move(userId), pageSize, std::move(next));
    }
    platform::Future<std::int64_t> getUnreadCount(std::string userId) override {
        return real_->getUnreadCount(std::move(userId));
    }
    platform::Future<bool> markAsRead(std::string id) override { return real_->markAsRead(std::move(id)); }
    platform::Future<bool> markAllAsRead(std::string userId) override { return real_->markAllAsRead(std::move(userId)); }
    platform::Future<bool> deleteNotificationById(std::string id) override {
        return real_->deleteNotificationById(std::move(id));
    }
    platform::Future<bool> deleteNotificationsByReferenceId(std::string id) override {
        return real_->deleteNotificationsByReferenceId(std::move(id));
    }
    platform::Future<bool> deleteNotificationsByUserId(std::string userId) override {
        return real_->deleteNotificationsByUserId(std::move(userId));
    }

private:
    platform::Future<NotificationModel> count(platform::Future<NotificationModel> pending) {
        std::exception_ptr failure;
        try {
            NotificationModel n = co_await std::move(pending);
            ++finished;
            co_return n;
        } catch (...) {
            failure = std::current_exception();
        }
        ++finished;
        ++failed;
        std::rethrow_exception(failure);
    }
    std::shared_ptr<NotificationRepository> real_;
};

struct Receivers {
    std::string sender;
    std::vector<std::string> ids;
};

Receivers noticeReceivers() {
    Receivers r;
    r.sender = devserver::demoMemberId("dana-reyes");
    const std::vector<std::string> followers{devserver::demoMemberId("marcus-chen"),
                                             devserver::demoMemberId("priya-natarajan"),
                                             devserver::demoMemberId("helen-brooks")};
    for (int i = 0; i < kNotices; ++i) r.ids.push_back(followers[static_cast<std::size_t>(i) % followers.size()]);
    return r;
}

std::string noticeBody(const Receivers& r, const std::string& receiver) {
    return Json{{"senderId", r.sender},   {"receiverId", receiver},        {"type", "casePost"},
                {"referenceId", "bench-case"}, {"secReferenceId", nullptr}, {"senderName", "Dana"}}
        .dump();
}

// The same POSTs, four at a time, on one curl multi handle.
double curlBaseline(int port, const std::string& bearer, const Receivers& r, int& failures) {
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/notifications";
    const std::string auth = "Authorization: Bearer " + bearer;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    headers = curl_slist_append(headers, auth.c_str());
    std::vector<std::string> bodies;
    for (const auto& id : r.ids) bodies.push_back(noticeBody(r, id));
    auto discard = +[](char*, size_t size, size_t n, void*) -> size_t { return size * n; };
    const auto t0 = Clock::now();
    failures += runCurlMultiBatch(kNotices, kInFlight, [&](int i) {
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, bodies[static_cast<std::size_t>(i)].c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
        return easy;
    });
    const double took = noticeMs(Clock::now() - t0);
    curl_slist_free_all(headers);
    return took;
}

}  // namespace

int main() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    devserver::DevServerOptions o;
    o.port = 0;
    o.demoEmail = "demo@quorvane.test";
    o.demoPassword = kPassword;
    o.signingKey = "a signing key for the bench, 32+ bytes";
    o.passwordHashIterations = 1000;
    o.latency = std::chrono::milliseconds(5);
    devserver::DevServer server(o);
    server.start();
    httplib::Client client("127.0.0.1", server.port());
    auto signedIn = client.Post("/sso/public/auth/v2", Json{{"email", "demo@quorvane.test"}, {"password", kPassword}}.dump(),
                                "application/json");
    if (!signedIn || signedIn->status != 200) {
        std::printf("FAIL notices: the local backend refused the sign-in\n");
        return 1;
    }
    const std::string bearer = Json::parse(signedIn->body).value("access_token", "");
    const Receivers receivers = noticeReceivers();

    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    session.bearer = bearer;
    ApiConfig config;
    config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(server.port());
    config.oauthClientId = "11111111-2222-3333-4444-555555555555";
    PollEtagInterceptor::instance()->clear();
    auto api = VexoInstance::create(session.hooks(), std::nullopt, config);
    auto counting = std::make_shared<CountingNotifications>(std::make_shared<NotificationRepositoryImpl>(api));
    platform::ProviderContainer::Options options;
    options.overrides.push_back(postableRepositoryProvider.overrideWithValue(std::make_shared<PostableRepositoryImpl>(api)));
    options.overrides.push_back(galleryRepositoryProvider.overrideWithValue(std::make_shared<GalleryRepositoryImpl>(api)));
    options.overrides.push_back(followRepositoryProvider.overrideWithValue(std::make_shared<FollowRepositoryImpl>(api)));
    options.overrides.push_back(commentRepositoryProvider.overrideWithValue(std::make_shared<CommentRepositoryImpl>(api)));
    options.overrides.push_back(treatmentRepositoryProvider.overrideWithValue(std::make_shared<TreatmentRepositoryImpl>(api)));
    options.overrides.push_back(notificationRepositoryProvider.overrideWithValue(counting));
    options.overrides.push_back(attestationRepositoryProvider.overrideWithValue(nullptr));
    platform::ProviderContainer container(std::move(options));
    auto sub = platform::listen(container, postableControllerProvider, [](auto*, auto&) {});
    while (!platform::read(container, postableControllerProvider).valueOrNull()) {
        loop.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    auto controller = platform::notifier(container, postableControllerProvider);

    std::vector<double> sent;
    std::vector<double> bare;
    int bareFailures = 0;
    for (int run = 0; run < kRuns; ++run) {
        bare.push_back(curlBaseline(server.port(), bearer, receivers, bareFailures));
        const int before = counting->finished;
        const auto t0 = Clock::now();
        controller->notifyFollowers(receivers.ids, "bench-case", receivers.sender, "Dana", std::nullopt,
                                    NotificationType::casePost);
        while (counting->finished - before < kNotices) {
            loop.runUntilIdle();
            if (counting->finished - before < kNotices) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        sent.push_back(noticeMs(Clock::now() - t0));
    }
    const double ratio = noticeMedian(sent) / noticeMedian(bare);
    std::printf("notices: %d x %d: controller %.1f ms, bare curl multi %.1f ms, ratio %.2f (target <= %.1f); "
                "refused: controller %d, bare %d\n",
                kRuns, kNotices, noticeMedian(sent), noticeMedian(bare), ratio, kMaxRatio, counting->failed, bareFailures);
    const bool ok = ratio <= kMaxRatio && counting->failed == 0 && bareFailures == 0;
    std::printf("%s notices\n", ok ? "PASS" : "FAIL");
    curl_global_cleanup();
    return ok ? 0 : 1;
}
