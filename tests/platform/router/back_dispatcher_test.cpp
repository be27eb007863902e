#include <gtest/gtest.h>

#include "platform/async/test_event_loop.h"
#include "platform/router/router.h"

using namespace platform;

namespace {

std::shared_ptr<Router> makeRouter() {
    return Router::create(RouterConfig{.routes = {
        GoRoute{.path = "/", .routes = {GoRoute{.path = "chat/:id"}}},
    }});
}

}  // namespace

class BackDispatcherTest : public ::testing::Test {
protected:
    TestEventLoop loop;
};

TEST_F(BackDispatcherTest, BackPopsWhenItCanAndDoesNothingAtTheRoot) {
    auto r = makeRouter();
    r->go("/");
    loop.runUntilIdle();
    EXPECT_FALSE(r->backDispatcher().handleBack());
    r->push("/chat/1").ignore();
    loop.runUntilIdle();
    EXPECT_TRUE(r->backDispatcher().handleBack());
    loop.runUntilIdle();
    EXPECT_EQ(r->pages().size(), 1u);
}

TEST_F(BackDispatcherTest, PopScopeOfTheTopPageVetoesAndHearsTheRefusal) {
    auto r = makeRouter();
    r->go("/?tab=messages");
    loop.runUntilIdle();
    std::string key = r->top()->state.pageKey;
    int refused = 0;
    bool allow = false;
    auto scope = r->backDispatcher().addPopScope(key, [&] { return allow; }, [&] {
        ++refused;
        r->go("/?tab=feed");
    });
    EXPECT_TRUE(r->backDispatcher().handleBack());
    loop.runUntilIdle();
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(r->location(), "/?tab=feed");
    allow = true;
    EXPECT_FALSE(r->backDispatcher().handleBack());  // allowed, but nothing to pop
    EXPECT_EQ(refused, 1);
}

TEST_F(BackDispatcherTest, ScopesOfCoveredPagesDoNotApply) {
    auto r = makeRouter();
    r->go("/");
    loop.runUntilIdle();
    int refused = 0;
    auto scope = r->backDispatcher().addPopScope(r->top()->state.pageKey, [] { return false; }, [&] { ++refused; });
    r->push("/chat/1").ignore();
    loop.runUntilIdle();
    EXPECT_TRUE(r->backDispatcher().handleBack());
    loop.runUntilIdle();
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(r->pages().size(), 1u);
}

TEST_F(BackDispatcherTest, PriorityHandlersComeFirstNewestFirst) {
    auto r = makeRouter();
    r->go("/");
    r->push("/chat/1").ignore();
    loop.runUntilIdle();
    std::vector<std::string> order;
    auto a = r->backDispatcher().takePriority([&] {
        order.push_back("a");
        return true;
    });
    auto b = r->backDispatcher().takePriority([&] {
        order.push_back("b");
        return false;
    });
    EXPECT_TRUE(r->backDispatcher().handleBack());
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
    loop.runUntilIdle();
    EXPECT_EQ(r->pages().size(), 2u);  // a handled it
    a.close();
    b.close();
    EXPECT_TRUE(r->backDispatcher().handleBack());
    loop.runUntilIdle();
    EXPECT_EQ(r->pages().size(), 1u);
}

TEST_F(BackDispatcherTest, DroppedRegistrationRemovesTheScope) {
    auto r = makeRouter();
    r->go("/");
    r->push("/chat/1").ignore();
    loop.runUntilIdle();
    {
        auto scope = r->backDispatcher().addPopScope(r->top()->state.pageKey, [] { return false; }, nullptr);
        EXPECT_TRUE(r->backDispatcher().handleBack());
        loop.runUntilIdle();
        EXPECT_EQ(r->pages().size(), 2u);
    }
    EXPECT_TRUE(r->backDispatcher().handleBack());
    loop.runUntilIdle();
    EXPECT_EQ(r->pages().size(), 1u);
}
