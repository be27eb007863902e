// The post controller against the local backend program: the first load
// with its enrichment, paging to the end and a refresh.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <regex>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/views/postable/postable_controller.h"
#include "tests/app/views/postable/harness.h"
#include "devserver/posts_api.h"
#include "tests/app/api/fake_session.h"
#include "tests/devserver/devserver_program.h"

namespace postable_fakes {
namespace {

using Json = nlohmann::ordered_json;

std::string signIn(int port) {
    httplib::Client client("127.0.0.1", port);
    auto r = client.Post("/sso/public/auth/v2",
                         Json{{"email", "demo@quorvane.test"}, {"password", "quorvane-demo"}}.dump(), "application/json");
    if (!r || r->status != 200) return "";
    return Json::parse(r->body).value("access_token", "");
}

class PostableDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(devserver_program::spawn(child, {"--port", "0", "--ephemeral", "--quiet"},
                                                         devserver_program::cleanEnvironment("/nonexistent")));
        std::smatch m;
        const std::string listening = child.readLine();
        ASSERT_TRUE(std::regex_search(listening, m, std::regex(R"(127\.0\.0\.1:(\d+))"))) << listening;
        const int port = std::stoi(m[1]);
        ApiConfig config;
        config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(port);
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = signIn(port);
        ASSERT_FALSE(session.bearer->empty());
        PollEtagInterceptor::instance()->clear();
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
        GalleryOptions options;
        options.imaging = ImagingConfig{"127.0.0.1", true};
        platform::ProviderContainer::Options o;
        o.overrides.push_back(postableRepositoryProvider.overrideWithValue(std::make_shared<PostableRepositoryImpl>(api)));
        o.overrides.push_back(galleryRepositoryProvider.overrideWithValue(
            std::make_shared<GalleryRepositoryImpl>(api, defaultGcsUploadVexo(options.imaging), options)));
        o.overrides.push_back(followRepositoryProvider.overrideWithValue(std::make_shared<FollowRepositoryImpl>(api)));
        o.overrides.push_back(commentRepositoryProvider.overrideWithValue(std::make_shared<CommentRepositoryImpl>(api)));
        o.overrides.push_back(treatmentRepositoryProvider.overrideWithValue(std::make_shared<TreatmentRepositoryImpl>(api)));
        o.overrides.push_back(notificationRepositoryProvider.overrideWithValue(nullptr));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        container.reset();
        loop.runUntilIdle();
    }

    PostableState state() {
        const auto v = platform::read(*container, postableControllerProvider);
        return v.valueOrNull() ? *v.valueOrNull() : PostableState{};
    }
    // Until every loaded case and article is enriched and nothing is asked.
    bool settle(const std::function<bool()>& also = [] { return true; }) {
        for (int i = 0; i < 4000; ++i) {
            loop.runUntilIdle();
            const PostableState s = state();
            bool enriched = s.status == StateStatus::success && !s.isPaginating;
            for (const auto& p : s.postables) enriched = enriched && p->isDetailsFetched();
            if (enriched && also()) return true;
            if (loop.pendingTimers() > 0) loop.advance(std::chrono::milliseconds(50));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    platform::TestEventLoop loop;
    devserver_program::Child child;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    std::unique_ptr<platform::ProviderContainer> container;
};

TEST_F(PostableDevserverTest, LoadsPagesToTheEndRefreshesAndEnriches) {
    auto sub = platform::listen(*container, postableControllerProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settle());
    PostableState s = state();
    EXPECT_EQ(s.postables.size(), 20u);
    EXPECT_TRUE(s.hasMore);
    EXPECT_EQ(s.nextPage, 2);

    auto controller = platform::notifier(*container, postableControllerProvider);
    controller->fetchNextPage().ignore();
    ASSERT_TRUE(settle([&] { return state().currentPage == 2; }));
    s = state();
    // Every listed post of the demo member, no poll, no withdrawn note.
    EXPECT_EQ(s.postables.size(), 38u);
    EXPECT_FALSE(s.hasMore);
    for (const auto& p : s.postables) EXPECT_NE(p->postKind(), PostKind::poll);

    const std::string crown = devserver::demoCaseId("crown-upper-molar");
    const CaseModel* found = nullptr;
    for (const auto& p : s.postables) {
        if (p->id() == crown) found = static_cast<const CaseModel*>(p.get());
    }
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->photos().size(), 3u);
    EXPECT_TRUE(found->photos()[0].thumbUrl);
    EXPECT_TRUE(found->photos()[0].mediumUrl);
    EXPECT_EQ(found->likes().size(), 2u);
    EXPECT_EQ(found->commentCount(), std::optional<int>(2));
    EXPECT_EQ(found->caseTreatments().size(), 2u);
    EXPECT_EQ(controller->thumbTierCaseIds().count(crown), 1u);

    // A refresh keeps the first page, with the enrichment carried over.
    auto refreshed = controller->refreshFeed();
    ASSERT_TRUE(settle([&] { return refreshed.isReady(); }));
    EXPECT_TRUE(refreshed.get());
    s = state();
    EXPECT_EQ(s.postables.size(), 20u);
    EXPECT_EQ(s.currentPage, 1);
    for (const auto& p : s.postables) {
        if (p->id() == crown) {
            EXPECT_EQ(static_cast<const CaseModel&>(*p).photos().size(), 3u);
        }
    }
}

}  // namespace
}  // namespace postable_fakes
