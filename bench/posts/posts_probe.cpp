// The post feed's two costs, against the local backend in this process.
//
// 1. Decoding: a 20-post page of the filtered feed (likes and comment counts
//    laid over) parsed and decoded into records, next to a bare nlohmann
//    parse (ordered_json) of the same text, in this run. Target: within 2x
//    (medians of runs).
// 2. Enrichment: 30 cases and articles handed to the post controller while
//    every API answer waits 100 ms; the time until all are enriched, next to
//    the ideal of (1 + ceil((chunks - 1) / 3)) batch round trips, the round
//    trip measured in the same run. Target: within 1.3x.
// Prints the figures and PASS/FAIL lines; exits 1 on a FAIL.
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/repositories/comments/comment_repository.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/repositories/notifications/notification_repository_provider.h"
#include "app/repositories/postable/postable_repository_provider.h"
#include "app/repositories/treatments/treatments_provider.h"
#include "app/views/auth/pledge/pii_pledge.h"
#include "app/views/postable/postable_controller.h"
#include "devserver/server/dev_server.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;
using namespace quorvane;

constexpr int kRuns = 7;
constexpr double kMaxDecodeRatio = 2.0;
constexpr double kMaxEnrichRatio = 1.3;
constexpr int kEnriched = 30;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

devserver::DevServerOptions serverOptions(int latencyMs) {
    devserver::DevServerOptions o;
    o.port = 0;
    o.demoEmail = "demo@quorvane.test";
    o.demoPassword = "bench-demo-password";
    o.signingKey = "a signing key for the bench, 32+ bytes";
    o.passwordHashIterations = 1000;
    o.latency = std::chrono::milliseconds(latencyMs);
    if (std::getenv("POSTS_BENCH_LOG")) {
        auto start = Clock::now();
        o.requestLog = [start](const std::string& line) {
            std::printf("%8.1f %s\n", ms(Clock::now() - start), line.c_str());
        };
    }
    return o;
}

std::string signIn(int port) {
    httplib::Client client("127.0.0.1", port);
    auto r = client.Post("/sso/public/auth/v2",
                         Json{{"email", "demo@quorvane.test"}, {"password", "bench-demo-password"}}.dump(),
                         "application/json");
    if (!r || r->status != 200) throw std::runtime_error("the local backend refused the sign-in");
    return Json::parse(r->body).value("access_token", "");
}

template <class T>
T await(platform::TestEventLoop& loop, platform::Future<T> f) {
    while (!f.isReady()) {
        loop.runUntilIdle();
        if (!f.isReady()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return f.get();
}

bool decodeProbe() {
    devserver::DevServer server(serverOptions(0));
    server.start();
    httplib::Client client("127.0.0.1", server.port());
    auto page = client.Get("/postables/feed?filter=all&page=1&limit=20",
                           httplib::Headers{{"Authorization", "Bearer " + signIn(server.port())}});
    if (!page || page->status != 200) throw std::runtime_error("the local backend refused the feed");
    const std::string text = page->body;
    constexpr int kRounds = 300;
    std::vector<double> bare;
    std::vector<double> decoded;
    std::size_t posts = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto t0 = Clock::now();
        for (int i = 0; i < kRounds; ++i) {
            Json j = Json::parse(text);
            posts += j.size() > 0 ? 0 : 1;
        }
        auto t1 = Clock::now();
        for (int i = 0; i < kRounds; ++i) {
            Json j = Json::parse(text);
            posts = PostableRepositoryImpl::decodePostables(j, "bench").size();
        }
        auto t2 = Clock::now();
        bare.push_back(ms(t1 - t0) / kRounds);
        decoded.push_back(ms(t2 - t1) / kRounds);
    }
    const double ratio = median(decoded) / median(bare);
    std::printf("decode: %zu posts, %zu bytes: parse %.3f ms, parse+decode %.3f ms, ratio %.2f (target <= %.1f)\n",
                posts, text.size(), median(bare), median(decoded), ratio, kMaxDecodeRatio);
    const bool ok = posts == 20 && ratio <= kMaxDecodeRatio;
    std::printf("%s decode\n", ok ? "PASS" : "FAIL");
    return ok;
}

// Answers the 30 posts as the first page.
class GivenPage final : public PostableRepository {
public:
    GivenPage(std::shared_ptr<PostableRepository> real, std::vector<PostablePtr> posts)
        : real_(std::move(real)), posts_(std::move(posts)) {}
    platform::Future<PostablePage> getPostables(int) override {
        return platform::Future<PostablePage>::ready(PostablePage{false, 1, posts_});
    }
    platform::Future<PostablePage> getFilteredPostables(PostableFeedFilter f, int p, std::optional<std::string> q) override {
        return real_->getFilteredPostables(f, p, std::move(q));
    }
    platform::Future<PostablePage> getSpacePostables(std::string s, int p) override { return real_->getSpacePostables(s, p); }
    platform::Future<PostableFetchResult> fetchPostableById(std::string id) override { return real_->fetchPostableById(id); }
    platform::Future<PostablePtr> getPostableById(std::string id) override { return real_->getPostableById(id); }
    platform::Future<CaseModel> createCase(CaseModel c) override { return real_->createCase(c); }
    platform::Future<CaseModel> updateCase(CaseModel c) override { return real_->updateCase(c); }
    platform::Future<bool> deleteCase(std::string id) override { return real_->deleteCase(id); }
    platform::Future<void> createArticle(ArticleModel a) override { return real_->createArticle(a); }
    platform::Future<void> updateArticle(ArticleModel a) override { return real_->updateArticle(a); }
    platform::Future<void> deleteArticle(std::string id) override { return real_->deleteArticle(id); }
    platform::Future<void> createTextPost(TextPostModel t) override { return real_->createTextPost(t); }
    platform::Future<std::vector<PostableSpace>> shareToSpaces(std::string id, std::vector<std::string> s) override {
        return real_->shareToSpaces(id, s);
    }
    platform::Future<void> unshareFromSpace(std::string id, std::string s) override { return real_->unshareFromSpace(id, s); }
    platform::Future<std::vector<PostableSpace>> getSharedToSpaces(std::string id) override {
        return real_->getSharedToSpaces(id);
    }

private:
    std::shared_ptr<PostableRepository> real_;
    std::vector<PostablePtr> posts_;
};

bool enrichProbe() {
    platform::TestEventLoop loop;
    devserver::DevServer server(serverOptions(100));
    server.start();
    testing_api::FakeSession session;
    session.bearer = signIn(server.port());
    ApiConfig config;
    config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(server.port());
    config.oauthClientId = "11111111-2222-3333-4444-555555555555";
    PollEtagInterceptor::instance()->clear();
    auto api = VexoInstance::create(session.hooks(), std::nullopt, config);
    auto real = std::make_shared<PostableRepositoryImpl>(api);
    std::vector<PostablePtr> posts;
    for (int page = 1; page <= 2 && static_cast<int>(posts.size()) < kEnriched; ++page) {
        for (const auto& p : await(loop, real->getPostables(page)).postables) {
            if (p->postKind() != PostKind::text && static_cast<int>(posts.size()) < kEnriched) posts.push_back(p);
        }
    }
    auto comments = std::make_shared<CommentRepositoryImpl>(api);
    // One batch round trip, as the enrichment makes them.
    std::vector<double> trips;
    for (int i = 0; i < 5; ++i) {
        auto t0 = Clock::now();
        await(loop, comments->getCommentCountsBatch({posts[0]->id(), posts[1]->id()}));
        trips.push_back(ms(Clock::now() - t0));
    }
    const double trip = median(trips);

    GalleryOptions options;
    options.imaging = ImagingConfig{"127.0.0.1", true};
    platform::ProviderContainer::Options o;
    o.overrides.push_back(postableRepositoryProvider.overrideWithValue(std::make_shared<GivenPage>(real, posts)));
    o.overrides.push_back(galleryRepositoryProvider.overrideWithValue(
        std::make_shared<GalleryRepositoryImpl>(api, defaultGcsUploadVexo(options.imaging), options)));
    o.overrides.push_back(followRepositoryProvider.overrideWithValue(std::make_shared<FollowRepositoryImpl>(api)));
    o.overrides.push_back(commentRepositoryProvider.overrideWithValue(comments));
    o.overrides.push_back(treatmentRepositoryProvider.overrideWithValue(std::make_shared<TreatmentRepositoryImpl>(api)));
    o.overrides.push_back(notificationRepositoryProvider.overrideWithValue(nullptr));
    o.overrides.push_back(attestationRepositoryProvider.overrideWithValue(nullptr));
    platform::ProviderContainer container(std::move(o));

    auto t0 = Clock::now();
    auto sub = platform::listen(container, postableControllerProvider, [](auto*, auto&) {});
    for (;;) {
        loop.runUntilIdle();
        const auto v = platform::read(container, postableControllerProvider);
        bool done = v.valueOrNull() && v.valueOrNull()->postables.size() == posts.size();
        if (done) {
            for (const auto& p : v.valueOrNull()->postables) done = done && p->isDetailsFetched();
        }
        if (done) break;
        if (ms(Clock::now() - t0) > 30000) break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double took = ms(Clock::now() - t0);
    const int chunks = (static_cast<int>(posts.size()) + 11) / 12;
    const double ideal = (1 + (chunks - 1 + 2) / 3) * trip;
    const double ratio = took / ideal;
    std::printf("enrich: %zu posts in %d chunks: %.1f ms; round trip %.1f ms, ideal %.1f ms, ratio %.2f (target <= %.1f)\n",
                posts.size(), chunks, took, trip, ideal, ratio, kMaxEnrichRatio);
    const bool ok = static_cast<int>(posts.size()) == kEnriched && ratio <= kMaxEnrichRatio;
    std::printf("%s enrich\n", ok ? "PASS" : "FAIL");
    return ok;
}

}  // namespace

int main() {
    const bool decode = decodeProbe();
    const bool enrich = enrichProbe();
    return decode && enrich ? 0 : 1;
}
