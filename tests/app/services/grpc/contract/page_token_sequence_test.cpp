#include "app/services/grpc/contract/page_token_sequence.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(PageTokenSequence, AFirstPageWithoutTokenEndsTheListing) {
    PageTokenSequence pages;
    EXPECT_EQ(pages.nextToken(), "");
    EXPECT_FALSE(pages.accept(3, "", 10).has_value());
    EXPECT_TRUE(pages.finished());
    EXPECT_EQ(pages.pagesRead(), 1);
}

TEST(PageTokenSequence, TokensMoveFromPageToPage) {
    PageTokenSequence pages;
    EXPECT_FALSE(pages.accept(2, "t1", 2));
    EXPECT_EQ(pages.nextToken(), "t1");
    EXPECT_FALSE(pages.accept(2, "t2", 2));
    EXPECT_EQ(pages.nextToken(), "t2");
    EXPECT_FALSE(pages.accept(0, "", 2));  // an empty last page is fine
    EXPECT_TRUE(pages.finished());
    EXPECT_EQ(pages.pagesRead(), 3);
}

TEST(PageTokenSequence, Faults) {
    struct Step {
        std::size_t entries;
        const char* next;
    };
    struct Case {
        const char* name;
        std::vector<Step> before;
        Step last;
        std::optional<int> pageSize;
        PageFault fault;
    };
    std::vector<Case> cases = {
        {"the token just sent", {{1, "t1"}}, {1, "t1"}, std::nullopt, PageFault::repeatedToken},
        {"a token of an earlier page", {{1, "t1"}, {1, "t2"}}, {1, "t1"}, std::nullopt, PageFault::repeatedToken},
        {"an empty page with a token", {}, {0, "t1"}, std::nullopt, PageFault::emptyPageWithToken},
        {"more entries than asked for", {}, {21, ""}, 20, PageFault::oversizedPage},
    };
    for (const auto& c : cases) {
        PageTokenSequence pages;
        for (const auto& s : c.before) ASSERT_FALSE(pages.accept(s.entries, s.next, c.pageSize)) << c.name;
        std::string before = pages.nextToken();
        EXPECT_EQ(pages.accept(c.last.entries, c.last.next, c.pageSize), c.fault) << c.name;
        EXPECT_EQ(pages.nextToken(), before) << c.name;
        EXPECT_FALSE(pages.finished()) << c.name;
    }
}

TEST(PageTokenSequence, AtMostTheGivenNumberOfPages) {
    PageTokenSequence pages(3);
    EXPECT_FALSE(pages.accept(1, "a"));
    EXPECT_FALSE(pages.accept(1, "b"));
    EXPECT_EQ(pages.accept(1, "c"), PageFault::tooManyPages);

    PageTokenSequence exact(3);
    EXPECT_FALSE(exact.accept(1, "a"));
    EXPECT_FALSE(exact.accept(1, "b"));
    EXPECT_FALSE(exact.accept(1, ""));
    EXPECT_TRUE(exact.finished());
}

}  // namespace
}  // namespace quorvane
