// Which launch arguments and handed links are locations of the application.
#include "shell/launch_locations.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

constexpr const char* kHost = "app.quorvane.com";

struct Case {
    std::string text;
    std::optional<std::string> location;
};

TEST(LaunchLocation, RoutePathsOwnSchemeAndOwnHostNameARouteAndNothingElseDoes) {
    const std::string overlong = "/case/" + std::string(5000, 'a');
    const Case cases[] = {
        {"/case/7", "/case/7"},
        {"/case/7?tab=photos#top", "/case/7?tab=photos#top"},
        {"/", "/"},
        {"/space/a%20b", "/space/a%20b"},
        {"quorvane://case/7", "/case/7"},
        {"quorvane:///case/7", "/case/7"},
        {"quorvane:/case/7", "/case/7"},
        {"QUORVANE://reset-password/abc?x=1", "/reset-password/abc?x=1"},
        {"quorvane:", "/"},
        {"https://app.quorvane.com/c/x1", "/c/x1"},
        {"https://APP.Quorvane.com/@dana?ref=mail", "/@dana?ref=mail"},
        {"https://app.quorvane.com", "/"},
        {"https://app.quorvane.com:443/invite/abc", "/invite/abc"},
        {"https://app.quorvane.com?x=1", "/?x=1"},
        {"http://app.quorvane.com/c/x1", std::nullopt},
        {"https://app.quorvane.com:8443/c/x1", std::nullopt},
        {"https://app.quorvane.com.evil.org/c/x1", std::nullopt},
        {"https://evil.org/app.quorvane.com/c/x1", std::nullopt},
        {"https://user@app.quorvane.com/c/x1", std::nullopt},
        {"https://example.org/c/x1", std::nullopt},
        {"//app.quorvane.com/c/x1", std::nullopt},
        {"quorvane:////evil.org/x", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"--help", std::nullopt},
        {"-v", std::nullopt},
        {"case/7", std::nullopt},
        {"", std::nullopt},
        {"/case/7 and more", std::nullopt},
        {"/case/7\n/other", std::nullopt},
        {"/caf\xc3\xa9", std::nullopt},
        {"/case\\7", std::nullopt},
        {overlong, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(shell::launchLocation(c.text, kHost), c.location) << c.text;
}

TEST(LaunchLocation, WithoutAWebHostNoHttpsLinkIsTaken) {
    EXPECT_EQ(shell::launchLocation("https://app.quorvane.com/c/x1", ""), std::nullopt);
    EXPECT_EQ(shell::launchLocation("/c/x1", ""), std::optional<std::string>("/c/x1"));
}

}  // namespace
