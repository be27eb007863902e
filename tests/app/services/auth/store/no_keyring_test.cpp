// The credential store where nothing answers for the keyring (registered to
// run under scripts/without-keyring): the session lives in memory only.
#include <gtest/gtest.h>

#include "app/services/auth/store/credential_keys.h"
#include "app/services/auth/store/secure_credential_preferences.h"
#include "plugins/secure_storage/secure_storage_plugin.h"
#include "tests/app/services/auth/store/store_test_support.h"
#include "tests/plugins/plugin_harness.h"

using namespace quorvane;
using namespace std::chrono_literals;
using store_testing::TempDir;

namespace {

class NoKeyringStoreTest : public ::testing::Test {
protected:
    NoKeyringStoreTest() { plugins::registerSecureStoragePlugin(h.registrar); }

    template <class T>
    T value(const platform::Future<T>& f) {
        // Well inside the opening's own bounds: nothing waits for a keyring that is not there.
        EXPECT_TRUE(h.settle(f, std::chrono::seconds(4)));
        if constexpr (!std::is_void_v<T>) return f.get();
    }
    std::shared_ptr<SecureCredentialPreferences> restart() {
        platform::FilePreferences::Options options;
        options.path = dir.file("preferences.json");
        plain = value(platform::FilePreferences::open(options));
        return value(SecureCredentialPreferences::open(
            plain, std::make_shared<TesselSecureKeyValueStore>(h.app.get()), false));
    }

    PluginHarness h{false};
    TempDir dir;
    std::shared_ptr<platform::FilePreferences> plain;
};

}  // namespace

TEST_F(NoKeyringStoreTest, LeftoversAreRestoredIntoMemoryAndGoneAfterARestart) {
    platform::FilePreferences::Options options;
    options.path = dir.file("preferences.json");
    auto leftovers = value(platform::FilePreferences::open(options));
    value(leftovers->setString(kAuthenticatedUserToken, "t"));
    value(leftovers->setString(kAuthenticatedUserId, "42"));
    leftovers.reset();

    auto store = restart();
    EXPECT_FALSE(store->secureStoreAvailable());
    EXPECT_EQ(store->getString(kAuthenticatedUserToken), "t");
    EXPECT_EQ(store->getString(kAuthenticatedUserId), "42");
    EXPECT_FALSE(plain->containsKey(kAuthenticatedUserToken));

    EXPECT_FALSE(restart()->containsKey(kAuthenticatedUserToken));
}

TEST_F(NoKeyringStoreTest, WritesEndInTheMemoryCopyAtOnce) {
    auto store = restart();
    EXPECT_EQ(value(store->setStringBounded(kAuthenticatedUserRefreshToken, "r", 5s)), CredentialWrite::memoryOnly);
    EXPECT_TRUE(value(store->setString(kAuthenticatedUserToken, "t")));
    EXPECT_EQ(store->getString(kAuthenticatedUserRefreshToken), "r");
    EXPECT_EQ(store->getString(kAuthenticatedUserToken), "t");
    // The deletion is still tried, fails, and waits for a later opening.
    EXPECT_TRUE(value(store->remove(kAuthenticatedUserToken)));
    EXPECT_EQ(store->pendingDeletes(), std::set<std::string>{kAuthenticatedUserToken});
    EXPECT_FALSE(restart()->containsKey(kAuthenticatedUserRefreshToken));
}
