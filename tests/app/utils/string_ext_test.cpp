#include <gtest/gtest.h>

#include <vector>

#include "app/utils/extensions/string_ext.h"
#include "app/utils/extensions/text_ext.h"

using namespace quorvane;

TEST(StringHelpers, TitleCaseName) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"", ""},
        {"ANA RUIZ", "Ana Ruiz"},
        {"ana ruiz", "Ana Ruiz"},
        {"MARY-ANN O'BRIEN", "Mary-Ann O'Brien"},
        {"mary-ann o’brien", "Mary-Ann O’Brien"},
        {"Ana de la Cruz", "Ana de la Cruz"},  // mixed case is trusted
        {"ÉLODIE ÇELIK", "Élodie Çelik"},
        {"john smith 3rd", "John Smith 3rd"},  // letters after a digit keep their case
        {"JOHN SMITH 3RD", "John Smith 3RD"},
        {"  ana  ", "  Ana  "},
    };
    for (const auto& c : cases) EXPECT_EQ(StringHelpers::titleCaseName(c.in), c.out) << c.in;
}

TEST(StringHelpers, CapitalizeAndSnakeCase) {
    EXPECT_EQ(StringHelpers::capitalize("case"), "Case");
    EXPECT_EQ(StringHelpers::capitalize("éCOLE"), "ÉCOLE");
    EXPECT_EQ(StringHelpers::capitalize(""), "");
    EXPECT_EQ(StringCasing::snakeToTitleCase("invite_pending"), "Invite Pending");
    EXPECT_EQ(StringCasing::snakeToTitleCase("a__b"), "A  B");
    EXPECT_EQ(StringCasing::snakeToTitleCase("space_ADMIN_role"), "Space ADMIN Role");
    EXPECT_EQ(StringCasing::snakeToTitleCase(""), "");
}

TEST(HighlightString, Spans) {
    using S = HighlightSpan;
    EXPECT_EQ(HighlightString::spansOf("Implant case, implant plan", "IMPLANT"),
              (std::vector<S>{{"Implant", true}, {" case, ", false}, {"implant", true}, {" plan", false}}));
    EXPECT_EQ(HighlightString::spansOf("v1.2 and v1x2", "1.2"),
              (std::vector<S>{{"v", false}, {"1.2", true}, {" and v1x2", false}}));
    EXPECT_EQ(HighlightString::spansOf("aaaa", "aa"), (std::vector<S>{{"aa", true}, {"aa", true}}));
    EXPECT_EQ(HighlightString::spansOf("Crown", ""), (std::vector<S>{{"Crown", false}}));
    EXPECT_EQ(HighlightString::spansOf("ÉCOLE école", "école"), (std::vector<S>{{"ÉCOLE", true}, {" ", false}, {"école", true}}));
}
