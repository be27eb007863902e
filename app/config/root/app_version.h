#pragma once
// The app version text: the platform's application version, followed by
// "+" and the build number when there is one. Absent until loaded, and when
// the version is empty or cannot be read.
#include <functional>
#include <optional>
#include <string>

#include "platform/async/future.h"

namespace quorvane {

class AppVersion {
public:
    struct PackageInfo {
        std::string version;
        std::string buildNumber;
    };
    using Reader = std::function<platform::Future<PackageInfo>()>;

    static const std::optional<std::string>& text();
    // Starts loading once; every caller gets the same task. Errors are
    // swallowed and leave the text absent.
    static platform::Future<void> load();
    // The platform's version information of this build.
    static platform::Future<PackageInfo> readBuildInfo();

    // Tests: a reader of their own, and a fresh start.
    static void setReader(Reader reader);
    static void reset();
};

}  // namespace quorvane
