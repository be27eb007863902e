// Versions, the manifest's rules and the update decision, as tables.
#include <gtest/gtest.h>

#include "app/startup/desktop_update.h"

using namespace quorvane;

TEST(DesktopUpdateTest, VersionsParseAndCompare) {
    EXPECT_TRUE(parseVersion(" 1.4.0+12 "));
    EXPECT_EQ(parseVersion("1.4.0")->build, 0);
    for (const char* bad : {"1.4", "1.4.0+", "v1.4.0", "1.4.0-beta", "1..0", "", "1.4.0 +1"})
        EXPECT_FALSE(parseVersion(bad)) << bad;
    EXPECT_LT(compareVersions(*parseVersion("1.4.0+12"), *parseVersion("1.4.0+13")), 0);
    EXPECT_EQ(compareVersions(*parseVersion("1.4.0"), *parseVersion(" 1.4.0+0")), 0);
    EXPECT_GT(compareVersions(*parseVersion("1.10.0"), *parseVersion("1.9.9")), 0);
}

TEST(DesktopUpdateTest, ManifestEntriesNeedHttpsOnTheNamedHost) {
    const std::string host = "downloads.quorvane.com";
    auto m = DesktopUpdateManifest::tryParse(R"({"version":"1.5.0","minimumVersion":"nope","releaseNotesUrl":3,
        "platforms":{"linux":{"url":"https://downloads.quorvane.com/linux"},
                     "mac":{"url":"http://downloads.quorvane.com/mac","version":"2.0.0"},
                     "win":{"url":"https://evil.example.com/win"}}})",
                                             host);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->releases.size(), 1u);
    EXPECT_EQ(m->releases.at("linux").version, "1.5.0") << "the top-level version";
    EXPECT_FALSE(m->minimumVersion) << "an unparsable minimum is ignored";
    for (const char* body : {R"({"platforms":{"linux":{"url":"http://downloads.quorvane.com/x","version":"1.0.0"}}})",
                             R"({"platforms":{"linux":{"url":"https://other.example.com/x","version":"1.0.0"}}})",
                             R"({"platforms":{"linux":{"url":"https://downloads.quorvane.com/x"}}})", "[]", "not json"})
        EXPECT_FALSE(DesktopUpdateManifest::tryParse(body, host)) << body;
    EXPECT_FALSE(DesktopUpdateManifest::tryParse(
        R"({"platforms":{"linux":{"url":"https://downloads.quorvane.com/x","version":"1.0.0"}}})", ""))
        << "no host named: nothing counts";
    EXPECT_TRUE(desktopManifestUrlAllowed("https://updates.quorvane.com/desktop.json"));
    EXPECT_FALSE(desktopManifestUrlAllowed("http://updates.quorvane.com/desktop.json"));
    EXPECT_FALSE(desktopManifestUrlAllowed(""));
}

TEST(DesktopUpdateTest, Decisions) {
    auto manifest = [](const char* release, const char* minimum) {
        DesktopUpdateManifest m;
        m.releases["linux"] = DesktopRelease{release, "https://downloads.quorvane.com/linux"};
        if (minimum) m.minimumVersion = minimum;
        return m;
    };
    struct Row {
        const char* running;
        const char* release;
        const char* minimum;
        DesktopUpdateStatus status;
    };
    const std::vector<Row> rows = {
        {"1.4.0+12", "1.4.0+13", nullptr, DesktopUpdateStatus::available},
        {"1.4.0", "1.4.0", nullptr, DesktopUpdateStatus::none},
        {"1.8.0", "1.9.0", "2.0.0", DesktopUpdateStatus::required},
        {"2.1.0", "1.9.0", "2.0.0", DesktopUpdateStatus::none},
        {"garbage", "1.9.0", nullptr, DesktopUpdateStatus::none},
    };
    for (const Row& r : rows)
        EXPECT_EQ(decideDesktopUpdate(r.running, manifest(r.release, r.minimum), desktopPlatformKey).status, r.status)
            << r.running << " vs " << r.release;
    const auto required = decideDesktopUpdate("1.8.0", manifest("1.9.0+7", "2.0.0"), "linux");
    EXPECT_EQ(required.version, "1.9.0+7");
    EXPECT_EQ(desktopDisplayVersion(required), "1.9.0");
    EXPECT_EQ(decideDesktopUpdate("1.0.0", manifest("2.0.0", nullptr), "mac").status, DesktopUpdateStatus::none);
}
