#include <gtest/gtest.h>

#include "app/config/root/root_providers.h"
#include "app/startup/startup.h"
#include "app/utils/window.h"
#include "platform/async/combinators.h"
#include "platform/async/test_event_loop.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"

using namespace quorvane;
using namespace platform;
using namespace std::chrono_literals;

namespace {

// A preferences store that lives in memory only.
class MemoryPreferences final : public Preferences {
public:
    std::optional<PreferenceValue> get(const std::string& key) const override {
        auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    bool containsKey(const std::string& key) const override { return values.count(key) > 0; }
    std::vector<std::string> getKeys() const override {
        std::vector<std::string> out;
        for (auto& [k, v] : values) out.push_back(k);
        return out;
    }
    Future<bool> set(const std::string& key, PreferenceValue value) override {
        values[key] = std::move(value);
        return makeReadyFuture(true);
    }
    Future<bool> remove(const std::string& key) override {
        values.erase(key);
        return makeReadyFuture(true);
    }
    Future<bool> removeByPrefix(const std::string&) override { return makeReadyFuture(true); }
    Future<bool> clear() override {
        values.clear();
        return makeReadyFuture(true);
    }
    Future<bool> reload() override { return makeReadyFuture(true); }
    std::map<std::string, PreferenceValue> values;
};

std::int64_t ms(TestEventLoop& loop) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(loop.now() - MonoTime{}).count();
}

}  // namespace

class StartupTest : public ::testing::Test {
protected:
    // Every step records its name (and the virtual time) as it runs; the
    // waited-for steps take a while on the virtual clock.
    StartupSteps recordingSteps() {
        StartupSteps s;
        auto note = [this](const char* name) { order.push_back(name); };
        s.beginTrace = [note] { note("beginTrace"); };
        s.initBindings = [note] { note("initBindings"); };
        s.warmAssets = [this, note]() -> Future<bool> {
            note("warmAssets");
            return warmUp.future();
        };
        s.openTypedPreferences = [note]() -> Future<void> {
            note("openTypedPreferences");
            co_await delay(100ms);
            note("typedPreferencesOpen");
        };
        s.registerCloudFileSource = [note] { note("registerCloudFileSource"); };
        s.restoreWindow = [this, note]() -> Future<RestoredWindow> {
            note("restoreWindow");
            co_await delay(50ms);
            co_return RestoredWindow{windowPrefs, true};
        };
        s.openPreferences = [this, note]() -> Future<std::shared_ptr<Preferences>> {
            note("openPreferences");
            co_await delay(20ms);
            co_return std::static_pointer_cast<Preferences>(prefs);
        };
        s.sweepInviteDrafts = [this, note](Preferences& p) {
            EXPECT_EQ(&p, prefs.get());
            note("sweepInviteDrafts");
        };
        s.markRunApp = [this, note] {
            note("markRunApp");
            runAppAt = ms(loop);
        };
        s.mountUi = [this, note](ProviderContainer::Options o) {
            note("mountUi");
            options = std::move(o);
        };
        s.attachNotificationDeepLinkRouter = [note](std::shared_ptr<Preferences>) { note("attachDeepLinkRouter"); };
        s.openLocalDatabase = [this, note]() -> Future<void> {
            note("openLocalDatabase");
            if (dbFails) return Future<void>::failed(std::make_exception_ptr(std::runtime_error("disk is read-only")));
            return makeReadyFuture();
        };
        s.loadAppVersion = [note] { note("loadAppVersion"); };
        s.attachUploadLimitListener = [note] { note("attachUploadLimitListener"); };
        s.attachSessionExpiryListener = [note] { note("attachSessionExpiryListener"); };
        s.clearImportTemp = [note] { note("clearImportTemp"); };
        s.attachShareImportChannel = [note] { note("attachShareImportChannel"); };
        s.log = [this](const std::string& line) { logged.push_back(line); };
        return s;
    }

    TestEventLoop loop;
    std::vector<std::string> order;
    std::vector<std::string> logged;
    Promise<bool> warmUp;
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::shared_ptr<WindowPreferences> windowPrefs = std::make_shared<WindowPreferences>();
    std::optional<ProviderContainer::Options> options;
    std::int64_t runAppAt = -1;
    bool dbFails = false;
};

TEST_F(StartupTest, StepsRunInOrderAndTheDatabaseOpensInALaterEvent) {
    warmUp.setValue(true);
    auto done = runMainStartup(recordingSteps());
    bool databaseBeforeReturn = false;
    done.onResult([&](const std::monostate*, std::exception_ptr) {
        databaseBeforeReturn =
            std::find(order.begin(), order.end(), "openLocalDatabase") != order.end();
    });
    loop.runUntilIdle();
    loop.advance(1s);
    ASSERT_TRUE(done.isReady());
    EXPECT_FALSE(databaseBeforeReturn);
    EXPECT_EQ(order, (std::vector<std::string>{
                         "beginTrace", "initBindings", "warmAssets", "openTypedPreferences", "typedPreferencesOpen",
                         "registerCloudFileSource", "restoreWindow", "openPreferences", "sweepInviteDrafts",
                         "markRunApp", "mountUi", "attachDeepLinkRouter", "loadAppVersion",
                         "attachUploadLimitListener", "attachSessionExpiryListener", "clearImportTemp",
                         "attachShareImportChannel", "openLocalDatabase"}));
    EXPECT_TRUE(logged.empty());
}

TEST_F(StartupTest, TheUiIsMountedWithTheThreeOverridesAndNoRetries) {
    warmUp.setValue(true);
    runMainStartup(recordingSteps()).ignore();
    loop.advance(1s);
    ASSERT_TRUE(options);
    ASSERT_EQ(options->overrides.size(), 3u);
    EXPECT_EQ(options->overrides[0].def, &sharedPreferencesProvider.def());
    EXPECT_EQ(options->overrides[1].def, &windowPreferencesProvider.def());
    EXPECT_EQ(options->overrides[2].def, &fullscreenProvider.def());
    EXPECT_TRUE(options->observers.empty());
    ASSERT_TRUE(options->retry);
    EXPECT_FALSE(options->retry(0, std::make_exception_ptr(std::runtime_error("x"))));
    ProviderContainer c(std::move(*options));
    EXPECT_EQ(read(c, sharedPreferencesProvider).get(), prefs.get());
    EXPECT_EQ(read(c, windowPreferencesProvider), windowPrefs);
    EXPECT_TRUE(read(c, fullscreenProvider));
}

TEST_F(StartupTest, AWarmUpThatDoesNotFinishHoldsTheUiBackAtMostFourSeconds) {
    runMainStartup(recordingSteps()).ignore();  // the warm-up never answers
    // The wait begins once the preferences and the window are ready (170 ms).
    loop.advance(4169ms);
    EXPECT_EQ(runAppAt, -1);
    loop.advance(1ms);
    EXPECT_EQ(runAppAt, 4170);
    EXPECT_EQ(order.back(), "openLocalDatabase");
}

TEST_F(StartupTest, AFinishedWarmUpDoesNotWait) {
    warmUp.setValue(false);
    runMainStartup(recordingSteps()).ignore();
    loop.advance(1s);
    EXPECT_EQ(runAppAt, 170);  // 100 + 50 + 20 ms of the waited steps
}

TEST_F(StartupTest, ALocalDatabaseThatCannotOpenOnlyWritesALine) {
    warmUp.setValue(true);
    dbFails = true;
    auto done = runMainStartup(recordingSteps());
    loop.advance(1s);
    EXPECT_NO_THROW(done.get());
    EXPECT_EQ(logged, std::vector<std::string>{"[main] local database unavailable: disk is read-only"});
}

class WarmUpTest : public ::testing::Test {
protected:
    TestEventLoop loop;
};

TEST_F(WarmUpTest, FailsTwiceThenSucceedsAfterWaitsOf300And600Ms) {
    std::vector<std::int64_t> attempts;
    auto result = warmAssetManifest([&]() -> Future<void> {
        attempts.push_back(ms(loop));
        if (attempts.size() < 3) return Future<void>::failed(std::make_exception_ptr(std::runtime_error("busy")));
        return makeReadyFuture();
    });
    loop.advance(2s);
    ASSERT_TRUE(result.isReady());
    EXPECT_TRUE(result.get());
    EXPECT_EQ(attempts, (std::vector<std::int64_t>{0, 300, 900}));
}

TEST_F(WarmUpTest, ThreeFailuresYieldFalse) {
    int attempts = 0;
    std::vector<Duration> waits;
    auto result = warmAssetManifest(
        [&]() -> Future<void> {
            ++attempts;
            return Future<void>::failed(std::make_exception_ptr(std::runtime_error("missing")));
        },
        [&](Duration d) {
            waits.push_back(d);
            return delay(d);
        });
    loop.advance(899ms);
    EXPECT_FALSE(result.isReady());
    loop.advance(1ms);
    ASSERT_TRUE(result.isReady());
    EXPECT_FALSE(result.get());
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(waits, (std::vector<Duration>{300ms, 600ms}));
}

TEST_F(WarmUpTest, FirstSuccessIsAtOnce) {
    auto result = warmAssetManifest([] { return makeReadyFuture(); });
    loop.runUntilIdle();
    EXPECT_TRUE(result.get());
    EXPECT_EQ(loop.pendingTimers(), 0u);
}
