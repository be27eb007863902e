#include <gtest/gtest.h>
#include <glib.h>

#include <nlohmann/json.hpp>

#include "app/utils/storage.h"
#include "platform/async/test_event_loop.h"
#include "platform/prefs/file_preferences.h"

using namespace quorvane;
using platform::FilePreferences;

namespace {

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        gchar* dir = g_dir_make_tmp("storage-test-XXXXXX", nullptr);
        dir_ = dir;
        g_free(dir);
        Storage::reset();
        prefs_ = open();
    }
    void TearDown() override {
        Storage::reset();
        prefs_.reset();
        loop_.runUntilIdle();
        std::string cmd = "rm -rf '" + dir_ + "'";
        (void)std::system(cmd.c_str());
    }
    std::shared_ptr<FilePreferences> open() {
        FilePreferences::Options o;
        o.path = dir_ + "/preferences.json";
        auto f = FilePreferences::open(o);
        loop_.runUntilIdle();
        return f.get();
    }
    template <class T>
    T await(platform::Future<T> f) {
        loop_.runUntilIdle();
        return f.get();
    }
    void await(platform::Future<void> f) {
        loop_.runUntilIdle();
        f.get();
    }

    platform::TestEventLoop loop_;
    std::string dir_;
    std::shared_ptr<FilePreferences> prefs_;
};

}  // namespace

TEST_F(StorageTest, WithoutAHandleReadsYieldNothingAndWritesAreDropped) {
    EXPECT_EQ(await(Storage::getBool("k")), std::nullopt);
    EXPECT_EQ(await(Storage::get("k", "string")), std::nullopt);
    await(Storage::setString("k", "v"));
    EXPECT_FALSE(prefs_->containsKey("k"));
}

TEST_F(StorageTest, TypedReadsAndWrites) {
    await(Storage::ensureInitialized(prefs_));
    await(Storage::setBool("flag", true));
    await(Storage::setString("name", "Ana"));
    await(Storage::set("ignored", platform::PreferenceValue(std::int64_t{4})));
    EXPECT_EQ(await(Storage::getBool("flag")), std::optional<bool>(true));
    EXPECT_EQ(await(Storage::getString("name")), std::optional<std::string>("Ana"));
    EXPECT_FALSE(prefs_->containsKey("ignored"));
    EXPECT_EQ(await(Storage::get("flag", "bool")), nlohmann::ordered_json(true));
    EXPECT_EQ(await(Storage::get("name", "string")), nlohmann::ordered_json("Ana"));
    EXPECT_EQ(await(Storage::get("name", "bool")), std::nullopt);  // wrong type
    EXPECT_EQ(await(Storage::get("name", "colour")), std::nullopt);
    EXPECT_EQ(await(Storage::get("absent", "string")), std::nullopt);
    await(prefs_->setInt("count", 3).then([](bool) {}));
    EXPECT_EQ(await(Storage::getInt("count")), std::optional<std::int64_t>(3));

    // Written to the file: a second store on it sees the values.
    auto again = open();
    EXPECT_EQ(again->getBool("flag"), std::optional<bool>(true));
}

TEST_F(StorageTest, ListAndMapDecodeStoredJson) {
    await(Storage::ensureInitialized(prefs_));
    await(Storage::setString("list", "[1,\"a\"]"));
    await(Storage::setString("map", "{\"a\":1}"));
    await(Storage::setString("broken", "{not json"));
    EXPECT_EQ(await(Storage::get("list", "list")), nlohmann::ordered_json::parse("[1,\"a\"]"));
    EXPECT_EQ(await(Storage::get("map", "map")), nlohmann::ordered_json::parse("{\"a\":1}"));
    auto bad = Storage::get("broken", "map");
    loop_.runUntilIdle();
    EXPECT_THROW(bad.get(), std::invalid_argument);
    auto wrongKind = Storage::get("map", "list");
    loop_.runUntilIdle();
    EXPECT_THROW(wrongKind.get(), std::invalid_argument);
}

TEST_F(StorageTest, LastSignInEmail) {
    storeLastSignInEmail(*prefs_, "  ana@example.com \n");
    loop_.runUntilIdle();
    EXPECT_EQ(prefs_->getString(kLastSignInEmailKey), std::optional<std::string>("ana@example.com"));
    storeLastSignInEmail(*prefs_, "   ");
    loop_.runUntilIdle();
    EXPECT_EQ(readLastSignInEmail(*prefs_), std::optional<std::string>("ana@example.com"));
    (void)prefs_->setString(kLastSignInEmailKey, "  ");
    loop_.runUntilIdle();
    EXPECT_EQ(readLastSignInEmail(*prefs_), std::nullopt);
    (void)prefs_->setBool(kLastSignInEmailKey, true);  // unreadable as text
    loop_.runUntilIdle();
    EXPECT_EQ(readLastSignInEmail(*prefs_), std::nullopt);
}

TEST_F(StorageTest, IntendedDestinationLabel) {
    storeIntendedDestinationLabel(*prefs_, "/spaces/7", "  Endo study club ");
    loop_.runUntilIdle();
    EXPECT_EQ(readIntendedDestinationLabel(*prefs_, "/spaces/7"), std::optional<std::string>("Endo study club"));
    EXPECT_EQ(readIntendedDestinationLabel(*prefs_, "/spaces/8"), std::nullopt);
    EXPECT_EQ(readIntendedDestinationLabel(*prefs_, "/spaces"), std::nullopt);
    EXPECT_EQ(readIntendedDestinationLabel(*prefs_, ""), std::nullopt);
    // Survives the file: the separator is kept.
    EXPECT_EQ(readIntendedDestinationLabel(*open(), "/spaces/7"), std::optional<std::string>("Endo study club"));

    storeIntendedDestinationLabel(*prefs_, "", "Label");
    loop_.runUntilIdle();
    EXPECT_FALSE(prefs_->containsKey(kIntendedDestinationLabelKey));

    storeIntendedDestinationLabel(*prefs_, "/a", "x");
    storeIntendedDestinationLabel(*prefs_, "/a", "  ");
    loop_.runUntilIdle();
    EXPECT_FALSE(prefs_->containsKey(kIntendedDestinationLabelKey));

    (void)prefs_->setString(kIntendedDestinationLabelKey, std::string("\0label", 6));
    loop_.runUntilIdle();
    EXPECT_EQ(readIntendedDestinationLabel(*prefs_, "/a"), std::nullopt);
    (void)prefs_->setString(kIntendedDestinationLabelKey, std::string("/a\0  ", 5));
    loop_.runUntilIdle();
    EXPECT_EQ(readIntendedDestinationLabel(*prefs_, "/a"), std::nullopt);

    storeIntendedDestinationLabel(*prefs_, "/a", "x");
    clearIntendedDestinationLabel(*prefs_);
    loop_.runUntilIdle();
    EXPECT_FALSE(prefs_->containsKey(kIntendedDestinationLabelKey));
}

TEST(SignInDestinationLine, Texts) {
    EXPECT_EQ(signInDestinationLine("  Endo club "), "Sign in to open Endo club");
    EXPECT_EQ(signInDestinationLine("   "), "Sign in to continue");
    EXPECT_EQ(signInDestinationLine(std::nullopt), "Sign in to continue");
}

TEST_F(StorageTest, WithoutAGivenStoreOpensTheUserDataStore) {
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    await(Storage::ensureInitialized());
    ASSERT_NE(Storage::handle(), nullptr);
    await(Storage::setString("k", "v"));
    EXPECT_EQ(await(Storage::getString("k")), std::optional<std::string>("v"));
    // A second call keeps the open store.
    auto first = Storage::handle();
    await(Storage::ensureInitialized());
    EXPECT_EQ(Storage::handle(), first);
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}
