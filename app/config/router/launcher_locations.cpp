// What the floating launcher reads of a location. Hand-written matching of
// a few fixed path shapes; the query never takes part except for the tab.
// And the location of the member's own profile.
#include <glib.h>

#include <array>
#include <string_view>

#include "app/config/root/main_tab.h"
#include "app/config/router/records/route_locations.h"
#include "platform/base/ascii.h"
#include "platform/router/uri.h"

namespace quorvane {

namespace {

using std::string_view;

constexpr std::array<string_view, 8> kLauncherFreePrefixes = {
    "/login", "/onboard", "/apply", "/join", "/invite", "/reset-password", "/activate", "/connect-app"};
constexpr std::array<string_view, 4> kBottomRightPrefixes = {"/invites", "/admin/users", "/admin/spaces", "/jobs"};
constexpr std::array<string_view, 5> kOwnPrimaryActionPaths = {"/create-case", "/jobs", "/jobs/mine", "/welcome",
                                                               "/welcome-tour"};
constexpr std::array<string_view, 7> kBottomBarPaths = {"/",           "/roadmap",   "/grading", "/settings/credentials",
                                                        "/help",       "/help/guide", "/help/faq"};

// Equal to the prefix, or the prefix followed by "/".
bool under(string_view path, string_view prefix) {
    if (path.substr(0, prefix.size()) != prefix) return false;
    return path.size() == prefix.size() || path[prefix.size()] == '/';
}

template <std::size_t N>
bool underAny(string_view path, const std::array<string_view, N>& prefixes) {
    for (string_view p : prefixes)
        if (under(path, p)) return true;
    return false;
}

template <std::size_t N>
bool oneOf(string_view path, const std::array<string_view, N>& paths) {
    for (string_view p : paths)
        if (path == p) return true;
    return false;
}

// The non-empty segment right after `start` ("^<start>([^/]+)"); with
// `whole`, nothing may follow it ("...$").
std::optional<std::string> segmentAfter(string_view path, string_view start, bool whole) {
    if (path.substr(0, start.size()) != start) return std::nullopt;
    string_view rest = path.substr(start.size());
    std::size_t slash = rest.find('/');
    string_view segment = rest.substr(0, slash);
    if (segment.empty()) return std::nullopt;
    if (whole && slash != string_view::npos) return std::nullopt;
    return std::string(segment);
}

// "^/(chat|space)/[^/]+$"
bool isComposerPath(string_view path) {
    return segmentAfter(path, "/chat/", true) || segmentAfter(path, "/space/", true);
}

// "^/case/[^/]+/image-comment$"
bool isImageCommentPath(string_view path) {
    constexpr string_view start = "/case/", end = "/image-comment";
    if (path.size() <= start.size() + end.size()) return false;
    if (path.substr(0, start.size()) != start || path.substr(path.size() - end.size()) != end) return false;
    string_view id = path.substr(start.size(), path.size() - start.size() - end.size());
    return !id.empty() && id.find('/') == string_view::npos;
}

std::optional<MainTab> tabOf(const std::string& location) {
    auto q = location.find('?');
    if (q == std::string::npos) return std::nullopt;
    return mainTabFromUri(platform::Uri::parse(location));
}

}  // namespace

std::string LauncherLocations::launcherPathOf(const std::string& location) { return location.substr(0, location.find('?')); }

bool LauncherLocations::hasOwnPrimaryBottomAction(const std::string& location) {
    const std::string path = launcherPathOf(location);
    if (path == "/") return tabOf(location) == MainTab::messages;
    return oneOf(path, kOwnPrimaryActionPaths);
}

bool LauncherLocations::showsFloatingLauncher(const std::string& location) {
    const std::string path = launcherPathOf(location);
    if (path.empty()) return false;
    if (underAny(path, kLauncherFreePrefixes)) return false;
    if (isImageCommentPath(path)) return false;
    if (hasOwnPrimaryBottomAction(location)) return false;
    if (path == "/" && tabOf(location) == MainTab::veska) return false;
    return true;
}

bool LauncherLocations::reservesBottomComposer(const std::string& location) {
    const std::string path = launcherPathOf(location);
    if (path == "/") return tabOf(location) == MainTab::veska;
    return isComposerPath(path);
}

bool LauncherLocations::reservesBottomRightAction(const std::string& location) {
    if (reservesBottomComposer(location)) return false;
    const std::string path = launcherPathOf(location);
    if (path == "/") return tabOf(location) == MainTab::messages;
    return underAny(path, kBottomRightPrefixes);
}

bool LauncherLocations::hasBottomNavigationBar(const std::string& location) {
    return oneOf(launcherPathOf(location), kBottomBarPaths);
}

std::optional<std::string> LauncherLocations::launcherCaseId(const std::string& location) {
    return segmentAfter(launcherPathOf(location), "/case/", false);
}

std::optional<std::string> LauncherLocations::launcherHandle(const std::string& location) {
    const std::string path = launcherPathOf(location);
    if (auto h = segmentAfter(path, "/@", true)) return h;
    return segmentAfter(path, "/%40", true);
}

std::optional<std::string> LauncherLocations::launcherProfileUid(const std::string& location) {
    return segmentAfter(launcherPathOf(location), "/public-profile/", false);
}

std::optional<std::string> LauncherLocations::launcherSpaceId(const std::string& location) {
    return segmentAfter(launcherPathOf(location), "/space/", false);
}

std::string ProfileLocations::ownProfileLocation(const std::optional<MemberRef>& member) {
    if (!member || !member->handle) return "/account";
    std::string handle = platform::asciiTrim(*member->handle);
    if (handle.empty()) return "/account";
    gchar* lower = g_utf8_strdown(handle.c_str(), static_cast<gssize>(handle.size()));
    std::string folded = lower ? lower : handle;
    g_free(lower);
    return "/@" + platform::encodeComponent(folded);
}

}  // namespace quorvane
