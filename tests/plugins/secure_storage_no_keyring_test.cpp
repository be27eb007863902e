// Secure storage where no keyring answers (registered to run under
// scripts/without-keyring): every call fails "unavailable", none hangs.
#include <gtest/gtest.h>

#include "embedding/app/clients/secure_storage_client.h"
#include "plugin_harness.h"
#include "plugins/secure_storage/secure_storage_plugin.h"

namespace {

class NoKeyringTest : public ::testing::Test {
protected:
    NoKeyringTest() { plugins::registerSecureStoragePlugin(h.registrar); }

    template <class T>
    std::string failure(platform::Future<T> f) {
        // Far below the plug-in's own time limit: the failure must be prompt.
        EXPECT_TRUE(h.settle(f, std::chrono::seconds(5)));
        if (!f.isReady()) return "hung";
        try {
            f.get();
        } catch (const embedding::SecureStorageError& e) {
            return e.code();
        }
        return "succeeded";
    }

    PluginHarness h{false};
    embedding::SecureStorageClient storage{h.app.get()};
};

TEST_F(NoKeyringTest, EveryCallReportsUnavailable) {
    EXPECT_EQ(failure(storage.read("k")), "unavailable");
    EXPECT_EQ(failure(storage.write("k", "v")), "unavailable");
    EXPECT_EQ(failure(storage.remove("k")), "unavailable");
    EXPECT_EQ(failure(storage.readAll()), "unavailable");
}

TEST_F(NoKeyringTest, AvailabilityIsFalse) {
    auto f = storage.isAvailable();
    ASSERT_TRUE(h.settle(f, std::chrono::seconds(5)));
    EXPECT_FALSE(f.get());
}

}  // namespace
