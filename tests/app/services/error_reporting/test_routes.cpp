// The routes and API host the error-reporting tests run with, as a router of
// the application would declare them.
#include <gtest/gtest.h>

#include "app/services/error_reporting/route_template.h"
#include "tests/app/services/error_reporting/test_routes.h"

namespace error_reporting_test {

const std::vector<std::string>& testRoutePatterns() {
    static const std::vector<std::string> patterns{
        "/",           "/cases/:caseId",        "/cases/:caseId/photos", "/reset-password/:correspondenceId",
        "/activate/:token", "/profile/:handle", "/@:handle",            "/help/faq",
        "/search",     "/auth/reset/:token",    "/users/:userId/photos", "/auth/login",
        "/users",      "/users/:userId"};
    return patterns;
}

namespace {

class TestRoutes : public ::testing::Environment {
public:
    void SetUp() override {
        quorvane::addRoutePatterns(testRoutePatterns());
        quorvane::setApiHost(kTestApiHost);
    }
};

[[maybe_unused]] ::testing::Environment* const kTestRoutes = ::testing::AddGlobalTestEnvironment(new TestRoutes);

}  // namespace
}  // namespace error_reporting_test
