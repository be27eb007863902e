#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/async/errors.h"
#include "platform/async/lifetime.h"

using namespace platform;

TEST(Lifetime, TokensEndWithTheOwnerOrWhenItEndsThemEarly) {
    WidgetLifetime::Token kept;
    {
        WidgetLifetime lifetime;
        kept = lifetime.token();
        EXPECT_TRUE(kept);
        lifetime.end();
        EXPECT_FALSE(kept);
        EXPECT_FALSE(lifetime.alive());
        EXPECT_FALSE(lifetime.token()) << "a token taken after the end is ended too";
    }
    auto owner = std::make_unique<WidgetLifetime>();
    WidgetLifetime::Token token = owner->token();
    int runs = 0;
    auto guarded = owner->guard([&runs] { ++runs; });
    guarded();
    owner.reset();
    guarded();
    EXPECT_FALSE(token);
    EXPECT_EQ(runs, 1);
}

TEST(Lifetime, RenewEndsEarlierTokensAndStartsAfresh) {
    WidgetLifetime lifetime;
    WidgetLifetime::Token first = lifetime.token();
    lifetime.renew();
    EXPECT_FALSE(first);
    WidgetLifetime::Token second = lifetime.token();
    EXPECT_TRUE(second);
    EXPECT_TRUE(lifetime.alive());
    lifetime.end();
    lifetime.renew();
    EXPECT_TRUE(lifetime.alive()) << "an owner rebuilt after its end lives again";
    EXPECT_FALSE(second);
}

TEST(Errors, DescribeErrorQuotesOnlyStandardExceptionsAndToleratesNone) {
    EXPECT_EQ(describeError(std::make_exception_ptr(std::runtime_error("disk gone"))), "disk gone");
    EXPECT_EQ(describeError(std::make_exception_ptr(42)), "unknown error");
    EXPECT_EQ(describeError(nullptr), "unknown error");
}
