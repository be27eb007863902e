// A feature may fill its session hook from a static initialiser of its
// own; whatever order the initialisers run in, what it filled stays and the
// time limits are already set.
#include <gtest/gtest.h>

#include "app/services/auth/session/session_hooks.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;

platform::Duration limitSeenEarly{0};

// Runs during static initialisation, before or after the hooks' own file.
const bool filledEarly = [] {
    sessionPushLogout = [] { return platform::makeReadyFuture(); };
    limitSeenEarly = logoutStepTimeout;
    return true;
}();

// Looks once every initialiser has run, before any test resets the hooks.
struct Observed {
    bool keptAtStart = false;
};
Observed observed;

class ObserveAtStart : public ::testing::Environment {
public:
    void SetUp() override {
        observed.keptAtStart = sessionPushLogout.installed();
    }
};
[[maybe_unused]] ::testing::Environment* const observer = ::testing::AddGlobalTestEnvironment(new ObserveAtStart);

TEST(SessionHooksTest, AHookFilledDuringStaticInitialisationIsNotWiped) {
    ASSERT_TRUE(filledEarly);
    EXPECT_TRUE(observed.keptAtStart);
    EXPECT_EQ(limitSeenEarly, platform::Duration(5s));
}

TEST(SessionHooksTest, EveryHookHasItsDefaultAndAnEmptyFunctionRestoresIt) {
    resetSessionHooksForTest();
    EXPECT_FALSE(signedInShellMounted());
    signedInShellMounted = [] { return true; };
    EXPECT_TRUE(signedInShellMounted());
    signedInShellMounted = nullptr;
    EXPECT_FALSE(signedInShellMounted.installed());
    EXPECT_FALSE(signedInShellMounted());
    logoutStepTimeout = 1s;
    resetSessionHooksForTest();
    EXPECT_EQ(logoutStepTimeout, platform::Duration(5s));
}

}  // namespace
}  // namespace quorvane
