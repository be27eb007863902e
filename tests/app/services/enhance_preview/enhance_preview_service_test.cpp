#include <gtest/gtest.h>
#include <glib.h>

#include <nlohmann/json.hpp>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/services/enhance_preview/enhance_preview_service.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/platform/http/loopback_server.h"
#include "tests/platform/image/image_fixtures.h"

using quorvane::EnhancePreviewFailure;
using quorvane::ImagingCapabilityAnswer;
using testing_http::LoopbackServer;

namespace {

class EnhancePreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.server().Get("/photos/enhance_preview", [this](const httplib::Request&, httplib::Response& res) {
            if (probeReply == "stall") {
                server.waitGate();
                return;
            }
            if (probeReply == "404" || probeReply == "503") {
                res.status = std::stoi(probeReply);
                return;
            }
            res.set_content(probeReply, "application/json");
        });
        server.server().Post("/photos/enhance_preview", [this](const httplib::Request&, httplib::Response& res) {
            if (previewStatus != 200) {
                res.status = previewStatus;
                return;
            }
            gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>("enhanced"), 8);
            res.set_content(nlohmann::ordered_json{{"image_b64", b64}, {"phi_redactions", 1.9}, {"improved", true}}.dump(),
                            "application/json");
            g_free(b64);
        });
        server.start();
        quorvane::PollEtagInterceptor::instance()->clear();
        quorvane::ApiConfig config;
        config.apiBaseUrl = server.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        platform::ProviderContainer::Options o;
        o.overrides.push_back(quorvane::apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(quorvane::restSessionHooksProvider.overrideWithValue(
            std::make_shared<quorvane::RestSessionHooks>()));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        server.openGate();
        container.reset();
        loop.runUntilIdle();
    }
    ImagingCapabilityAnswer probeNow() {
        auto f = platform::readFuture(*container, quorvane::imagingCapabilityProbeProvider);
        loop.runUntilIdle();
        return f.get();
    }

    platform::TestEventLoop loop;
    LoopbackServer server;
    std::string probeReply = R"({"enabled": true})";
    int previewStatus = 200;
    std::unique_ptr<platform::ProviderContainer> container;
};

TEST(EnhancePreviewRules, AnswersFromStatusAndBody) {
    using J = nlohmann::ordered_json;
    const J on = J{{"enabled", true}}, text = J{{"enabled", "true"}}, off = J{{"enabled", false}}, list = J::array();
    struct Case {
        std::optional<int> status;
        const J* body;
        ImagingCapabilityAnswer answer;
    } cases[] = {
        {200, &on, ImagingCapabilityAnswer::on},          {200, &text, ImagingCapabilityAnswer::off},
        {200, &off, ImagingCapabilityAnswer::off},        {200, &list, ImagingCapabilityAnswer::off},
        {200, nullptr, ImagingCapabilityAnswer::off},     {404, &on, ImagingCapabilityAnswer::off},
        {403, &on, ImagingCapabilityAnswer::off},         {503, &on, ImagingCapabilityAnswer::unreachable},
        {500, nullptr, ImagingCapabilityAnswer::unreachable}, {std::nullopt, nullptr, ImagingCapabilityAnswer::unreachable},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quorvane::imagingCapabilityAnswerFor(c.status, c.body), c.answer) << c.status.value_or(-1);
}

TEST_F(EnhancePreviewTest, TheProbeTable) {
    struct Case {
        std::string reply;
        ImagingCapabilityAnswer answer;
    } cases[] = {
        {R"({"enabled": true})", ImagingCapabilityAnswer::on},
        {R"({"enabled": "true"})", ImagingCapabilityAnswer::off},
        {"404", ImagingCapabilityAnswer::off},
        {"503", ImagingCapabilityAnswer::unreachable},
    };
    for (const auto& c : cases) {
        probeReply = c.reply;
        platform::invalidate(*container, quorvane::imagingCapabilityProbeProvider);
        auto f = platform::readFuture(*container, quorvane::imagingCapabilityProbeProvider);
        loop.runUntilIdle();
        loop.advance(std::chrono::seconds(11));  // the 503 is retried on the loop's clock
        ASSERT_TRUE(f.hasValue()) << c.reply;
        EXPECT_EQ(f.get(), c.answer) << c.reply;
    }
}

TEST_F(EnhancePreviewTest, ASlowProbeIsUnreachableAndProbedAgainAfterStaging) {
    probeReply = "stall";
    auto f = platform::readFuture(*container, quorvane::imagingCapabilityProbeProvider);
    loop.advanceOpen(std::chrono::seconds(11));
    ASSERT_TRUE(f.hasValue());
    EXPECT_EQ(f.get(), ImagingCapabilityAnswer::unreachable);
    server.openGate();
    loop.runUntilIdle();
    probeReply = R"({"enabled": true})";
    quorvane::recheckImagingCapabilityAfterFailure(*container);
    EXPECT_EQ(probeNow(), ImagingCapabilityAnswer::on);
    EXPECT_EQ(server.count("/photos/enhance_preview"), 2u);
}

TEST_F(EnhancePreviewTest, AnOffAnswerIsNotProbedAgain) {
    quorvane::recheckImagingCapabilityAfterFailure(*container);  // never read: nothing
    EXPECT_EQ(server.count("/photos/enhance_preview"), 0u);
    probeReply = "404";
    EXPECT_EQ(probeNow(), ImagingCapabilityAnswer::off);
    quorvane::recheckImagingCapabilityAfterFailure(*container);
    EXPECT_EQ(probeNow(), ImagingCapabilityAnswer::off);
    EXPECT_EQ(server.count("/photos/enhance_preview"), 1u);
}

TEST_F(EnhancePreviewTest, PreviewsAreSanitisedOctetStreamsAndA503LatchesThemOff) {
    auto available = platform::listen(*container, quorvane::enhancePreviewAvailableProvider,
                                      [](const auto*, const auto&) {});
    loop.runUntilIdle();
    EXPECT_TRUE(platform::read(*container, quorvane::enhancePreviewAvailableProvider));
    auto service = platform::read(*container, quorvane::enhancePreviewServiceProvider);

    const auto photo = quorvane::testing::withPhoneMetadata(quorvane::testing::splitJpeg(320, 240), 6);
    auto ok = service->preview(photo);
    loop.runUntilIdle();
    ASSERT_TRUE(ok.get().result);
    EXPECT_EQ(ok.get().result->phiRedactions, 1);
    EXPECT_EQ(std::string(ok.get().result->imageBytes.begin(), ok.get().result->imageBytes.end()), "enhanced");
    auto sent = server.last();
    EXPECT_EQ(sent.header("Content-Type"), "application/octet-stream");
    const quorvane::testing::Bytes body(sent.body.begin(), sent.body.end());
    EXPECT_FALSE(quorvane::testing::readExif(body).gps);
    EXPECT_FALSE(quorvane::testing::readExif(body).any);
    // Turned upright by its orientation before it left.
    auto header = platform::image::readHeader(body);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 240);
    EXPECT_EQ(header->height, 320);

    previewStatus = 500;
    auto transient = service->preview(photo);
    loop.runUntilIdle();
    EXPECT_EQ(transient.get().failure, EnhancePreviewFailure::transient);
    EXPECT_TRUE(platform::read(*container, quorvane::enhancePreviewAvailableProvider));

    previewStatus = 503;
    auto unavailable = service->preview(photo);
    loop.runUntilIdle();
    EXPECT_EQ(unavailable.get().failure, EnhancePreviewFailure::unavailable);
    platform::notifier(*container, quorvane::enhancePreviewLatchedOffProvider)->latchOff();
    loop.runUntilIdle();
    EXPECT_FALSE(platform::read(*container, quorvane::enhancePreviewAvailableProvider));
    available.close();
}

}  // namespace
