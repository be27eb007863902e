#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/async/task.h"

using namespace platform;

namespace {

// Counts the lives of a callable's captured state.
struct Life {
    static inline int alive = 0;
    static inline int calls = 0;
    Life() { ++alive; }
    Life(const Life&) { ++alive; }
    Life(Life&&) noexcept { ++alive; }
    ~Life() { --alive; }
};

template <std::size_t Pad, bool NothrowMove = true>
struct Callable {
    Life life;
    std::array<char, Pad> pad{};
    int value = 0;
    Callable() = default;
    Callable(const Callable&) = default;
    Callable(Callable&& o) noexcept(NothrowMove) : life(std::move(o.life)), pad(o.pad), value(o.value) {}
    int operator()(int add) {
        ++Life::calls;
        return value += add;
    }
};

template <class F>
void checkLives() {
    Life::alive = 0;
    Life::calls = 0;
    {
        F callable;
        callable.value = 40;
        UniqueFunction<int(int)> f(std::move(callable));
        EXPECT_EQ(Life::alive, 2);  // the moved-from original and the stored one
        EXPECT_EQ(f(1), 41);
        UniqueFunction<int(int)> g(std::move(f));
        EXPECT_FALSE(f);
        ASSERT_TRUE(g);
        EXPECT_EQ(g(1), 42);  // the same state, moved, not a copy
        UniqueFunction<int(int)> h;
        h = std::move(g);
        EXPECT_EQ(h(1), 43);
        EXPECT_EQ(Life::alive, 2);
        // Assigning over a held callable ends the old one.
        h = UniqueFunction<int(int)>([](int x) { return x; });
        EXPECT_EQ(Life::alive, 1);
        EXPECT_EQ(h(7), 7);
    }
    EXPECT_EQ(Life::alive, 0);
    EXPECT_EQ(Life::calls, 3);
}

}  // namespace

// Small callables are held in place and large ones on the heap; either way
// a move carries the one state and every state is ended once.
TEST(UniqueFunction, MovesCallTheSameStateAndEndEachOnce) {
    checkLives<Callable<1>>();            // in place
    checkLives<Callable<256>>();          // too large: on the heap
    checkLives<Callable<1, false>>();     // a move that may throw: on the heap
}

TEST(UniqueFunction, HoldsMoveOnlyCapturesAndHandsArgumentsThrough) {
    auto owned = std::make_unique<std::string>("kept");
    UniqueFunction<std::string(std::string&&, const std::string&)> f(
        [p = std::move(owned)](std::string&& a, const std::string& b) { return *p + a + b; });
    UniqueFunction<std::string(std::string&&, const std::string&)> g = std::move(f);
    std::string b = "!";
    EXPECT_EQ(g(std::string(" here"), b), "kept here!");

    int hits = 0;
    UniqueFunction<void(int&)> byRef([&hits](int& n) {
        ++hits;
        n = 5;
    });
    int n = 0;
    byRef(n);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(hits, 1);
}

TEST(UniqueFunction, AThrowingCallLeavesTheCallableWhole) {
    Life::alive = 0;
    {
        UniqueFunction<void(bool)> f([life = Life()](bool fail) {
            if (fail) throw std::runtime_error("failed");
        });
        EXPECT_THROW(f(true), std::runtime_error);
        EXPECT_NO_THROW(f(false));
        EXPECT_EQ(Life::alive, 1);
    }
    EXPECT_EQ(Life::alive, 0);
}
