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
