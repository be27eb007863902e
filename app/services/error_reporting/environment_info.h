#pragma once
// Facts about the running application for a bug report.
#include <nlohmann/json_fwd.hpp>

#include <string>

namespace quorvane {

struct EnvironmentInfo {
    std::string appVersion;
    std::string buildNumber;
    std::string gitCommit;
    std::string platform;
    std::string platformVersion;
    std::string screenSize;
    std::string locale;

    static EnvironmentInfo capture(const std::string& screenSize = "");
    nlohmann::ordered_json toJson() const;
    friend bool operator==(const EnvironmentInfo&, const EnvironmentInfo&) = default;
};

}  // namespace quorvane
