// Secure storage against a real keyring daemon in a private session
// (registered to run under scripts/with-test-keyring).
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include "embedding/app/clients/secure_storage_client.h"
#include "plugin_harness.h"
#include "plugins/secure_storage/secure_storage_plugin.h"

namespace {

class KeyringTest : public ::testing::Test {
protected:
    KeyringTest() { plugins::registerSecureStoragePlugin(h.registrar); }

    template <class T>
    auto value(platform::Future<T> f) {
        EXPECT_TRUE(h.settle(f));
        if constexpr (std::is_void_v<T>)
            f.get();
        else
            return f.get();
    }

    PluginHarness h{false};
    embedding::SecureStorageClient storage{h.app.get()};
};

TEST_F(KeyringTest, IsAvailable) { EXPECT_TRUE(value(storage.isAvailable())); }

TEST_F(KeyringTest, AbsentKeyReadsAsNone) { EXPECT_EQ(value(storage.read("never-written")), std::nullopt); }

TEST_F(KeyringTest, WrittenValueReadsBackAndOverwrites) {
    value(storage.write("AUTHENTICATED_USER_TOKEN", "tok-1"));
    EXPECT_EQ(value(storage.read("AUTHENTICATED_USER_TOKEN")), std::optional<std::string>("tok-1"));
    value(storage.write("AUTHENTICATED_USER_TOKEN", "tok-2"));
    EXPECT_EQ(value(storage.read("AUTHENTICATED_USER_TOKEN")), std::optional<std::string>("tok-2"));
    EXPECT_EQ(value(storage.readAll()).count("AUTHENTICATED_USER_TOKEN"), 1u);
}

TEST_F(KeyringTest, ValuesOfEveryShapeSurvive) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"unicode", "pässwörd ✓ 日本"},
        {"json", R"({"a":[1,2],"b":"x\"y"})"},
        {"long", std::string(5000, 'x')},
        {"key with spaces/and:colons", "v"},
    };
    for (const auto& [k, v] : cases) value(storage.write(k, v));
    for (const auto& [k, v] : cases) EXPECT_EQ(value(storage.read(k)), std::optional<std::string>(v)) << k;
}

TEST_F(KeyringTest, DeleteRemovesOnlyThatKeyAndIsHarmlessTwice) {
    value(storage.write("a", "1"));
    value(storage.write("b", "2"));
    value(storage.remove("a"));
    value(storage.remove("a"));
    EXPECT_EQ(value(storage.read("a")), std::nullopt);
    EXPECT_EQ(value(storage.read("b")), std::optional<std::string>("2"));
}

TEST_F(KeyringTest, ReadAllReturnsEveryStoredKey) {
    value(storage.write("AUTHENTICATED_USER_ID", "42"));
    value(storage.write("AUTHENTICATED_USER_REFRESH_TOKEN", "r"));
    auto all = value(storage.readAll());
    EXPECT_EQ(all["AUTHENTICATED_USER_ID"], "42");
    EXPECT_EQ(all["AUTHENTICATED_USER_REFRESH_TOKEN"], "r");
}

TEST_F(KeyringTest, CallsDoNotAnswerInline) {
    auto f = storage.read("x");
    EXPECT_FALSE(f.isReady());
    EXPECT_TRUE(h.settle(f));
}

TEST_F(KeyringTest, MissingKeyArgumentIsRefused) {
    auto f = storage.write("", "v");
    ASSERT_TRUE(h.settle(f));
    try {
        f.get();
        FAIL();
    } catch (const embedding::SecureStorageError& e) {
        EXPECT_EQ(e.code(), "bad-args");
    }
}

// What the keyring held before the plug-in was registered, as an earlier run
// of the program left it.
class KeyringAtStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        storeBehindThePlugin("AUTHENTICATED_USER_TOKEN", "tok-at-start");
        storeBehindThePlugin("AUTHENTICATED_USER_ID", "user-1");
        plugins::registerSecureStoragePlugin(h.registrar);
        ASSERT_TRUE(plugins::waitForSecureStorageSnapshot(20000));
    }

    // Straight into the keyring, under the plug-in's schema.
    static void storeBehindThePlugin(const char* key, const char* value) {
        static const SecretSchema schema = {"com.quorvane.SecureStorage",
                                            SECRET_SCHEMA_NONE,
                                            {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                            0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        GError* error = nullptr;
        EXPECT_TRUE(secret_password_store_sync(&schema, SECRET_COLLECTION_DEFAULT, key, value, nullptr, &error, "key",
                                               key, nullptr));
        EXPECT_EQ(error, nullptr) << (error ? error->message : "");
        g_clear_error(&error);
    }

    std::optional<std::string> read(const std::string& key) {
        auto f = storage.read(key);
        EXPECT_TRUE(h.settle(f));
        return f.get();
    }

    PluginHarness h{false};
    embedding::SecureStorageClient storage{h.app.get()};
};

TEST_F(KeyringAtStartTest, TheFirstReadsAnswerWhatTheKeyringHeld) {
    EXPECT_EQ(read("AUTHENTICATED_USER_TOKEN"), std::optional<std::string>("tok-at-start"));
    EXPECT_EQ(read("AUTHENTICATED_USER_ID"), std::optional<std::string>("user-1"));
    EXPECT_EQ(read("AUTHENTICATED_USER_REFRESH_TOKEN"), std::nullopt);
}

// The point of the read at registration: the first read of a key does not
// wait on the keyring, and so answers what it held then.
TEST_F(KeyringAtStartTest, AFirstReadAnswersWhatTheKeyringHeldAtRegistration) {
    storeBehindThePlugin("AUTHENTICATED_USER_ID", "user-2");
    EXPECT_EQ(read("AUTHENTICATED_USER_ID"), std::optional<std::string>("user-1"));
    EXPECT_EQ(read("AUTHENTICATED_USER_ID"), std::optional<std::string>("user-2"));
}

TEST_F(KeyringAtStartTest, AnAnswerStillComesFromTheLoop) {
    auto f = storage.read("AUTHENTICATED_USER_TOKEN");
    EXPECT_FALSE(f.isReady());
    ASSERT_TRUE(h.settle(f));
    EXPECT_EQ(f.get(), std::optional<std::string>("tok-at-start"));
}

TEST_F(KeyringAtStartTest, WritesAndDeletesAreWhatLaterReadsSee) {
    auto written = storage.write("AUTHENTICATED_USER_TOKEN", "tok-new");
    ASSERT_TRUE(h.settle(written));
    written.get();
    auto removed = storage.remove("AUTHENTICATED_USER_ID");
    ASSERT_TRUE(h.settle(removed));
    removed.get();
    EXPECT_EQ(read("AUTHENTICATED_USER_TOKEN"), std::optional<std::string>("tok-new"));
    EXPECT_EQ(read("AUTHENTICATED_USER_ID"), std::nullopt);
}

TEST_F(KeyringAtStartTest, AKeyReadAgainIsAskedOfTheKeyring) {
    EXPECT_EQ(read("AUTHENTICATED_USER_TOKEN"), std::optional<std::string>("tok-at-start"));
    storeBehindThePlugin("AUTHENTICATED_USER_TOKEN", "tok-changed-elsewhere");
    EXPECT_EQ(read("AUTHENTICATED_USER_TOKEN"), std::optional<std::string>("tok-changed-elsewhere"));
}

}  // namespace
