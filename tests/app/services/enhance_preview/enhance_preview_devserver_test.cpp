// The enhance-preview service against the local backend in this process:
// the probe answers as the server is set, a phone photo goes out upright and
// without metadata and comes back enhanced, and a pipeline said unavailable
// gives the failure that latches previews off.
#include <gtest/gtest.h>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/services/enhance_preview/enhance_preview_service.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/api/fake_session.h"
#include "devserver/areas/enhance_preview/enhance_settings.h"
#include "tests/devserver/dev_server_fixture.h"
#include "tests/platform/image/image_fixtures.h"

namespace {

using quorvane::EnhancePreviewFailure;
using quorvane::ImagingCapabilityAnswer;
using quorvane::devserver::EnhanceSettings;
using quorvane::devserver::testing::DevServerTest;

class EnhancePreviewDevserverTest : public DevServerTest {
protected:
    void SetUp() override { serveWith({}); }
    void TearDown() override {
        service.reset();
        client.reset();
        loop.runUntilIdle();
        DevServerTest::TearDown();
    }
    void serveWith(EnhanceSettings settings) {
        service.reset();
        client.reset();
        auto options = quorvane::devserver::testing::testOptions(clock_);
        options.settings = quorvane::devserver::enhanceSettingValues(settings);
        startServer(std::move(options));
        quorvane::ApiConfig config;
        config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(server_->port());
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = api().signIn().access;
        quorvane::PollEtagInterceptor::instance()->clear();
        client = quorvane::VexoInstance::create(session.hooks(), std::nullopt, config);
        service = std::make_shared<quorvane::EnhancePreviewService>(client->client());
    }
    template <class T>
    T settle(platform::Future<T> f) {
        loop.runUntilIdle();
        loop.advance(std::chrono::seconds(11));  // a 503 is retried on the loop's clock
        EXPECT_TRUE(f.isReady());
        return f.get();
    }

    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    std::shared_ptr<quorvane::VexoInstance> client;
    std::shared_ptr<quorvane::EnhancePreviewService> service;
};

TEST_F(EnhancePreviewDevserverTest, APhonePhotoComesBackEnhanced) {
    EXPECT_EQ(settle(service->probe()), ImagingCapabilityAnswer::on);
    // Orientation 6 with GPS and a capture time: the server sees it upright
    // (240 wide) and bare, and answers a JPEG of that size.
    const auto photo = quorvane::testing::withPhoneMetadata(quorvane::testing::splitJpeg(320, 240), 6);
    auto response = settle(service->preview(photo));
    ASSERT_TRUE(response.result);
    EXPECT_FALSE(response.failure);
    EXPECT_TRUE(response.result->improved);
    EXPECT_EQ(response.result->phiRedactions, 1);
    auto header = platform::image::readHeader(response.result->imageBytes);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->format, platform::image::ImageFormat::jpeg);
    EXPECT_EQ(header->width, 240);
    EXPECT_EQ(header->height, 320);
    EXPECT_FALSE(quorvane::testing::readExif(response.result->imageBytes).any);
}

TEST_F(EnhancePreviewDevserverTest, TheProbeAndPreviewsFollowTheServersSettings) {
    struct Case {
        const char* probe;
        ImagingCapabilityAnswer answer;
    };
    for (Case c : {Case{"off", ImagingCapabilityAnswer::off}, Case{"404", ImagingCapabilityAnswer::off},
                   Case{"503", ImagingCapabilityAnswer::unreachable}}) {
        EnhanceSettings settings;
        settings.probe = c.probe;
        serveWith(settings);
        EXPECT_EQ(settle(service->probe()), c.answer) << c.probe;
    }
    EnhanceSettings unavailable;
    unavailable.previewUnavailable = true;
    serveWith(unavailable);
    EXPECT_EQ(settle(service->probe()), ImagingCapabilityAnswer::on);
    auto response = settle(service->preview(quorvane::testing::splitJpeg(64, 48)));
    EXPECT_FALSE(response.result);
    EXPECT_EQ(response.failure, EnhancePreviewFailure::unavailable);
}

}  // namespace
