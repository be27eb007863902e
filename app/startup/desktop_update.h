#pragma once
// The desktop release manifest: versions, the manifest's rules and the
// decision whether a newer release is offered or the running one blocked.
#include <map>
#include <optional>
#include <string>

namespace quorvane {

struct DesktopVersion {
    long long major = 0, minor = 0, patch = 0, build = 0;
};
// "major.minor.patch" with an optional "+build", blanks allowed around it.
std::optional<DesktopVersion> parseVersion(const std::string& text);
// Negative, zero or positive, field by field.
int compareVersions(const DesktopVersion& a, const DesktopVersion& b);

enum class DesktopUpdateStatus { none, available, required };

struct DesktopUpdateDecision {
    DesktopUpdateStatus status = DesktopUpdateStatus::none;
    std::optional<std::string> version;
    std::optional<std::string> url;
    bool operator==(const DesktopUpdateDecision&) const = default;
};

struct DesktopRelease {
    std::string version;
    std::string url;  // https on the download host the build names
};

struct DesktopUpdateManifest {
    std::optional<std::string> minimumVersion;
    std::map<std::string, DesktopRelease> releases;

    // None for anything but a JSON object with at least one usable entry.
    // The answer can lock the application and points the member at a
    // download, so an entry counts only with an https address on
    // `downloadHost` (none named: no entry counts).
    static std::optional<DesktopUpdateManifest> tryParse(const std::string& body, const std::string& downloadHost);
};

inline constexpr const char* desktopPlatformKey = "linux";

DesktopUpdateDecision decideDesktopUpdate(const std::string& runningVersion, const DesktopUpdateManifest& manifest,
                                          const std::string& platformKey);
// The decision's version without its build number.
std::string desktopDisplayVersion(const DesktopUpdateDecision& decision);
// The manifest is fetched only from an https address with a host.
bool desktopManifestUrlAllowed(const std::string& url);

}  // namespace quorvane
