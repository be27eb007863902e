#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/core/buses/app_buses.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

using namespace quorvane;
using namespace platform;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// Stands in for the root snackbar host.
class RecordingMessenger : public ScaffoldMessengerState {
public:
    bool mounted() const override { return isMounted; }
    bool hasScaffold() const override { return pageShown; }
    void removeAllSnackBars() override {
        ++cleared;
        shown.clear();
    }
    void showSnackBar(const std::string& text, Duration d) override {
        shown.push_back(text);
        durations.push_back(d);
    }
    void showActionSnackBar(MessengerSnackBar) override {}
    void hideCurrentSnackBar() override {}
    void showMaterialBanner(MessengerBanner) override {}
    void hideCurrentMaterialBanner() override {}
    bool isMounted = true;
    bool pageShown = true;
    int cleared = 0;
    std::vector<std::string> shown;
    std::vector<Duration> durations;
};

std::exception_ptr rejection(int status, Json body) {
    Response r;
    r.statusCode = status;
    r.data = ResponseData::fromJson(body);
    return std::make_exception_ptr(VexoException::badResponse(RequestOptions{}, r));
}

}  // namespace

class AppBusesTest : public ::testing::Test {
protected:
    void TearDown() override { rootScaffoldMessengerKey.detach(&messenger); }
    TestEventLoop loop;
    RecordingMessenger messenger;
    // A fresh container: fresh buses with no presenter attached.
    ProviderContainer container;
    std::shared_ptr<AppBuses> buses = appBusesOf(container);
};

TEST_F(AppBusesTest, SessionMessageWaitsForAPageThenShows) {
    buses->attachSessionExpiryListener();
    messenger.pageShown = false;
    rootScaffoldMessengerKey.attach(&messenger);
    buses->publishSessionExpired("Please sign in again.");
    for (int i = 0; i < 5; ++i) loop.pumpFrame();
    EXPECT_TRUE(messenger.shown.empty());
    EXPECT_TRUE(buses->sessionExpiry.value().has_value());
    messenger.pageShown = true;
    loop.pumpFrame();
    ASSERT_EQ(messenger.shown, std::vector<std::string>{"Please sign in again."});
    EXPECT_EQ(messenger.durations[0], 4s);
    EXPECT_FALSE(buses->sessionExpiry.value().has_value());
}

TEST_F(AppBusesTest, AMessagePublishedBeforeAttachingShowsAtOnce) {
    rootScaffoldMessengerKey.attach(&messenger);
    buses->publishSessionExpired("early");
    buses->attachSessionExpiryListener();
    buses->attachSessionExpiryListener();
    EXPECT_EQ(messenger.shown, std::vector<std::string>{"early"});
}

TEST_F(AppBusesTest, MessagesWithinTenSecondsAreConsumedNotShown) {
    rootScaffoldMessengerKey.attach(&messenger);
    buses->attachSessionExpiryListener();
    buses->publishSessionExpired("first");
    loop.advance(3s);
    buses->publishSessionExpired("second");
    EXPECT_EQ(messenger.shown, std::vector<std::string>{"first"});
    EXPECT_FALSE(buses->sessionExpiry.value().has_value());
    loop.advance(9s);
    buses->publishSessionExpired("third");
    EXPECT_EQ(messenger.shown, std::vector<std::string>{"third"});  // the others were removed first
    EXPECT_EQ(messenger.cleared, 2);
}

TEST_F(AppBusesTest, ASessionNoticeRightAfterAnExpiryMessageIsStillShown) {
    rootScaffoldMessengerKey.attach(&messenger);
    buses->attachSessionExpiryListener();
    buses->publishSessionExpired("Please sign in again.");
    loop.advance(2s);
    // The member signs in again at once and the keyring does not answer.
    buses->publishSessionNotice("kept only in memory");
    EXPECT_EQ(messenger.shown, std::vector<std::string>{"kept only in memory"});
    EXPECT_EQ(messenger.durations.back(), 4s);
    EXPECT_FALSE(buses->sessionNotice.value().has_value());
    // It does not open a window of its own for the expiry messages.
    buses->publishSessionExpired("later");
    EXPECT_EQ(messenger.shown, std::vector<std::string>{"kept only in memory"});
}

TEST_F(AppBusesTest, SessionMessageIsDroppedAfterSixtyFrames) {
    buses->attachSessionExpiryListener();
    buses->publishSessionExpired("nobody sees this");
    for (int i = 0; i < 60; ++i) {
        EXPECT_TRUE(buses->sessionExpiry.value().has_value()) << i;
        ASSERT_TRUE(loop.pumpFrame()) << i;
    }
    EXPECT_FALSE(buses->sessionExpiry.value().has_value());
    rootScaffoldMessengerKey.attach(&messenger);
    loop.pumpFrame();
    EXPECT_TRUE(messenger.shown.empty());
}

TEST_F(AppBusesTest, UploadRejectionShowsForSixSecondsOrIsDropped) {
    buses->attachUploadLimitListener();
    buses->publishUploadRejected("scan.heic", "Confirm the privacy statement first.");
    EXPECT_FALSE(buses->uploadRejection.value().has_value());  // no messenger: dropped
    rootScaffoldMessengerKey.attach(&messenger);
    buses->publishUploadRejected("scan.heic", "Confirm the privacy statement first.");
    buses->publishUploadRejected("", "Just the reason.");
    ASSERT_EQ(messenger.shown.size(), 2u);
    EXPECT_EQ(messenger.shown[0], "\"scan.heic\" not uploaded. Confirm the privacy statement first.");
    EXPECT_EQ(messenger.shown[1], "Just the reason.");
    EXPECT_EQ(messenger.durations[0], 6s);
    EXPECT_EQ(messenger.cleared, 0);  // queued, nothing removed
}

TEST_F(AppBusesTest, EachContainerHasItsOwnBusesAndPresenters) {
    rootScaffoldMessengerKey.attach(&messenger);
    ProviderContainer other;
    std::shared_ptr<AppBuses> otherBuses = appBusesOf(other);
    ASSERT_NE(otherBuses, buses);
    EXPECT_EQ(appBusesOf(container), buses);
    buses->attachSessionExpiryListener();
    // The other container's message waits for its own presenter.
    otherBuses->publishSessionExpired("elsewhere");
    EXPECT_TRUE(messenger.shown.empty());
    EXPECT_TRUE(otherBuses->sessionExpiry.value().has_value());
    EXPECT_FALSE(buses->sessionExpiry.value().has_value());
    buses->publishSessionExpired("here");
    EXPECT_EQ(messenger.shown, std::vector<std::string>{"here"});
    // Its repeat window is its own too.
    otherBuses->attachSessionExpiryListener();
    EXPECT_EQ(messenger.shown, std::vector<std::string>{"elsewhere"});
}

TEST_F(AppBusesTest, APendingFrameOutlivesItsBusesHarmlessly) {
    auto own = std::make_unique<ProviderContainer>();
    appBusesOf(*own)->attachSessionExpiryListener();
    appBusesOf(*own)->publishSessionExpired("nobody sees this");  // no messenger: waits a frame
    own.reset();
    EXPECT_TRUE(loop.pumpFrame());
    rootScaffoldMessengerKey.attach(&messenger);
    loop.pumpFrame();
    EXPECT_TRUE(messenger.shown.empty());
}

TEST_F(AppBusesTest, RejectionReasons) {
    EXPECT_EQ(uploadRejectionReason(rejection(422, Json{{"message", "Too dark to de-identify."}}), "finalize"),
              "Too dark to de-identify.");
    EXPECT_EQ(uploadRejectionReason(rejection(422, Json::object()), "finalize"),
              "This file type can't be de-identified; export as JPEG.");
    EXPECT_EQ(uploadRejectionReason(rejection(400, Json{{"error", "unsupported_image"}, {"message", ""}}), "x"),
              "This file type can't be de-identified; export as JPEG.");
    EXPECT_EQ(uploadRejectionReason(rejection(428, Json::object()), "x"), "Confirm the privacy statement first.");
    EXPECT_EQ(uploadRejectionReason(rejection(400, Json{{"error", "attestation_required"}}), "x"),
              "Confirm the privacy statement first.");
    EXPECT_EQ(uploadRejectionReason(rejection(403, Json::object()), "gcs_put"),
              "The upload was blocked by storage settings, so nothing was published. Try again later or contact "
              "support.");
    EXPECT_EQ(uploadRejectionReason(rejection(412, Json::object()), "gcs_put").has_value(), true);
    EXPECT_FALSE(uploadRejectionReason(rejection(403, Json::object()), "finalize"));
    EXPECT_FALSE(uploadRejectionReason(rejection(500, Json::object()), "gcs_put"));
    EXPECT_FALSE(uploadRejectionReason(std::make_exception_ptr(std::runtime_error("disk full")), "gcs_put"));
    EXPECT_EQ(uploadRejectionReason(rejection(422, Json{{"code", "possible_phi"}, {"message", "A name is visible."}}),
                                    "finalize"),
              "A name is visible.");
}
