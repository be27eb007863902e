// The credential store against a real keyring daemon in a private session
// (registered to run under scripts/with-test-keyring).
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

class RealKeyringTest : public ::testing::Test {
protected:
    RealKeyringTest() { plugins::registerSecureStoragePlugin(h.registrar); }

    template <class T>
    T value(const platform::Future<T>& f) {
        EXPECT_TRUE(h.settle(f));
        if constexpr (!std::is_void_v<T>) return f.get();
    }
    std::shared_ptr<platform::FilePreferences> openPlain() {
        platform::FilePreferences::Options options;
        options.path = dir.file("preferences.json");
        plain = value(platform::FilePreferences::open(options));
        return plain;
    }
    // A fresh store over fresh handles, as after a restart.
    std::shared_ptr<SecureCredentialPreferences> open() {
        if (!plain) openPlain();
        return value(SecureCredentialPreferences::open(
            plain, std::make_shared<TesselSecureKeyValueStore>(h.app.get()), false));
    }
    std::shared_ptr<SecureCredentialPreferences> restart() {
        openPlain();
        return open();
    }

    PluginHarness h{false};
    embedding::SecureStorageClient keyring{h.app.get()};
    TempDir dir;
    std::shared_ptr<platform::FilePreferences> plain;
};

}  // namespace

TEST_F(RealKeyringTest, CredentialsSurviveARestartInTheKeyringOnly) {
    auto store = open();
    EXPECT_TRUE(store->secureStoreAvailable());
    EXPECT_TRUE(value(store->setString(kAuthenticatedUserToken, "tok")));
    EXPECT_EQ(value(store->setStringBounded(kAuthenticatedUserId, "42", 5s)), CredentialWrite::persisted);
    EXPECT_TRUE(value(store->setString("THEME_MODE", "dark")));
    EXPECT_FALSE(plain->containsKey(kAuthenticatedUserToken));

    auto again = restart();
    EXPECT_EQ(again->getString(kAuthenticatedUserToken), "tok");
    EXPECT_EQ(again->getString(kAuthenticatedUserId), "42");
    EXPECT_EQ(again->getString("THEME_MODE"), "dark");

    EXPECT_TRUE(value(again->remove(kAuthenticatedUserToken)));
    EXPECT_TRUE(again->pendingDeletes().empty());
    EXPECT_EQ(value(keyring.read(kAuthenticatedUserToken)), std::nullopt);
    EXPECT_FALSE(restart()->containsKey(kAuthenticatedUserToken));
}

TEST_F(RealKeyringTest, APlainLeftoverMovesIntoTheKeyring) {
    openPlain();
    value(plain->setString(kAuthenticatedUserRefreshToken, "r-old"));
    auto store = open();
    EXPECT_TRUE(store->secureStoreAvailable());
    EXPECT_EQ(store->getString(kAuthenticatedUserRefreshToken), "r-old");
    EXPECT_EQ(value(keyring.read(kAuthenticatedUserRefreshToken)), std::optional<std::string>("r-old"));
    EXPECT_FALSE(restart()->getKeys().empty());
    EXPECT_FALSE(plain->containsKey(kAuthenticatedUserRefreshToken));
}

TEST_F(RealKeyringTest, TheKeyringsValueWinsOverAPlainLeftover) {
    value(keyring.write(kAuthenticatedUserToken, "from-keyring"));
    openPlain();
    value(plain->setString(kAuthenticatedUserToken, "stale"));
    auto store = open();
    EXPECT_EQ(store->getString(kAuthenticatedUserToken), "from-keyring");
    EXPECT_EQ(value(keyring.read(kAuthenticatedUserToken)), std::optional<std::string>("from-keyring"));
    EXPECT_FALSE(plain->containsKey(kAuthenticatedUserToken));
}
