#include <gtest/gtest.h>

#include "app/models/enums/search_result_type.h"

using quorvane::SearchResultType;

namespace {

TEST(SearchResultType, EveryNameParsesBackAndOthersGiveNothing) {
    ASSERT_EQ(SearchResultType::values().size(), 8u);
    for (SearchResultType t : SearchResultType::values()) {
        EXPECT_EQ(SearchResultType::fromName(t.name()), t) << t;
    }
    for (auto text : {std::optional<std::string_view>{}, std::optional<std::string_view>{""},
                      std::optional<std::string_view>{"User"}, std::optional<std::string_view>{" user"}}) {
        EXPECT_FALSE(SearchResultType::fromName(text));
    }
    EXPECT_EQ(SearchResultType(SearchResultType::practice).index(), 7);
    EXPECT_EQ(SearchResultType(SearchResultType::user).toString(), "SearchResultType.user");
}

}  // namespace
