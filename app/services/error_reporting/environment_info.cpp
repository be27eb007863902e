#include "app/services/error_reporting/environment_info.h"

#include <nlohmann/json.hpp>

#include <sys/utsname.h>

#include <cstdlib>

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

// "en_US" from "en_US.UTF-8@euro".
std::string currentLocale() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (!v || !*v) continue;
        std::string s = v;
        s = s.substr(0, s.find_first_of(".@"));
        if (!s.empty()) return s;
    }
    return "en_US";
}


}  // namespace

EnvironmentInfo EnvironmentInfo::capture(const std::string& screenSize) {
    EnvironmentInfo e;
    e.appVersion = "unknown";
    e.buildNumber = "unknown";
    e.gitCommit = "unknown";
    utsname u{};
    if (uname(&u) == 0) {
        e.platform = "linux";
        e.platformVersion = u.release;
    } else {
        e.platform = "unknown";
    }
    e.screenSize = screenSize;
    e.locale = currentLocale();
    return e;
}

Json EnvironmentInfo::toJson() const {
    Json j = Json::object();
    j["appVersion"] = appVersion;
    j["buildNumber"] = buildNumber;
    j["gitCommit"] = gitCommit;
    j["platform"] = platform;
    if (!platformVersion.empty()) j["platformVersion"] = platformVersion;
    if (!screenSize.empty()) j["screenSize"] = screenSize;
    j["locale"] = locale;
    return j;
}

}  // namespace quorvane
