#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/base/hash.h"

TEST(HashCombine, OrderAndEveryPartCount) {
    auto of = [](const std::string& a, const std::string& b) {
        std::hash<std::string> text;
        return platform::hashCombine(platform::hashCombine(0, text(a)), text(b));
    };
    EXPECT_EQ(of("a", "b"), of("a", "b"));
    EXPECT_NE(of("a", "b"), of("b", "a"));
    std::set<std::size_t> seen{of("", ""), of("x", ""), of("", "x"), of("x", "x")};
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_NE(platform::hashCombine(0, 1), platform::hashCombine(1, 0));
}
