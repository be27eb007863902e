#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/http/headers.h"
#include "platform/http/request_options.h"
#include "platform/http/url.h"

using namespace platform;

TEST(UrlTest, EncodesEverythingButTheUnreservedSet) {
    EXPECT_EQ(encodeUriComponent("a b/c?d&e=f"), "a%20b%2Fc%3Fd%26e%3Df");
    EXPECT_EQ(encodeUriComponent("AZaz09-_.!~*'()"), "AZaz09-_.!~*'()");
    EXPECT_EQ(encodeUriComponent("é"), "%C3%A9");
}

TEST(UrlTest, JoinsBaseAndPathWithOneSlash) {
    struct Case { const char* base; const char* path; const char* want; };
    for (const Case& c : {Case{"https://a/x", "/y", "https://a/x/y"}, Case{"https://a/x/", "/y", "https://a/x/y"},
                          Case{"https://a/x", "y", "https://a/x/y"}, Case{"https://a", "https://b/z", "https://b/z"},
                          Case{"https://a/x", "", "https://a/x"}})
        EXPECT_EQ(joinUrl(c.base, c.path), c.want) << c.base << " + " << c.path;
}

TEST(UrlTest, PathOfAUri) {
    EXPECT_EQ(uriPath("https://h:1/a/b?x=1#f"), "/a/b");
    EXPECT_EQ(uriPath("https://h"), "");
    EXPECT_EQ(uriPath("/rel?q"), "/rel");
}

// Read in place or joined, the path is the joined address's.
TEST(UrlTest, PathOfAJoinedAddressReadInPlace) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://h", "/a/b"},          {"https://h/", "/a/b?x=1"},   {"https://h", "/a#f"},
        {"https://h/v1", "/a"},         {"https://h/v1/", "a"},        {"https://h", "a/b"},
        {"https://h?x=1", "/a"},        {"https://h", "HTTPS://o/p?q"}, {"https://h/p", ""},
        {"https://h", "https://o"},     {"", "/a?q"},                  {"h", "/a"},
    };
    for (const auto& [base, path] : cases) {
        std::string scratch;
        EXPECT_EQ(joinedUriPath(base, path, scratch), uriPath(joinUrl(base, path))) << base << " + " << path;
    }
}

TEST(UrlTest, OriginOfAUri) {
    auto o = uriOrigin("HTTPS://Api.Example.com/x");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->scheme, "https");
    EXPECT_EQ(o->host, "api.example.com");
    EXPECT_EQ(o->port, 443);
    EXPECT_EQ(uriOrigin("http://[::1]:8080/")->host, "::1");
    EXPECT_EQ(uriOrigin("http://[::1]:8080/")->port, 8080);
    EXPECT_FALSE(uriOrigin("ftp://h/"));
    EXPECT_FALSE(uriOrigin("not a url"));
}

TEST(UrlTest, LoopbackHosts) {
    for (const char* h : {"localhost", "127.0.0.1", "127.1.2.3", "127.255.255.255", "::1", "[::1]",
                          "0:0:0:0:0:0:0:1"})
        EXPECT_TRUE(isLoopbackHost(h)) << h;
    // Only real address literals: no short forms, out-of-range parts, empty
    // parts, names that merely start like one, or lookalikes of localhost.
    for (const char* h : {"127.0.0.1.example.com", "10.0.0.1", "example.com", "128.0.0.1", "127...", "127.999.0.1",
                          "127.1", "127.0.0.1.", "127.0.0.-1", "localhost.example.com", "localhost.", "::2",
                          "::ffff:127.0.0.1", "", "[::1", "127.0.0.1:80"})
        EXPECT_FALSE(isLoopbackHost(h)) << h;
    EXPECT_FALSE(isLoopbackLiteral("localhost"));
    EXPECT_TRUE(isLoopbackLiteral("127.0.0.1"));
}

// Under a single-byte locale <cctype> counts letters above 127 as
// alphanumeric; the URL rules must not.
TEST(UrlTest, CharacterClassesIgnoreTheProcessLocale) {
    auto dir = std::filesystem::temp_directory_path() / ("quorvane-locale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string target = (dir / "fr_FR.ISO-8859-1").string();
    std::string cmd = "localedef -i fr_FR -f ISO-8859-1 " + target + " >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    if (!std::filesystem::exists(target)) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "cannot build a Latin-1 locale here (localedef " << rc << ")";
    }
    const char* oldPath = std::getenv("LOCPATH");
    std::optional<std::string> savedPath = oldPath ? std::optional<std::string>(oldPath) : std::nullopt;
    std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ::setenv("LOCPATH", dir.c_str(), 1);
    const bool switched = std::setlocale(LC_CTYPE, "fr_FR.ISO-8859-1") != nullptr;
    const bool latin1 = switched && std::isalnum(0xE9) != 0;
    const std::string encoded = encodeUriComponent("\xE9");
    auto origin = uriOrigin("HTTPS://API.EXAMPLE.COM/");
    std::setlocale(LC_CTYPE, saved.c_str());
    if (savedPath)
        ::setenv("LOCPATH", savedPath->c_str(), 1);
    else
        ::unsetenv("LOCPATH");
    std::filesystem::remove_all(dir);
    if (!latin1) GTEST_SKIP() << "the built locale does not classify Latin-1 letters";
    EXPECT_EQ(encoded, "%E9");
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->host, "api.example.com");
}

TEST(UrlTest, RequestUriAppendsEncodedQueryAfterAnExistingOne) {
    RequestOptions o;
    o.baseUrl = "https://api.x";
    o.path = "/chat/chat_rooms/r1?include=members";
    o.queryParameters = {{"a b", {"1", "2"}}, {"empty", {}}};
    EXPECT_EQ(o.uri(), "https://api.x/chat/chat_rooms/r1?include=members&a%20b=1&a%20b=2");
}

TEST(HeadersTest, NamesIgnoreCaseAndKeepOrder) {
    Headers h;
    h.set("Content-Type", "a");
    h.add("X-M", "1");
    h.add("x-m", "2");
    h.set("content-type", "b");
    EXPECT_EQ(h.value("CONTENT-TYPE"), "b");
    EXPECT_EQ(h.values("X-m"), (std::vector<std::string>{"1", "2"}));
    h.set("X-M", "3");
    EXPECT_EQ(h.values("x-m"), (std::vector<std::string>{"3"}));
    h.remove("x-M");
    EXPECT_FALSE(h.has("X-M"));
    EXPECT_EQ(h.size(), 1u);
}

// Assigning in place is set by another road: every field of the name goes
// but the first, which keeps its spelling and place and takes the value.
TEST(HeadersTest, AssignReplacesLikeSet) {
    struct Case {
        Headers start;
        std::string name;
        std::string value;
    };
    const Case cases[] = {
        {{}, "X-Client-Id", "00000000-0000-0000-0000-000000000000"},
        {{{"Accept", "*/*"}, {"content-type", "text/plain; charset=utf-8"}}, "Content-Type", "application/json"},
        {{{"X-A", "1"}, {"X-B", "2"}}, "x-a", ""},
    };
    for (const Case& c : cases) {
        Headers viaSet = c.start;
        viaSet.set(c.name, c.value);
        Headers viaAssign = c.start;
        viaAssign.assign(c.name, c.value);
        EXPECT_EQ(viaAssign, viaSet) << c.name;
    }
    Headers repeated;
    repeated.add("Content-Type", "text/html");
    repeated.add("Accept", "*/*");
    repeated.add("CONTENT-TYPE", "text/plain");
    repeated.assign("content-type", "application/json");
    EXPECT_EQ(repeated.entries(), (std::vector<Headers::Entry>{{"Content-Type", "application/json"}, {"Accept", "*/*"}}));
}
