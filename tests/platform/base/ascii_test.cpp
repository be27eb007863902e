#include <gtest/gtest.h>

#include "platform/base/ascii.h"

using platform::asciiLower;
using platform::asciiUpper;

TEST(Ascii, ChangesOnlyAsciiLettersAndLeavesUtf8Alone) {
    struct Case {
        std::string in, lower, upper;
    };
    const Case cases[] = {
        {"Content-Type", "content-type", "CONTENT-TYPE"},
        {"HTTPS://Example.ORG:8080/", "https://example.org:8080/", "HTTPS://EXAMPLE.ORG:8080/"},
        {"pAtCh", "patch", "PATCH"},
        {"Zürich Ärzte", "zürich Ärzte", "ZüRICH ÄRZTE"},
        {"@[`{", "@[`{", "@[`{"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(asciiLower(c.in), c.lower) << c.in;
        EXPECT_EQ(asciiUpper(c.in), c.upper) << c.in;
    }
    EXPECT_EQ(asciiLower('Q'), 'q');
    EXPECT_EQ(asciiUpper('\xC3'), '\xC3');
}

TEST(Ascii, TrimTakesTheSixAsciiBlanksFromBothEndsOnly) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"  Bearer abc  ", "Bearer abc"},
        {" \t\r\n\f\vtrue\v\f\n\r\t ", "true"},
        {"inner  space stays", "inner  space stays"},
        {"\xC2\xA0no-break space is not ASCII\xC2\xA0", "\xC2\xA0no-break space is not ASCII\xC2\xA0"},
        {" \t\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::asciiTrim(c.in), c.out) << c.in;
    EXPECT_TRUE(platform::isAsciiSpace('\v'));
    EXPECT_FALSE(platform::isAsciiSpace('\0'));
    EXPECT_FALSE(platform::isAsciiSpace('\xA0'));
}
