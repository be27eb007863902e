// The credential store over a keyring behind the secure-storage channel, on
// the virtual-time loop, with a real preferences file.
#include <gtest/gtest.h>

#include "app/services/auth/store/credential_keys.h"
#include "app/services/auth/store/secure_credential_preferences.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/config/root/root_providers.h"
#include "app/startup/startup.h"
#include "platform/state/providers.h"
#include "tests/app/services/auth/store/store_test_support.h"

using namespace quorvane;
using namespace store_testing;
using platform::FilePreferences;
using platform::Future;
using namespace std::chrono_literals;

namespace {

class CredentialStoreTest : public ::testing::Test {
protected:
    void TearDown() override { setDisplacedSessionLatch(false); }

    // A fresh plain store of the file, as after a restart.
    std::shared_ptr<FilePreferences> restartPlain() {
        loop.runUntilIdle();
        plain = openPlain(loop, path);
        return plain;
    }
    Future<std::shared_ptr<SecureCredentialPreferences>> startOpen(bool cleanup = false) {
        if (!plain) restartPlain();
        return SecureCredentialPreferences::open(plain, std::make_shared<TesselSecureKeyValueStore>(), cleanup);
    }
    std::shared_ptr<SecureCredentialPreferences> open(bool cleanup = false) {
        return settled(loop, startOpen(cleanup));
    }
    std::shared_ptr<SecureCredentialPreferences> restart(bool cleanup = false) {
        restartPlain();
        return open(cleanup);
    }
    void leave(const std::string& key, platform::PreferenceValue value) {
        if (!plain) restartPlain();
        settled(loop, plain->set(key, std::move(value)));
    }
    std::vector<std::string> pendingInFile() {
        return restartPlain()->getStringList(kSecureCredentialsPendingDelete).value_or(std::vector<std::string>{});
    }

    platform::TestEventLoop loop;
    embedding::FakePlatformChannels channels;
    FakeKeyring keyring{channels};
    TempDir dir;
    std::string path = dir.file("preferences.json");
    std::shared_ptr<FilePreferences> plain;
};

}  // namespace

TEST_F(CredentialStoreTest, CredentialsLiveInTheKeyringAndOtherKeysInThePlainFile) {
    auto store = open();
    EXPECT_TRUE(settled(loop, store->setString(kAuthenticatedUserToken, "tok")));
    EXPECT_TRUE(settled(loop, store->setString("THEME_MODE", "dark")));
    EXPECT_EQ(keyring.items[kAuthenticatedUserToken], "tok");
    EXPECT_FALSE(plain->containsKey(kAuthenticatedUserToken));
    EXPECT_EQ(plain->getString("THEME_MODE"), "dark");

    auto again = restart();
    EXPECT_EQ(again->getString(kAuthenticatedUserToken), "tok");
    EXPECT_EQ(again->getString("THEME_MODE"), "dark");
}

TEST_F(CredentialStoreTest, ReadsNeverTouchTheKeyringAfterOpening) {
    keyring.items[kAuthenticatedUserId] = "42";
    auto store = open();
    keyring.calls.clear();
    keyring.items[kAuthenticatedUserId] = "changed elsewhere";
    EXPECT_EQ(store->getString(kAuthenticatedUserId), "42");
    EXPECT_TRUE(store->containsKey(kAuthenticatedUserId));
    EXPECT_TRUE(keyring.calls.empty());
}

TEST_F(CredentialStoreTest, UnavailableKeyringRestoresPlainLeftoversForThisRunOnly) {
    keyring.failAll = "unavailable";
    leave(kAuthenticatedUserToken, "t");
    leave(kAuthenticatedUserRefreshToken, "r");
    leave(kAuthenticatedUserTokenExpiresAt, "2030-01-01T00:00:00.000Z");
    leave(kAuthenticatedUserId, "42");
    auto store = open();
    EXPECT_FALSE(store->secureStoreAvailable());
    EXPECT_EQ(store->getString(kAuthenticatedUserToken), "t");
    EXPECT_EQ(store->getString(kAuthenticatedUserRefreshToken), "r");
    EXPECT_EQ(store->getString(kAuthenticatedUserId), "42");
    for (const char* key : kCredentialKeys) EXPECT_FALSE(plain->containsKey(key)) << key;
    EXPECT_EQ(keyring.count("write"), 0u);

    auto again = restart();
    for (const char* key : kCredentialKeys) EXPECT_FALSE(again->containsKey(key)) << key;
}

TEST_F(CredentialStoreTest, KeyringValueWinsOverAPlainLeftoverWhichIsOnlyDeleted) {
    keyring.items[kAuthenticatedUserToken] = "from-keyring";
    leave(kAuthenticatedUserToken, "stale-plain");
    auto store = open();
    EXPECT_EQ(store->getString(kAuthenticatedUserToken), "from-keyring");
    EXPECT_EQ(keyring.items[kAuthenticatedUserToken], "from-keyring");
    EXPECT_EQ(keyring.count("write"), 0u);
    EXPECT_FALSE(restartPlain()->containsKey(kAuthenticatedUserToken));
}

TEST_F(CredentialStoreTest, PlainLeftoverMovesIntoAnEmptyKeyringAndIsReadBack) {
    leave(kAuthenticatedUserRefreshToken, "r1");
    auto store = open();
    EXPECT_TRUE(store->secureStoreAvailable());
    EXPECT_EQ(store->getString(kAuthenticatedUserRefreshToken), "r1");
    EXPECT_EQ(keyring.items[kAuthenticatedUserRefreshToken], "r1");
    ASSERT_GE(keyring.calls.size(), 2u);
    EXPECT_EQ(keyring.calls.back().method, "read");
    EXPECT_EQ(keyring.calls.back().key, kAuthenticatedUserRefreshToken);
    EXPECT_FALSE(restartPlain()->containsKey(kAuthenticatedUserRefreshToken));
}

TEST_F(CredentialStoreTest, LeftoverThatDoesNotReadBackMakesTheSessionMemoryOnly) {
    // A keyring that accepts writes and keeps nothing.
    keyring.readOverride = [](const std::string&) { return std::nullopt; };
    leave(kAuthenticatedUserToken, "t");
    auto store = open();
    EXPECT_FALSE(store->secureStoreAvailable());
    EXPECT_EQ(store->getString(kAuthenticatedUserToken), "t");
    auto writes = keyring.count("write");
    EXPECT_TRUE(settled(loop, store->setString(kAuthenticatedUserId, "42")));
    EXPECT_EQ(keyring.count("write"), writes);
}

TEST_F(CredentialStoreTest, FailedLeftoverWriteMakesTheSessionMemoryOnly) {
    keyring.failWrite[kAuthenticatedUserToken] = true;
    leave(kAuthenticatedUserToken, "t");
    auto store = open();
    EXPECT_FALSE(store->secureStoreAvailable());
    EXPECT_EQ(store->getString(kAuthenticatedUserToken), "t");
    EXPECT_FALSE(plain->containsKey(kAuthenticatedUserToken));
}

TEST_F(CredentialStoreTest, NonTextLeftoverIsRemovedAndNotMigrated) {
    leave(kAuthenticatedUserId, std::int64_t{42});
    auto store = open();
    EXPECT_FALSE(store->containsKey(kAuthenticatedUserId));
    EXPECT_FALSE(plain->containsKey(kAuthenticatedUserId));
    EXPECT_EQ(keyring.count("write"), 0u);
}

TEST_F(CredentialStoreTest, PendingDeletionHidesATokenTheKeyringStillReturned) {
    keyring.items[kAuthenticatedUserToken] = "old";
    leave(kSecureCredentialsPendingDelete, std::vector<std::string>{kAuthenticatedUserToken, "NOT_A_CREDENTIAL"});
    auto store = open();
    EXPECT_FALSE(store->containsKey(kAuthenticatedUserToken));
    EXPECT_EQ(keyring.items.count(kAuthenticatedUserToken), 0u);
    EXPECT_TRUE(store->pendingDeletes().empty());
    EXPECT_FALSE(restartPlain()->containsKey(kSecureCredentialsPendingDelete));
}

TEST_F(CredentialStoreTest, PendingDeletionThatFailsAgainStaysPendingAndHidden) {
    keyring.items[kAuthenticatedUserToken] = "old";
    keyring.failDelete[kAuthenticatedUserToken] = true;
    leave(kSecureCredentialsPendingDelete, std::vector<std::string>{kAuthenticatedUserToken});
    auto store = open();
    EXPECT_FALSE(store->containsKey(kAuthenticatedUserToken));
    EXPECT_EQ(pendingInFile(), std::vector<std::string>{kAuthenticatedUserToken});
}

TEST_F(CredentialStoreTest, FailedRemovalIsPendingUntilTheNextOpeningDeletesIt) {
    keyring.failDelete[kAuthenticatedUserRefreshToken] = true;
    keyring.failDelete[kAuthenticatedUserId] = true;
    auto store = open();
    settled(loop, store->setString(kAuthenticatedUserRefreshToken, "r"));
    settled(loop, store->setString(kAuthenticatedUserId, "42"));
    EXPECT_TRUE(settled(loop, store->remove(kAuthenticatedUserId)));
    EXPECT_TRUE(settled(loop, store->remove(kAuthenticatedUserRefreshToken)));
    EXPECT_FALSE(store->containsKey(kAuthenticatedUserRefreshToken));
    EXPECT_FALSE(store->secureStoreAvailable());
    // Stored sorted.
    EXPECT_EQ(pendingInFile(), (std::vector<std::string>{kAuthenticatedUserId, kAuthenticatedUserRefreshToken}));

    keyring.failDelete.clear();
    auto again = restart();
    EXPECT_FALSE(again->containsKey(kAuthenticatedUserRefreshToken));
    EXPECT_EQ(keyring.items.count(kAuthenticatedUserRefreshToken), 0u);
    EXPECT_EQ(keyring.items.count(kAuthenticatedUserId), 0u);
    EXPECT_FALSE(plain->containsKey(kSecureCredentialsPendingDelete));
}

TEST_F(CredentialStoreTest, ListedKeysNeverIncludeThePendingListSoASignOutKeepsIt) {
    keyring.failDelete[kAuthenticatedUserToken] = true;
    auto store = open();
    settled(loop, store->setString(kAuthenticatedUserToken, "t"));
    settled(loop, store->remove(kAuthenticatedUserToken));
    settled(loop, store->setString("THEME_MODE", "dark"));
    settled(loop, store->setString(kAuthenticatedUserId, "42"));

    auto keys = store->getKeys();
    EXPECT_EQ(keys, (std::vector<std::string>{kAuthenticatedUserId, "THEME_MODE"}));
    for (const auto& key : keys) settled(loop, store->remove(key));
    EXPECT_TRUE(store->getKeys().empty());
    EXPECT_EQ(pendingInFile(), std::vector<std::string>{kAuthenticatedUserToken});
}

TEST_F(CredentialStoreTest, WriteWhileTheKeyringIsUnavailableLastsUntilTheProcessEnds) {
    keyring.failAll = "locked";
    auto store = open();
    EXPECT_TRUE(settled(loop, store->setString(kAuthenticatedUserToken, "t")));
    EXPECT_EQ(store->getString(kAuthenticatedUserToken), "t");
    keyring.failAll.clear();
    EXPECT_FALSE(restart()->containsKey(kAuthenticatedUserToken));
}

TEST_F(CredentialStoreTest, ACredentialTakesTextOnly) {
    auto store = open();
    settled(loop, store->setString(kAuthenticatedUserToken, "t"));
    auto writes = keyring.count("write");
    const std::vector<std::pair<std::string, std::function<Future<bool>()>>> cases = {
        {"bool", [&] { return store->setBool(kAuthenticatedUserToken, true); }},
        {"int", [&] { return store->setInt(kAuthenticatedUserToken, 7); }},
        {"double", [&] { return store->setDouble(kAuthenticatedUserToken, 1.5); }},
        {"list", [&] { return store->setStringList(kAuthenticatedUserToken, {"a"}); }},
    };
    for (const auto& [name, write] : cases) {
        EXPECT_FALSE(settled(loop, write())) << name;
        EXPECT_EQ(store->getString(kAuthenticatedUserToken), "t") << name;
        EXPECT_FALSE(store->getBool(kAuthenticatedUserToken).has_value()) << name;
    }
    EXPECT_EQ(keyring.count("write"), writes);
}

TEST_F(CredentialStoreTest, AReadRightAfterAWriteOrRemovalSeesTheNewState) {
    auto store = open();
    keyring.stall = true;
    auto w = store->setString(kAuthenticatedUserToken, "t");
    EXPECT_EQ(store->getString(kAuthenticatedUserToken), "t");
    auto r = store->remove(kAuthenticatedUserToken);
    EXPECT_FALSE(store->containsKey(kAuthenticatedUserToken));
    keyring.release();
    EXPECT_TRUE(settled(loop, w));
    EXPECT_TRUE(settled(loop, r));
}

TEST_F(CredentialStoreTest, ARemovalIsNotOvertakenByAnEarlierWriteOfTheSameKey) {
    auto store = open();
    keyring.stall = true;
    auto w = store->setString(kAuthenticatedUserToken, "t");
    auto r = store->remove(kAuthenticatedUserToken);
    loop.runUntilIdle();
    // The deletion waits until the write has answered.
    EXPECT_EQ(keyring.stalledCalls(), 1u);
    keyring.release();
    loop.runUntilIdle();
    ASSERT_GE(keyring.calls.size(), 2u);
    EXPECT_EQ(keyring.calls[keyring.calls.size() - 2].method, "write");
    EXPECT_EQ(keyring.calls.back().method, "delete");
    EXPECT_EQ(keyring.items.count(kAuthenticatedUserToken), 0u);
    EXPECT_FALSE(restart()->containsKey(kAuthenticatedUserToken));
}

TEST_F(CredentialStoreTest, AStuckKeyringAtOpeningIsGivenUpAfterFiveSeconds) {
    leave(kAuthenticatedUserId, "42");
    keyring.stall = true;
    auto f = startOpen();
    loop.runUntilIdle();
    loop.advance(4900ms);
    EXPECT_FALSE(f.isReady());
    loop.advance(100ms);
    auto store = settled(loop, f);
    EXPECT_FALSE(store->secureStoreAvailable());
    EXPECT_EQ(store->getString(kAuthenticatedUserId), "42");
    keyring.release();
    loop.runUntilIdle();
}

TEST_F(CredentialStoreTest, BoundedWriteTellsHowItEnded) {
    auto store = open();
    EXPECT_EQ(settled(loop, store->setStringBounded(kAuthenticatedUserToken, "a", 5s)), CredentialWrite::persisted);
    EXPECT_EQ(keyring.items[kAuthenticatedUserToken], "a");
    EXPECT_EQ(settled(loop, store->setStringBounded("LAST_SIGN_IN_EMAIL", "x@y.z", 5s)), CredentialWrite::persisted);
    EXPECT_EQ(plain->getString("LAST_SIGN_IN_EMAIL"), "x@y.z");

    // A keyring that waits (an unlock prompt nobody answers) ends at the bound.
    keyring.stall = true;
    auto stuck = store->setStringBounded(kAuthenticatedUserRefreshToken, "r", 3s);
    loop.runUntilIdle();
    EXPECT_EQ(store->getString(kAuthenticatedUserRefreshToken), "r");
    loop.advance(2999ms);
    EXPECT_FALSE(stuck.isReady());
    loop.advance(1ms);
    EXPECT_EQ(settled(loop, stuck), CredentialWrite::timedOut);
    EXPECT_FALSE(store->secureStoreAvailable());

    // From then on memory only, at once.
    auto calls = keyring.calls.size();
    EXPECT_EQ(settled(loop, store->setStringBounded(kAuthenticatedUserId, "42", 3s)), CredentialWrite::memoryOnly);
    EXPECT_EQ(keyring.calls.size(), calls);
    EXPECT_EQ(store->getString(kAuthenticatedUserId), "42");
    keyring.release();
    loop.runUntilIdle();
}

TEST_F(CredentialStoreTest, ABoundedWriteThatTimedOutCannotOutliveTheProcessThroughALateWrite) {
    auto store = open();
    keyring.stall = true;
    auto stuck = store->setStringBounded(kAuthenticatedUserRefreshToken, "r", 3s);
    loop.advance(3s);
    EXPECT_EQ(settled(loop, stuck), CredentialWrite::timedOut);
    EXPECT_EQ(store->getString(kAuthenticatedUserRefreshToken), "r");
    EXPECT_EQ(pendingInFile(), std::vector<std::string>{kAuthenticatedUserRefreshToken});
    // The keyring answers late after all: the value lands there, yet stays
    // marked for deletion.
    keyring.release();
    loop.runUntilIdle();
    EXPECT_EQ(keyring.items[kAuthenticatedUserRefreshToken], "r");
    EXPECT_EQ(store->pendingDeletes(), std::set<std::string>{kAuthenticatedUserRefreshToken});
    auto again = restart();
    EXPECT_FALSE(again->containsKey(kAuthenticatedUserRefreshToken));
    EXPECT_EQ(keyring.items.count(kAuthenticatedUserRefreshToken), 0u);
}

TEST_F(CredentialStoreTest, ADeletionIsRecordedBeforeTheKeyringIsAsked) {
    auto store = open();
    settled(loop, store->setString(kAuthenticatedUserToken, "t"));
    keyring.stall = true;
    auto removal = store->remove(kAuthenticatedUserToken);
    loop.runUntilIdle();
    EXPECT_FALSE(removal.isReady());
    EXPECT_EQ(pendingInFile(), std::vector<std::string>{kAuthenticatedUserToken});
    // Quit without an answer, start again with a keyring that answers.
    keyring.stall = false;
    auto again = restart();
    EXPECT_FALSE(again->containsKey(kAuthenticatedUserToken));
    EXPECT_EQ(keyring.items.count(kAuthenticatedUserToken), 0u);
    EXPECT_TRUE(pendingInFile().empty());
}

TEST_F(CredentialStoreTest, BoundedWriteThatFailsEndsMemoryOnly) {
    keyring.failWrite[kAuthenticatedUserToken] = true;
    auto store = open();
    EXPECT_EQ(settled(loop, store->setStringBounded(kAuthenticatedUserToken, "t", 5s)), CredentialWrite::memoryOnly);
    EXPECT_EQ(store->getString(kAuthenticatedUserToken), "t");
    EXPECT_FALSE(store->secureStoreAvailable());
}

TEST_F(CredentialStoreTest, BoundedWriteOnAnotherStoreIsAPlainWrite) {
    restartPlain();
    EXPECT_EQ(settled(loop, writeCredentialBounded(*plain, kAuthenticatedUserToken, "t", 1s)),
              CredentialWrite::persisted);
    EXPECT_EQ(plain->getString(kAuthenticatedUserToken), "t");
}

TEST_F(CredentialStoreTest, FirstInstallCleanUpDeletesAnOldKeyringsCredentials) {
    for (const char* key : kCredentialKeys) keyring.items[key] = "old";
    keyring.failDelete[kAuthenticatedUserId] = true;
    auto store = open(true);
    EXPECT_EQ(plain->getBool(kSecureCredentialsInstallMarker), true);
    EXPECT_EQ(keyring.items.size(), 1u);
    EXPECT_EQ(keyring.items.count(kAuthenticatedUserId), 1u);
    // The failed deletion is pending, so even the surviving id reads as absent.
    for (const char* key : kCredentialKeys) EXPECT_FALSE(store->containsKey(key)) << key;
    EXPECT_EQ(pendingInFile(), std::vector<std::string>{kAuthenticatedUserId});
}

TEST_F(CredentialStoreTest, FirstInstallCleanUpLeavesAnEarlierSessionAlone) {
    const std::vector<std::string> traces = {kSecureCredentialsInstallMarker, kIsJwtToken};
    for (const auto& trace : traces) {
        keyring.items[kAuthenticatedUserToken] = "t";
        leave(trace, true);
        auto store = open(true);
        EXPECT_EQ(store->getString(kAuthenticatedUserToken), "t") << trace;
        EXPECT_EQ(keyring.count("delete"), 0u) << trace;
        settled(loop, plain->clear());
    }
}

TEST_F(CredentialStoreTest, ClearAndRemoveByPrefixReachTheCredentialsAndKeepThePendingList) {
    keyring.failDelete[kAuthenticatedUserId] = true;
    auto store = open();
    settled(loop, store->setString(kAuthenticatedUserId, "42"));
    settled(loop, store->remove(kAuthenticatedUserId));
    settled(loop, store->setString(kAuthenticatedUserToken, "t"));
    settled(loop, store->setString(kAuthenticatedUserRefreshToken, "r"));
    settled(loop, store->setString("AUTHENTICATED_VIEW", "x"));
    settled(loop, store->setString("THEME_MODE", "dark"));

    EXPECT_TRUE(settled(loop, store->removeByPrefix("AUTHENTICATED_USER_REF")));
    EXPECT_FALSE(store->containsKey(kAuthenticatedUserRefreshToken));
    EXPECT_EQ(keyring.items.count(kAuthenticatedUserRefreshToken), 0u);
    EXPECT_TRUE(store->containsKey(kAuthenticatedUserToken));

    settled(loop, store->removeByPrefix("SECURE"));
    EXPECT_TRUE(plain->containsKey(kSecureCredentialsPendingDelete));

    settled(loop, store->clear());
    EXPECT_TRUE(store->getKeys().empty());
    EXPECT_EQ(keyring.items.count(kAuthenticatedUserToken), 0u);
    EXPECT_EQ(pendingInFile(), std::vector<std::string>{kAuthenticatedUserId});
}

TEST_F(CredentialStoreTest, LatchAwareReadsAnswerNoneWhileLatchedOrEmpty) {
    auto store = open();
    settled(loop, store->setString(kAuthenticatedUserToken, "t"));
    settled(loop, store->setString(kAuthenticatedUserId, "42"));
    settled(loop, store->setString(kAuthenticatedUserRefreshToken, ""));
    EXPECT_EQ(currentBearer(*store), "t");
    EXPECT_EQ(currentUid(*store), "42");
    EXPECT_EQ(currentRefreshToken(*store), std::nullopt);
    setDisplacedSessionLatch(true);
    EXPECT_TRUE(displacedSessionLatched());
    EXPECT_EQ(currentBearer(*store), std::nullopt);
    EXPECT_EQ(currentUid(*store), std::nullopt);
    EXPECT_EQ(store->getString(kAuthenticatedUserToken), "t");
    setDisplacedSessionLatch(false);
    EXPECT_EQ(currentBearer(*store), "t");
}

TEST_F(CredentialStoreTest, SessionStoreIsOpenedOnceAndAnsweredToEveryone) {
    // The start-up opens the store and hands it to the root container; a
    // container it did not build has none.
    platform::ProviderContainer bare;
    EXPECT_EQ(sessionStoreOf(&bare), nullptr);
    EXPECT_EQ(sessionStoreOf(nullptr), nullptr);
    keyring.items[kAuthenticatedUserToken] = "t";
    restartPlain();
    auto opened = settled(loop, openSessionPreferences(plain));
    ASSERT_NE(dynamic_cast<SecureCredentialPreferences*>(opened.get()), nullptr);
    EXPECT_EQ(opened->getString(kAuthenticatedUserToken), "t");
    platform::ProviderContainer root(rootContainerOptions(opened, RestoredWindow{}));
    EXPECT_EQ(sessionStoreOf(&root), opened);
    EXPECT_EQ(platform::read(root, sharedPreferencesProvider), opened);
    EXPECT_TRUE(useSecureCredentialStorage());
}

TEST_F(CredentialStoreTest, EachContainerAnswersItsOwnSessionStore) {
    auto first = open();
    auto second = restart();
    platform::ProviderContainer a(rootContainerOptions(first, RestoredWindow{}));
    platform::ProviderContainer b(rootContainerOptions(second, RestoredWindow{}));
    EXPECT_EQ(sessionStoreOf(&a), first);
    EXPECT_EQ(sessionStoreOf(&b), second);
}

TEST(TokenExpiryText, WrittenInUtcWithZAndTheOldLocalFormStillRead) {
    auto expiry = platform::DateTime::utc(2030, 1, 2, 3, 4, 5);
    EXPECT_EQ(tokenExpiryText(expiry), "2030-01-02T03:04:05.000Z");
    EXPECT_EQ(tokenExpiryText(expiry.toLocal()), "2030-01-02T03:04:05.000Z");
    auto back = parseTokenExpiry("2030-01-02T03:04:05.000Z");
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isAtSameMomentAs(expiry));
    auto old = parseTokenExpiry("2030-01-02T03:04:05.000");
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->isAtSameMomentAs(platform::DateTime::local(2030, 1, 2, 3, 4, 5)));
    EXPECT_FALSE(parseTokenExpiry("tomorrow"));
}
