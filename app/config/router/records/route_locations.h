#pragma once
// What pages read of a location, where the member's own profile is and the
// deep-link stash's preference keys: pure functions of the text and names,
// declared apart from the routers so every page may use them. AppRouter
// takes them in.
#include <optional>
#include <string>

namespace quorvane {

// What the floating launcher reads of a location (path with optional
// query); pure functions of the text.
struct LauncherLocations {
    static std::string launcherPathOf(const std::string& location);
    static bool showsFloatingLauncher(const std::string& location);
    static bool hasOwnPrimaryBottomAction(const std::string& location);
    static bool reservesBottomComposer(const std::string& location);
    static bool reservesBottomRightAction(const std::string& location);
    static bool hasBottomNavigationBar(const std::string& location);
    // The ids a page is about, as they appear in the path (not decoded).
    static std::optional<std::string> launcherCaseId(const std::string& location);
    static std::optional<std::string> launcherHandle(const std::string& location);
    static std::optional<std::string> launcherProfileUid(const std::string& location);
    static std::optional<std::string> launcherSpaceId(const std::string& location);
};

// The parts of the signed-in member the routers read.
struct MemberRef {
    std::string id;
    std::optional<std::string> handle;
};

struct ProfileLocations {
    // "/@" and the member's trimmed handle in lower case, or "/account"
    // without a member or a handle.
    static std::string ownProfileLocation(const std::optional<MemberRef>& member);
};

// The preference keys of the deep-link stash that carries a location
// across sign-in.
struct DeepLinkStashKeys {
    static constexpr const char* kIntendedRouteKey = "DEEP_LINK_INTENDED_ROUTE";
    static constexpr const char* kIntendedRouteUidKey = "DEEP_LINK_INTENDED_ROUTE_UID";
    static constexpr const char* kIntendedRouteAtKey = "DEEP_LINK_INTENDED_ROUTE_AT";
    static constexpr const char* kReplaceableRouteKey = "DEEP_LINK_REPLACEABLE_ROUTE";
    static constexpr const char* kFirstTimeKey = "IS_FIRST_TIME";
};

}  // namespace quorvane
