#pragma once
// Every error-reporting test binary declares these routes and this API host
// before its first test.
#include <string>
#include <vector>

namespace error_reporting_test {

inline constexpr const char* kTestApiHost = "api.example.com";
const std::vector<std::string>& testRoutePatterns();

}  // namespace error_reporting_test
