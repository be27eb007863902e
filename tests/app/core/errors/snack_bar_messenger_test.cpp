#include <gtest/gtest.h>

#include "app/core/errors/developer_log.h"
#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/vexo_exception.h"
#include "platform/sentry/sentry.h"
#include "tests/app/core/errors/recording_transport.h"

using namespace quorvane;
using namespace platform::sentry;
using namespace std::chrono_literals;

namespace {

class FakeHost : public SnackBarHost {
public:
    void showSnackBar(const SnackBarRequest& r) override { shown.push_back(r); }
    std::vector<SnackBarRequest> shown;
};

class FakeContext : public SnackBarContext {
public:
    SnackBarHost* nearestSnackBarMessenger() const override { return host; }
    SnackBarHost* host = nullptr;
};

class SnackBars : public ::testing::Test {
protected:
    SnackBars() {
        context.host = &host;
        auto f = Sentry::init([this](SentryOptions& o) {
            o.transport = transport;
            o.beforeBreadcrumb = [this](Breadcrumb b, Hint&) {
                crumbs.push_back(b);
                return std::optional<Breadcrumb>(b);
            };
        });
        loop.runUntilIdle();
        DeveloperLog::setEnabled(true);
        DeveloperLog::setSink([this](LogLevel level, const std::string& line) { lines.emplace_back(level, line); });
    }
    ~SnackBars() override {
        DeveloperLog::setSink({});
        Sentry::close();
    }

    platform::TestEventLoop loop;
    std::shared_ptr<errors_test::RecordingTransport> transport = std::make_shared<errors_test::RecordingTransport>();
    FakeHost host;
    FakeContext context;
    std::vector<Breadcrumb> crumbs;
    std::vector<std::pair<LogLevel, std::string>> lines;
};

}  // namespace

TEST_F(SnackBars, KindsCarryTheirColourAndDuration) {
    SnackBarMessenger::showError(context, "Couldn't save. Please try again.");
    SnackBarMessenger::showWarning(context, "You are offline.");
    SnackBarMessenger::showSuccess(context, "Saved.", 2s);
    SnackBarMessenger::showInfo(context, "Copied.", 3s);
    ASSERT_EQ(host.shown.size(), 4u);
    EXPECT_EQ(host.shown[0].color, SnackBarColor::danger);
    EXPECT_EQ(host.shown[0].duration, 4s);
    EXPECT_EQ(host.shown[0].message, "Couldn't save. Please try again.");
    EXPECT_EQ(host.shown[1].color, SnackBarColor::warning);
    EXPECT_EQ(host.shown[1].duration, 4s);
    EXPECT_EQ(host.shown[2].color, SnackBarColor::success);
    EXPECT_EQ(host.shown[2].duration, 2s);
    EXPECT_EQ(host.shown[3].color, SnackBarColor::info);
    EXPECT_EQ(host.shown[3].duration, 3s);
    for (const auto& s : host.shown) EXPECT_FALSE(s.persistent);
    EXPECT_TRUE(crumbs.empty());
}

TEST_F(SnackBars, TechnicalTextIsReplacedAndRecorded) {
    SnackBarMessenger::showError(context, "Null check operator used on a null value");
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].message, "Something went wrong. Please try again.");
    ASSERT_EQ(crumbs.size(), 1u);
    EXPECT_EQ(crumbs[0].category, "ui.error");
    EXPECT_EQ(crumbs[0].message, "showError");
    EXPECT_EQ(crumbs[0].level, Level::warning);
    EXPECT_EQ(*crumbs[0].data->find("type")->string(), "string");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, LogLevel::error);
    EXPECT_EQ(lines[0].second, "[ui] UI error in showError: string");
    EXPECT_TRUE(transport->envelopes.empty());
}

TEST_F(SnackBars, WithoutAMessengerNothingHappens) {
    context.host = nullptr;
    SnackBarMessenger::showError(context, "Saved?");
    SnackBarMessenger::showInfo(context, "x", 1s);
    EXPECT_TRUE(host.shown.empty());
}

TEST_F(SnackBars, UiErrorBreadcrumbOfAnHttpFailure) {
    platform::Response r;
    r.statusCode = 503;
    auto error = std::make_exception_ptr(platform::VexoException::badResponse(platform::RequestOptions(), r));
    logUiError(error, "featureRequest.submit");
    ASSERT_EQ(crumbs.size(), 1u);
    const ValueMap& d = *crumbs[0].data;
    EXPECT_EQ(crumbs[0].message, "featureRequest.submit");
    EXPECT_EQ(*d.find("type")->string(), "VexoException");
    EXPECT_EQ(*d.find("vexoType")->string(), "badResponse");
    EXPECT_EQ(d.find("status")->integer(), 503);
    // The line names the type, never the failure's text.
    EXPECT_EQ(lines.at(0).second, "[ui] UI error in featureRequest.submit: VexoException");
    EXPECT_TRUE(transport->envelopes.empty());

    auto plain = uiErrorBreadcrumb(std::make_exception_ptr(std::runtime_error("Jane Doe")), "InvitesList.accept");
    EXPECT_EQ(plain.data->size(), 1u);
    EXPECT_EQ(*plain.data->find("type")->string(), "runtime_error");
}
