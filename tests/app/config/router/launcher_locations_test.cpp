// What the launcher reads of a location, as a table of locations.
#include <gtest/gtest.h>

#include "app/config/router/app_router.h"

using quorvane::AppRouter;

namespace {

struct Case {
    const char* location;
    bool shows;
    bool ownAction;
    bool composer;
    bool bottomRight;
    bool bottomBar;
};

// location, launcher shown, own primary bottom action, composer reserved,
// bottom-right action reserved, bottom navigation bar
const Case kCases[] = {
    {"/?tab=veska", false, false, true, false, true},
    {"/?tab=messages", false, true, false, true, true},
    {"/", true, false, false, false, true},
    {"/?tab=feed", true, false, false, false, true},
    {"/?tab=nonsense", true, false, false, false, true},
    {"/invites", true, false, false, true, false},
    {"/invite", false, false, false, false, false},
    {"/invite/abc", false, false, false, false, false},
    {"/jobs", false, true, false, true, false},
    {"/jobs/17", true, false, false, true, false},
    {"/jobs/mine", false, true, false, true, false},
    {"/chat/42", true, false, true, false, false},
    {"/chat/42/details", true, false, false, false, false},
    {"/space/5", true, false, true, false, false},
    {"/case/9/image-comment", false, false, false, false, false},
    {"/case/9", true, false, false, false, false},
    {"/case/9/edit", true, false, false, false, false},
    {"/create-case", false, true, false, false, false},
    {"/welcome", false, true, false, false, false},
    {"/welcome-tour", false, true, false, false, false},
    {"/login?intendedRoute=%2Fcase%2F1", false, false, false, false, false},
    {"/onboard", false, false, false, false, false},
    {"/apply", false, false, false, false, false},
    {"/join/vouch", false, false, false, false, false},
    {"/joined", true, false, false, false, false},
    {"/reset-password/abc", false, false, false, false, false},
    {"/activate/t", false, false, false, false, false},
    {"/connect-app", false, false, false, false, false},
    {"/admin/users", true, false, false, true, false},
    {"/admin/users/invite", true, false, false, true, false},
    {"/admin/spaces/3", true, false, false, true, false},
    {"/admin/usersx", true, false, false, false, false},
    {"/roadmap", true, false, false, false, true},
    {"/grading", true, false, false, false, true},
    {"/settings/credentials", true, false, false, false, true},
    {"/settings", true, false, false, false, false},
    {"/help", true, false, false, false, true},
    {"/help/guide", true, false, false, false, true},
    {"/help/faq?section=x", true, false, false, false, true},
    {"/help/other", true, false, false, false, false},
    {"", false, false, false, false, false},
    {"?tab=feed", false, false, false, false, false},
};

}  // namespace

TEST(LauncherLocations, TheTableOfLocations) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(AppRouter::showsFloatingLauncher(c.location), c.shows);
        EXPECT_EQ(AppRouter::hasOwnPrimaryBottomAction(c.location), c.ownAction);
        EXPECT_EQ(AppRouter::reservesBottomComposer(c.location), c.composer);
        EXPECT_EQ(AppRouter::reservesBottomRightAction(c.location), c.bottomRight);
        EXPECT_EQ(AppRouter::hasBottomNavigationBar(c.location), c.bottomBar);
    }
}

TEST(LauncherLocations, PathOfALocation) {
    EXPECT_EQ(AppRouter::launcherPathOf("/space/5?from=/chat"), "/space/5");
    EXPECT_EQ(AppRouter::launcherPathOf("/a?b?c"), "/a");
    EXPECT_EQ(AppRouter::launcherPathOf("/plain"), "/plain");
    EXPECT_EQ(AppRouter::launcherPathOf(""), "");
}

TEST(LauncherLocations, TheIdsAPageIsAbout) {
    using Getter = std::optional<std::string> (*)(const std::string&);
    struct Id {
        Getter get;
        const char* location;
        std::optional<std::string> id;
    };
    const Id ids[] = {
        {AppRouter::launcherCaseId, "/case/9", "9"},
        {AppRouter::launcherCaseId, "/case/9/edit", "9"},
        {AppRouter::launcherCaseId, "/case/9/image-comment", "9"},
        {AppRouter::launcherCaseId, "/case/", std::nullopt},
        {AppRouter::launcherCaseId, "/cases/9", std::nullopt},
        {AppRouter::launcherCaseId, "/x/case/9", std::nullopt},
        {AppRouter::launcherCaseId, "/case/a%2Fb?x=/case/1", "a%2Fb"},
        {AppRouter::launcherHandle, "/%40ortho.team", "ortho.team"},
        {AppRouter::launcherHandle, "/@ortho.team", "ortho.team"},
        {AppRouter::launcherHandle, "/@ortho.team/x", std::nullopt},
        {AppRouter::launcherHandle, "/@", std::nullopt},
        {AppRouter::launcherHandle, "/@%C3%A9?tab=feed", "%C3%A9"},
        {AppRouter::launcherProfileUid, "/public-profile/u1", "u1"},
        {AppRouter::launcherProfileUid, "/public-profile/u1/posts", "u1"},
        {AppRouter::launcherProfileUid, "/public-profile", std::nullopt},
        {AppRouter::launcherSpaceId, "/space/5?from=/chat", "5"},
        {AppRouter::launcherSpaceId, "/space/5/members", "5"},
        {AppRouter::launcherSpaceId, "/spaces/5", std::nullopt},
    };
    for (const Id& i : ids) EXPECT_EQ(i.get(i.location), i.id) << i.location;
}
