// The container's shared inputs and the lifetime of its repositories, with
// the real providers of the areas that exist.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "app/api/vexo_instance.h"
#include "app/config/di/providers.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/services/auth/store/session_preferences.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/vexo.h"
#include "platform/prefs/file_preferences.h"
#include "platform/state/providers.h"

using namespace platform;
using namespace quorvane;

namespace {

struct Inputs {
    std::shared_ptr<Vexo> api;
    std::shared_ptr<Vexo> signOn;
    CurrentUserIdFunction currentUserId;
};

// What a repository's builder would read.
const Provider<std::shared_ptr<Inputs>> inputsProvider("inputsProvider", [](Ref ref) {
    return std::make_shared<Inputs>(
        Inputs{containerApiClient(ref), containerSignOnClient(ref), containerCurrentUserId(ref)});
});

class ContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("quorvane-di-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        FilePreferences::Options options;
        options.path = (dir / "prefs.json").string();
        auto opened = FilePreferences::open(options);
        loop.runUntilIdle();
        prefs = opened.get();

        ApiConfig config;
        config.apiBaseUrl = "http://127.0.0.1:9";
        ProviderContainer::Options o;
        o.overrides.push_back(sharedPreferencesProvider.overrideWithValue(prefs));
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        container = std::make_unique<ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        container.reset();
        setDisplacedSessionLatch(false);
        loop.runUntilIdle();
        prefs.reset();
        std::filesystem::remove_all(dir);
    }

    TestEventLoop loop;
    std::filesystem::path dir;
    std::shared_ptr<Preferences> prefs;
    std::unique_ptr<ProviderContainer> container;
};

}  // namespace

TEST_F(ContainerTest, BuildersGetTheSharedClientsOfBothBaseUrls) {
    auto inputs = read(*container, inputsProvider);
    EXPECT_EQ(inputs->api, read(*container, vexoInstanceProvider(std::nullopt)));
    EXPECT_EQ(inputs->api->options().baseUrl, "http://127.0.0.1:9");
    EXPECT_EQ(inputs->signOn->options().baseUrl, "http://127.0.0.1:9/sso");
    loop.runUntilIdle();
    EXPECT_FALSE(exists(*container, inputsProvider));
    auto again = read(*container, inputsProvider);
    EXPECT_NE(again, inputs);
    EXPECT_EQ(again->api, inputs->api);
    EXPECT_EQ(again->signOn, inputs->signOn);
}

TEST_F(ContainerTest, ARepositoryIsSharedWhileUsedAndRebuiltWithTheSameClientAfter) {
    auto signOn = read(*container, vexoInstanceProvider(std::string("http://127.0.0.1:9/sso")));
    auto sub = listen(*container, authRepositoryProvider, [](const auto*, const auto&) {});
    auto first = read(*container, authRepositoryProvider);
    loop.runUntilIdle();
    EXPECT_EQ(read(*container, authRepositoryProvider), first);
    sub.close();
    loop.runUntilIdle();
    EXPECT_FALSE(exists(*container, authRepositoryProvider));
    auto rebuilt = read(*container, authRepositoryProvider);
    EXPECT_NE(rebuilt, first);
    EXPECT_EQ(read(*container, vexoInstanceProvider(std::string("http://127.0.0.1:9/sso"))), signOn);
}

TEST_F(ContainerTest, TheSharedPiecesLiveAsLongAsTheContainer) {
    auto dispatcher = read(*container, restFallbackProvider);
    auto observer = read(*container, grpcCallObserverProvider);
    auto events = read(*container, productEventsClientProvider);
    loop.runUntilIdle();
    EXPECT_EQ(read(*container, restFallbackProvider), dispatcher);
    EXPECT_EQ(read(*container, grpcCallObserverProvider), observer);
    EXPECT_EQ(read(*container, productEventsClientProvider), events);
}

TEST_F(ContainerTest, TheCurrentUserIdIsReadAtEachCall) {
    auto currentUserId = read(*container, inputsProvider)->currentUserId;
    EXPECT_EQ(currentUserId(), std::nullopt);
    prefs->setString(kAuthenticatedUserId, "member-1").ignore();
    EXPECT_EQ(currentUserId(), "member-1");
    setDisplacedSessionLatch(true);  // another account signed in elsewhere
    EXPECT_EQ(currentUserId(), std::nullopt);
    setDisplacedSessionLatch(false);
    prefs->remove(kAuthenticatedUserId).ignore();
    EXPECT_EQ(currentUserId(), std::nullopt);
    loop.runUntilIdle();
}
