#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/providers/photo/fresh_photo_url_provider.h"
#include "app/views/shared/images/progressive_feed_photo.h"
#include "app/views/shared/images/signed_url_renewal.h"
#include "platform/async/developer_lines.h"
#include "platform/async/test_event_loop.h"
#include "platform/base/ascii.h"
#include "platform/time/date_time.h"

namespace {

const platform::DateTime kRenewNow = platform::DateTime::utc(2026, 3, 14, 10, 0, 0);

// A signed URL of the build's (loopback) storage host lapsing `seconds` after now.
std::string renewUrl(const std::string& object, int seconds) {
    return "http://127.0.0.1:9/bucket/" + object + ".jpg?X-Goog-Date=20260314T090000Z&X-Goog-Expires=" +
           std::to_string(3600 + seconds) + "&X-Goog-Signature=s" + object;
}

quorvane::PhotoModel renewPhoto(const std::string& id, const std::string& thumb) {
    quorvane::PhotoModel p;
    p.id = id;
    p.thumbUrl = thumb;
    return p;
}

class FakeFreshPhotos final : public quorvane::FreshPhotoSource {
public:
    std::optional<std::optional<quorvane::PhotoModel>> peek(const std::string& id) override {
        auto it = held.find(id);
        if (it == held.end()) return std::nullopt;
        return it->second;
    }
    void invalidate(const std::string& id) override {
        ++invalidations;
        held.erase(id);
    }
    platform::Future<std::optional<quorvane::PhotoModel>> read(const std::string& id) override {
        ++reads;
        if (fail) return platform::makeFailedFuture<std::optional<quorvane::PhotoModel>>(std::runtime_error(
                   "refused " + next.value_or(renewPhoto(id, "")).thumbUrl.value_or("")));
        held[id] = next;
        return platform::makeReadyFuture(next);
    }
    std::map<std::string, std::optional<quorvane::PhotoModel>> held;
    std::optional<quorvane::PhotoModel> next;
    bool fail = false;
    int reads = 0;
    int invalidations = 0;
};

class RenewalTest : public ::testing::Test {
protected:
    RenewalTest() { loop.setWallTime(kRenewNow.toWallTime()); }
    void refresh(quorvane::SignedUrlRenewal& r, const std::string& id) {
        auto f = r.refresh(fresh, id, pick, "expired before request", lifetime.token(), [this] { ++changes; });
        loop.runUntilIdle();
        ASSERT_TRUE(f.isReady());
    }
    platform::TestEventLoop loop;
    std::shared_ptr<FakeFreshPhotos> fresh = std::make_shared<FakeFreshPhotos>();
    quorvane::FreshUrlPick pick = [](const std::optional<quorvane::PhotoModel>& p) {
        return quorvane::freshTieredUrl(p, quorvane::ImageTier::thumb);
    };
    platform::WidgetLifetime lifetime;
    int changes = 0;
};

}  // namespace

TEST_F(RenewalTest, AUrlAnotherViewRenewedIsTakenWithoutARequest) {
    quorvane::SignedUrlRenewal r("[t]");
    r.reset(renewUrl("a", 30));
    fresh->held["ph"] = renewPhoto("ph", renewUrl("a2", 900));
    EXPECT_TRUE(r.adoptCachedUrl(*fresh, "ph", pick));
    EXPECT_EQ(r.currentUrl(), renewUrl("a2", 900));
    EXPECT_EQ(r.lastTriedUrl(), renewUrl("a", 30));
    EXPECT_EQ(fresh->reads, 0);
}

TEST_F(RenewalTest, AnExpiringUrlIsRenewedOnceThenTheNewUrlStands) {
    quorvane::SignedUrlRenewal r("[t]");
    r.reset(renewUrl("a", 30));
    EXPECT_FALSE(r.adoptCachedUrl(*fresh, "ph", pick));
    ASSERT_TRUE(r.canRefresh());
    fresh->next = renewPhoto("ph", renewUrl("a", 900));
    refresh(r, "ph");
    EXPECT_EQ(fresh->reads, 1);
    EXPECT_EQ(r.currentUrl(), renewUrl("a", 900));
    EXPECT_FALSE(r.gaveUp());
    EXPECT_FALSE(r.refreshing());
    EXPECT_EQ(changes, 2);  // refreshing on, then the outcome
}

TEST_F(RenewalTest, AHeldRecordThatDoesNotHelpIsInvalidatedAndReadAgain) {
    quorvane::SignedUrlRenewal r("[t]");
    r.reset(renewUrl("a", 30));
    fresh->held["ph"] = renewPhoto("ph", renewUrl("a", 30));
    fresh->next = renewPhoto("ph", renewUrl("b", 900));
    refresh(r, "ph");
    EXPECT_EQ(fresh->invalidations, 1);
    EXPECT_EQ(fresh->reads, 1);
    EXPECT_EQ(r.currentUrl(), renewUrl("b", 900));
}

TEST_F(RenewalTest, TheSameUrlBackGivesUp) {
    quorvane::SignedUrlRenewal r("[t]");
    r.reset(renewUrl("a", 30));
    fresh->next = renewPhoto("ph", renewUrl("a", 30));
    refresh(r, "ph");
    EXPECT_TRUE(r.gaveUp());
    EXPECT_FALSE(r.canRefresh());
}

TEST_F(RenewalTest, TwoExpiringRenewalsInARowEndRenewals) {
    quorvane::SignedUrlRenewal r("[t]");
    r.reset(renewUrl("a", 30));
    fresh->next = renewPhoto("ph", renewUrl("b", 20));
    refresh(r, "ph");
    EXPECT_EQ(r.expiredCount(), 1);
    EXPECT_FALSE(r.gaveUp());
    fresh->next = renewPhoto("ph", renewUrl("c", 10));
    refresh(r, "ph");
    EXPECT_EQ(r.expiredCount(), 2);
    EXPECT_TRUE(r.gaveUp());
    EXPECT_EQ(fresh->reads, 2);
}

TEST_F(RenewalTest, AnEmptyIdGivesUpWithoutARequest) {
    quorvane::SignedUrlRenewal r("[t]");
    r.reset(renewUrl("a", 30));
    refresh(r, "");
    EXPECT_TRUE(r.gaveUp());
    EXPECT_EQ(fresh->reads, 0);
}

TEST_F(RenewalTest, AFailedReadGivesUpAndAGoneViewChangesNothing) {
    quorvane::SignedUrlRenewal r("[t]");
    r.reset(renewUrl("a", 30));
    fresh->fail = true;
    refresh(r, "ph");
    EXPECT_TRUE(r.gaveUp());
    EXPECT_EQ(r.lastTriedUrl(), renewUrl("a", 30));

    quorvane::SignedUrlRenewal late("[t]");
    late.reset(renewUrl("a", 30));
    fresh->fail = false;
    fresh->next = renewPhoto("ph", renewUrl("z", 900));
    auto f = late.refresh(fresh, "ph", pick, "x", lifetime.token(), nullptr);
    lifetime.end();
    loop.runUntilIdle();
    EXPECT_EQ(late.currentUrl(), renewUrl("a", 30));
}

// A failure that quotes signed addresses (the current one, and another in
// any case of its parameter names) leaves no signature in the developer line.
TEST_F(RenewalTest, AFailedRenewalLogsNoSignedQuery) {
    std::vector<std::string> lines;
    const bool wasEnabled = platform::DeveloperLines::enabled();
    platform::DeveloperLines::setEnabled(true);
    platform::DeveloperLines::setSink([&](const std::string& line) { lines.push_back(line); });
    quorvane::SignedUrlRenewal r("[t]");
    r.reset(renewUrl("a", 30));
    fresh->fail = true;
    fresh->next = renewPhoto("ph", renewUrl("z", 900) + " and " + renewUrl("a", 30));
    refresh(r, "ph");
    platform::DeveloperLines::setSink({});
    platform::DeveloperLines::setEnabled(wasEnabled);
    EXPECT_TRUE(r.gaveUp());
    bool sawFailure = false;
    for (const auto& line : lines) {
        SCOPED_TRACE(line);
        sawFailure = sawFailure || line.find("re-sign failed for ph") != std::string::npos;
        EXPECT_EQ(platform::asciiLower(line).find("x-goog"), std::string::npos);
        EXPECT_EQ(line.find("Signature"), std::string::npos);
    }
    EXPECT_TRUE(sawFailure);
}

TEST_F(RenewalTest, OnlySignedStorageUrlsAreRenewedAndOnceAfterAnError) {
    quorvane::SignedUrlRenewal api("[t]");
    api.reset("http://127.0.0.1:9/photos/ph");
    EXPECT_FALSE(api.canRefresh());
    quorvane::SignedUrlRenewal r("[t]");
    r.reset(renewUrl("a", 900));
    EXPECT_TRUE(r.canRefreshOnError());
    r.markErrorRenewalTried();
    EXPECT_FALSE(r.canRefreshOnError());
    r.reset(renewUrl("a", 900));
    EXPECT_TRUE(r.canRefreshOnError());
}

TEST(FeedPhotoFlags, FlagsRaisedInOneFrameFlushOnceAfterIt) {
    std::vector<std::function<void()>> frame;
    quorvane::FeedPhotoFlags flags([&](std::function<void()> t) { frame.push_back(std::move(t)); });
    int flushes = 0;
    bool ready = false;
    auto onFlush = [&](bool anyReady) {
        ++flushes;
        ready = anyReady;
    };
    flags.raise({.thumbReady = true}, onFlush);
    flags.raise({.mediumFailed = true}, onFlush);
    EXPECT_FALSE(flags.thumbReady());
    ASSERT_EQ(frame.size(), 1u);
    frame[0]();
    EXPECT_EQ(flushes, 1);
    EXPECT_TRUE(ready);
    EXPECT_TRUE(flags.thumbReady());
    EXPECT_TRUE(flags.mediumFailed());
    // A flag already on raises nothing.
    flags.raise({.thumbReady = true}, onFlush);
    EXPECT_EQ(frame.size(), 1u);
}

TEST(FeedPhotoFlags, AnotherPhotoDropsPendingFlagsAndTheOldFlush) {
    std::vector<std::function<void()>> frame;
    quorvane::FeedPhotoFlags flags([&](std::function<void()> t) { frame.push_back(std::move(t)); });
    int flushes = 0;
    flags.raise({.thumbReady = true, .mediumFailed = true}, [&](bool) { ++flushes; });
    flags.photoChanged();
    frame[0]();
    EXPECT_EQ(flushes, 0);
    EXPECT_FALSE(flags.thumbReady());
    EXPECT_FALSE(flags.mediumFailed());
    // The new photo's own flags still flush.
    flags.raise({.mediumReady = true}, [&](bool) { ++flushes; });
    ASSERT_EQ(frame.size(), 2u);
    frame[1]();
    EXPECT_EQ(flushes, 1);
    EXPECT_TRUE(flags.mediumReady());
}
