#include <gtest/gtest.h>

#include "platform/router/uri.h"

using namespace platform;

TEST(UriTest, SplitsEveryComponent) {
    Uri u = Uri::parse("https://example.org:8443/a/b%2Fc?x=1&y=two%20words#frag");
    EXPECT_EQ(u.scheme(), "https");
    EXPECT_TRUE(u.hasAuthority());
    EXPECT_EQ(u.authority(), "example.org:8443");
    EXPECT_EQ(u.path(), "/a/b%2Fc");
    EXPECT_EQ(u.query(), "x=1&y=two%20words");
    EXPECT_EQ(u.fragment(), "frag");
    EXPECT_EQ(u.decodedPathSegments(), (std::vector<std::string>{"a", "b/c"}));
    EXPECT_EQ(u.queryParameter("y"), "two words");
    EXPECT_EQ(u.toString(), "https://example.org:8443/a/b%2Fc?x=1&y=two%20words#frag");
}

TEST(UriTest, PlainLocationsHaveNoSchemeOrAuthority) {
    Uri u = Uri::parse("/case/1?show-feedback=true");
    EXPECT_EQ(u.scheme(), "");
    EXPECT_FALSE(u.hasAuthority());
    EXPECT_EQ(u.path(), "/case/1");
    EXPECT_EQ(u.pathAndQuery(), "/case/1?show-feedback=true");
    // A protocol-relative text has an authority.
    EXPECT_TRUE(Uri::parse("//evil.example/x").hasAuthority());
    // A colon after the first "/" is no scheme.
    EXPECT_EQ(Uri::parse("/a:b").scheme(), "");
}

TEST(UriTest, RepeatedQueryKeyTakesTheLastOccurrence) {
    Uri u = Uri::parse("/?tab=feed&tab=veska&flag");
    EXPECT_EQ(u.queryParameter("tab"), "veska");
    EXPECT_EQ(u.queryParameters().at("tab"), "veska");
    EXPECT_EQ(u.queryPairs().size(), 3u);
    EXPECT_EQ(u.queryParameter("flag"), "");
    EXPECT_FALSE(u.queryParameter("missing"));
}

TEST(UriTest, QueryPlusIsASpaceButNotInPaths) {
    Uri u = Uri::parse("/a+b?q=a+b");
    EXPECT_EQ(u.decodedPathSegments().front(), "a+b");
    EXPECT_EQ(u.queryParameter("q"), "a b");
}

TEST(UriTest, EncodingKeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(encodeComponent("a/b"), "a%2Fb");
    EXPECT_EQ(encodeComponent("A-z_0.9~"), "A-z_0.9~");
    EXPECT_EQ(encodeComponent("/case/1?show-feedback=true"), "%2Fcase%2F1%3Fshow-feedback%3Dtrue");
    EXPECT_EQ(encodeComponent("é"), "%C3%A9");
    EXPECT_EQ(decodeComponent("%C3%A9%2f"), "é/");
    // A malformed sequence stays as written.
    EXPECT_EQ(decodeComponent("100%"), "100%");
    EXPECT_EQ(decodeComponent("%zz"), "%zz");
}

TEST(UriTest, WithQueryReplacesOrDropsTheQuery) {
    Uri u = Uri::parse("/notifications?dg=1&s=home&keep=yes#top");
    EXPECT_EQ(u.withQuery({{"keep", "yes"}}).toString(), "/notifications?keep=yes#top");
    EXPECT_EQ(u.withQuery({}).toString(), "/notifications#top");
    EXPECT_EQ(Uri::fromParts("/x", {{"a b", "c&d"}}).toString(), "/x?a%20b=c%26d");
}
