// The session scope of a container and what a notifier's coroutine learns
// from mounted(): a rebuild and the end of the scope both leave the work of
// the earlier build unable to write.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/async/future.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"

using namespace platform;

namespace {

// Writes its state after an answer it waits for, as a controller does after
// a request.
class SlowCounter : public Notifier<int>, public std::enable_shared_from_this<SlowCounter> {
public:
    int build() override { return 0; }
    Future<void> setLater(Future<int> answer) {
        auto self = shared_from_this();
        int value = co_await std::move(answer);
        wasMounted = mounted();
        setState(value);
    }
    bool wasMounted = true;
};
const NotifierProvider<SlowCounter> slowCounterProvider("slowCounterProvider", Lifetime::kept);

class SlowList : public AsyncNotifier<std::vector<std::string>>, public std::enable_shared_from_this<SlowList> {
public:
    Future<std::vector<std::string>> build() override {
        if (state().hasValue()) return Future<std::vector<std::string>>::ready(*state().valueOrNull());
        return Future<std::vector<std::string>>::ready({});
    }
    Future<void> addLater(Future<std::string> answer) {
        auto self = shared_from_this();
        std::string item = co_await std::move(answer);
        wasMounted = mounted();
        if (!state().hasValue()) co_return;
        auto items = *state().valueOrNull();
        items.push_back(item);
        setValue(items);
    }
    bool wasMounted = true;
};
const AsyncNotifierProvider<SlowList> slowListProvider("slowListProvider", Lifetime::kept);

const StateProvider<std::string> memberNameProvider("memberNameProvider", [](Ref) { return std::string(); },
                                                    Lifetime::kept);
const StateProvider<std::string> themeNameProvider("themeNameProvider", [](Ref) { return std::string("light"); },
                                                   Lifetime::kept);
const Provider<std::string> greetingProvider("greetingProvider",
                                             [](Ref ref) { return "hello " + ref.watch(memberNameProvider); });
const ProviderFamily<std::string, int> rowProvider(
    "rowProvider", [](Ref, int i) { return "row " + std::to_string(i); }, Lifetime::kept);

bool appWide(const ProviderDefBase& def) {
    static const std::set<std::string> names = {"themeNameProvider"};
    return names.count(def.name) > 0 || names.count(def.familyName) > 0;
}

}  // namespace

class SessionScopeTest : public ::testing::Test {
protected:
    TestEventLoop loop;
    ProviderContainer c;
};

TEST_F(SessionScopeTest, ANotifierOfAnEarlierBuildIsNotMountedAndCannotWrite) {
    auto first = notifier(c, slowCounterProvider);
    Promise<int> answer;
    auto pending = first->setLater(answer.future());
    invalidate(c, slowCounterProvider);
    EXPECT_EQ(read(c, slowCounterProvider), 0);
    auto second = notifier(c, slowCounterProvider);
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->mounted());
    EXPECT_TRUE(second->mounted());

    answer.setValue(7);
    loop.runUntilIdle();
    EXPECT_TRUE(pending.isReady());
    EXPECT_FALSE(first->wasMounted);
    EXPECT_EQ(read(c, slowCounterProvider), 0);
}

TEST_F(SessionScopeTest, AnAsyncNotifierOfAnEndedScopeCannotWriteIntoTheNext) {
    auto sub = listen(c, slowListProvider, [](const auto*, const auto&) {});
    loop.runUntilIdle();
    auto first = notifier(c, slowListProvider);
    first->setValue({"a's case"});
    Promise<std::string> answer;
    auto pending = first->addLater(answer.future());

    c.endSessionScope(appWide);
    loop.runUntilIdle();
    // Listened: rebuilt from nothing, not from the ended scope's value.
    ASSERT_TRUE(read(c, slowListProvider).hasValue());
    EXPECT_TRUE(read(c, slowListProvider).valueOrNull()->empty());
    EXPECT_FALSE(first->mounted());

    answer.setValue("a's late photo");
    loop.runUntilIdle();
    EXPECT_FALSE(first->wasMounted);
    EXPECT_TRUE(read(c, slowListProvider).valueOrNull()->empty());
    EXPECT_TRUE(sub.isActive());
    sub.close();
}

TEST_F(SessionScopeTest, TheScopeEndDropsMemberStateAndKeepsTheAppWide) {
    notifier(c, memberNameProvider)->setState("ana");
    notifier(c, themeNameProvider)->setState("dark");
    read(c, rowProvider(3));
    std::vector<std::string> heard;
    auto sub = listen(c, greetingProvider, [&](const std::string*, const std::string& next) { heard.push_back(next); });
    EXPECT_EQ(read(c, greetingProvider), "hello ana");
    const std::uint64_t scope = c.sessionScope();

    c.endSessionScope(appWide);
    loop.runUntilIdle();
    EXPECT_EQ(c.sessionScope(), scope + 1);
    EXPECT_EQ(read(c, themeNameProvider), "dark");
    EXPECT_EQ(read(c, memberNameProvider), "");
    EXPECT_EQ(read(c, greetingProvider), "hello ");
    EXPECT_EQ(heard, std::vector<std::string>{"hello "});
    EXPECT_TRUE(sub.isActive());

    // Nothing left of the ended scope: each element is app-wide or built since.
    c.forEachElement([&](const ElementBase& e) {
        if (appWide(e.def())) return;
        EXPECT_TRUE(!e.isBuilt() || e.sessionScope() == c.sessionScope()) << e.def().name;
    });
    sub.close();
}

TEST_F(SessionScopeTest, AnUnlistenedKeptProviderIsReleasedAndItsRefUnmounts) {
    Ref kept;
    int disposed = 0;
    Provider<int> p(
        "p",
        [&](Ref ref) {
            kept = ref;
            ref.onDispose([&] { ++disposed; });
            return 1;
        },
        Lifetime::kept);
    read(c, p);
    loop.runUntilIdle();
    ASSERT_TRUE(exists(c, p));
    EXPECT_TRUE(kept.mounted());
    c.endSessionScope(appWide);
    EXPECT_FALSE(exists(c, p));
    EXPECT_FALSE(kept.mounted());
    EXPECT_EQ(disposed, 1);
}
