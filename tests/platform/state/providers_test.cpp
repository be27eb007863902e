#include <gtest/gtest.h>

#include <string>

#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"

using namespace platform;

namespace {

const Provider<int> baseProvider("baseProvider", [](Ref) { return 2; }, Lifetime::kept);
const StateProvider<int> counterProvider("counterProvider", [](Ref) { return 0; }, Lifetime::kept);

int doubledBuilds = 0;
const Provider<int> doubledProvider("doubledProvider", [](Ref ref) {
    ++doubledBuilds;
    return ref.watch(counterProvider) * 2;
}, Lifetime::kept);

struct Profile {
    std::string name;
    int age = 0;
    bool operator==(const Profile&) const = default;
};
const StateProvider<Profile> profileProvider("profileProvider", [](Ref) { return Profile{"Ana", 30}; },
                                             Lifetime::kept);

const Provider<std::string> sharedPreferencesProvider =
    Provider<std::string>::unimplemented("sharedPreferencesProvider");

struct Todos : Notifier<std::vector<std::string>> {
    std::vector<std::string> build() override { return {}; }
    void add(const std::string& t) {
        auto next = state();
        next.push_back(t);
        setState(std::move(next));
    }
};
const NotifierProvider<Todos> todosProvider("todosProvider", Lifetime::kept);

}  // namespace

class ContainerTest : public ::testing::Test {
protected:
    TestEventLoop loop;
};

TEST_F(ContainerTest, ReadBuildsOnceAndWatchRebuildsDependents) {
    ProviderContainer c;
    doubledBuilds = 0;
    EXPECT_EQ(read(c, doubledProvider), 0);
    EXPECT_EQ(read(c, doubledProvider), 0);
    EXPECT_EQ(doubledBuilds, 1);
    notifier(c, counterProvider)->setState(5);
    EXPECT_EQ(read(c, doubledProvider), 10);
    EXPECT_EQ(doubledBuilds, 2);
}

TEST_F(ContainerTest, ListenersHearChangesAndFireImmediatelyOnRequest) {
    ProviderContainer c;
    std::vector<std::pair<int, int>> heard;  // (previous or -1, next)
    auto sub = listen(c, doubledProvider, [&](const int* prev, const int& next) {
        heard.emplace_back(prev ? *prev : -1, next);
    }, true);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], std::make_pair(-1, 0));
    notifier(c, counterProvider)->setState(1);
    loop.runUntilIdle();  // dependents rebuild on the next microtask
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], std::make_pair(0, 2));
    sub.close();
    notifier(c, counterProvider)->setState(2);
    loop.runUntilIdle();
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(ContainerTest, EqualStateDoesNotNotify) {
    ProviderContainer c;
    int calls = 0;
    auto sub = listen(c, profileProvider, [&](const Profile*, const Profile&) { ++calls; });
    notifier(c, profileProvider)->setState(Profile{"Ana", 30});
    EXPECT_EQ(calls, 0);
    notifier(c, profileProvider)->update([](Profile p) {
        p.age = 31;
        return p;
    });
    EXPECT_EQ(calls, 1);
}

TEST_F(ContainerTest, SelectNotifiesOnlyWhenSelectedPartChanges) {
    ProviderContainer c;
    std::vector<std::string> names;
    auto sub = listen(c, profileProvider.select([](const Profile& p) { return p.name; }),
                      [&](const std::string*, const std::string& n) { names.push_back(n); });
    auto n = notifier(c, profileProvider);
    n->setState(Profile{"Ana", 31});
    n->setState(Profile{"Bo", 31});
    n->setState(Profile{"Bo", 40});
    EXPECT_EQ(names, std::vector<std::string>{"Bo"});

    int builds = 0;
    Provider<std::string> greeting("greeting", [&](Ref ref) {
        ++builds;
        return "hi " + ref.watch(profileProvider.select([](const Profile& p) { return p.name; }));
    });
    auto keep = listen(c, greeting, [](const std::string*, const std::string&) {});
    EXPECT_EQ(read(c, greeting), "hi Bo");
    n->setState(Profile{"Bo", 50});
    loop.runUntilIdle();
    EXPECT_EQ(builds, 1);
    n->setState(Profile{"Cy", 50});
    loop.runUntilIdle();
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(read(c, greeting), "hi Cy");
}

TEST_F(ContainerTest, UnimplementedProviderFailsUnlessOverridden) {
    ProviderContainer plain;
    EXPECT_THROW(read(plain, sharedPreferencesProvider), UnimplementedError);
    ProviderContainer::Options opts;
    opts.overrides.push_back(sharedPreferencesProvider.overrideWithValue("prefs"));
    opts.overrides.push_back(counterProvider.overrideWithValue(7));
    ProviderContainer root(opts);
    EXPECT_EQ(read(root, sharedPreferencesProvider), "prefs");
    EXPECT_EQ(read(root, counterProvider), 7);
    notifier(root, counterProvider)->setState(8);  // an overridden state holder stays settable
    EXPECT_EQ(read(root, counterProvider), 8);
}

TEST_F(ContainerTest, BuildErrorsAreKeptAndRethrownOnRead) {
    ProviderContainer c;
    Provider<int> failing("failing", [](Ref) -> int { throw std::runtime_error("bad"); });
    EXPECT_THROW(read(c, failing), std::runtime_error);
    Provider<int> dependent("dependent", [&](Ref ref) { return ref.watch(failing) + 1; });
    EXPECT_THROW(read(c, dependent), std::runtime_error);
}

TEST_F(ContainerTest, ExistsDoesNotCreateAndInvalidateRebuilds) {
    ProviderContainer c;
    int builds = 0;
    Provider<int> p("p", [&](Ref) { return ++builds; }, Lifetime::kept);
    EXPECT_FALSE(exists(c, p));
    EXPECT_FALSE(exists(c, p));
    EXPECT_EQ(read(c, p), 1);
    EXPECT_TRUE(exists(c, p));
    invalidate(c, p);
    EXPECT_EQ(builds, 1);  // lazily, on the next read
    EXPECT_EQ(read(c, p), 2);
    EXPECT_EQ(refresh(c, p), 3);
}

TEST_F(ContainerTest, RebuildTearsDownFirst) {
    std::vector<std::string> log;
    ProviderContainer c;
    Provider<int> p("p", [&](Ref ref) {
        int v = ref.watch(counterProvider);
        log.push_back("build " + std::to_string(v));
        ref.onDispose([&log, v] { log.push_back("dispose " + std::to_string(v)); });
        return v;
    }, Lifetime::kept);
    auto sub = listen(c, p, [](const int*, const int&) {});
    notifier(c, counterProvider)->setState(1);
    loop.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"build 0", "dispose 0", "build 1"}));
}

TEST_F(ContainerTest, NotifierChangesStateAndContainerDisposesOnDestruction) {
    bool disposed = false;
    {
        ProviderContainer c;
        notifier(c, todosProvider)->add("floss");
        notifier(c, todosProvider)->add("brush");
        EXPECT_EQ(read(c, todosProvider), (std::vector<std::string>{"floss", "brush"}));
        Provider<int> p("p", [&](Ref ref) {
            ref.onDispose([&] { disposed = true; });
            return 1;
        }, Lifetime::kept);
        read(c, p);
    }
    EXPECT_TRUE(disposed);
}

TEST_F(ContainerTest, SelfDependencyIsAnError) {
    ProviderContainer c;
    Provider<int>* me = nullptr;
    Provider<int> cyc("cyc", [&](Ref ref) { return ref.watch(*me); });
    me = &cyc;
    EXPECT_THROW(read(c, cyc), std::logic_error);
}

TEST_F(ContainerTest, FamilyKeysCompareByValueAndNameCarriesArgument) {
    ProviderContainer c;
    int builds = 0;
    ProviderFamily<std::string, std::string> greet("greetProvider", [&](Ref, std::string who) {
        ++builds;
        return "hello " + who;
    }, Lifetime::kept);
    EXPECT_EQ(read(c, greet("ana")), "hello ana");
    EXPECT_EQ(read(c, greet(std::string("an") + "a")), "hello ana");
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(greet("bo").name(), "greetProvider(\"bo\")");
    ProviderFamily<int, std::optional<std::string>> opt("optProvider", [](Ref, std::optional<std::string> s) {
        return s ? static_cast<int>(s->size()) : -1;
    });
    EXPECT_EQ(opt(std::nullopt).name(), "optProvider(null)");
    EXPECT_EQ(read(c, opt(std::nullopt)), -1);
    enum class Tab { feed = 0, me = 8 };
    ProviderFamily<int, Tab> tabs("tabProvider", [](Ref, Tab t) { return static_cast<int>(t); });
    EXPECT_EQ(tabs(Tab::me).name(), "tabProvider(8)");
}

// Families keyed by search text must not keep every key ever asked for.
TEST_F(ContainerTest, FamilyLetsGoOfTenThousandReleasedMembers) {
    ProviderContainer c;
    FutureProviderFamily<std::string, std::string> search("searchProvider", [](Ref, std::string q) {
        return makeReadyFuture("results for " + q);
    });
    const std::size_t elementsBefore = c.elementCount();
    ASSERT_EQ(search.size(), 0u);
    auto kept = listen(c, search("kept"), [](const AsyncValue<std::string>*, const AsyncValue<std::string>&) {});
    std::weak_ptr<const ProviderDefBase> firstReleased;
    for (int i = 0; i < 10000; ++i) {
        auto member = search("q" + std::to_string(i));
        if (i == 0) firstReleased = member.def().weak_from_this();
        auto sub = listen(c, member, [](const AsyncValue<std::string>*, const AsyncValue<std::string>&) {});
        loop.runUntilIdle();
        sub.close();
    }
    loop.runUntilIdle();
    EXPECT_EQ(search.size(), 1u);  // only the member still listened to
    EXPECT_EQ(c.elementCount(), elementsBefore + 1);
    EXPECT_TRUE(firstReleased.expired());
    // The member in use kept its identity the whole time.
    EXPECT_TRUE(c.exists(search("kept").def()));
    kept.close();
    loop.runUntilIdle();
    EXPECT_EQ(search.size(), 0u);
    EXPECT_EQ(c.elementCount(), elementsBefore);
}

TEST_F(ContainerTest, InvalidatingAFamilyRebuildsEveryMemberThatIsHeld) {
    ProviderContainer c;
    std::map<int, int> builds;
    ProviderFamily<int, int> page("pageProvider", [&](Ref, int n) { return n * 10 + ++builds[n]; }, Lifetime::kept);
    EXPECT_EQ(read(c, page(1)), 11);
    EXPECT_EQ(read(c, page(2)), 21);
    ProviderContainer other;
    EXPECT_EQ(read(other, page(3)), 31);
    invalidateFamily(c, page);
    EXPECT_EQ(read(c, page(1)), 12);
    EXPECT_EQ(read(c, page(2)), 22);
    EXPECT_EQ(read(other, page(3)), 31);  // another container is not touched
}
