#include <gtest/gtest.h>

#include "platform/router/route_matcher.h"

using namespace platform;

namespace {

std::vector<GoRoute> tree() {
    return {
        GoRoute{.path = "/", .name = "main", .routes = {
            GoRoute{.path = "account", .name = "profile", .routes = {
                GoRoute{.path = "settings", .name = "profile-settings"},
            }},
            GoRoute{.path = "case/:caseId", .name = "case", .routes = {
                GoRoute{.path = "edit", .name = "edit-case"},
            }},
            GoRoute{.path = "admin", .name = "admin", .routes = {
                GoRoute{.path = "spaces", .name = "admin-spaces"},
                GoRoute{.path = "spaces/analytics", .name = "admin-spaces-analytics"},
                GoRoute{.path = "spaces/:spaceId", .name = "admin-space-detail"},
            }},
        }},
        GoRoute{.path = "/@:handle", .name = "handle"},
        GoRoute{.path = "/%40:handle", .name = "handle-encoded"},
    };
}

std::string leafName(const std::optional<std::vector<RouteMatch>>& m) {
    return m ? m->back().node->route->name : "<none>";
}

}  // namespace

TEST(RouteMatcherTest, MatchesNestedRoutesInDeclarationOrder) {
    const auto routes = tree();
    auto compiled = compileRoutes(routes);
    EXPECT_EQ(leafName(matchPath(compiled, "/")), "main");
    EXPECT_EQ(leafName(matchPath(compiled, "/account/settings")), "profile-settings");
    EXPECT_EQ(leafName(matchPath(compiled, "/admin/spaces")), "admin-spaces");
    EXPECT_EQ(leafName(matchPath(compiled, "/admin/spaces/analytics")), "admin-spaces-analytics");
    auto detail = matchPath(compiled, "/admin/spaces/analytics2");
    EXPECT_EQ(leafName(detail), "admin-space-detail");
    EXPECT_EQ(detail->back().pathParameters.at("spaceId"), "analytics2");
    EXPECT_EQ(leafName(matchPath(compiled, "/nowhere")), "<none>");
    EXPECT_EQ(leafName(matchPath(compiled, "/account/settings/more")), "<none>");
}

TEST(RouteMatcherTest, ChainsCarryMatchedLocationsAndDecodedParameters) {
    const auto routes = tree();
    auto compiled = compileRoutes(routes);
    auto m = matchPath(compiled, "/case/a%2Fb/edit/");
    ASSERT_TRUE(m);
    ASSERT_EQ(m->size(), 3u);
    EXPECT_EQ((*m)[0].matchedLocation, "/");
    EXPECT_EQ((*m)[1].matchedLocation, "/case/a%2Fb");
    EXPECT_EQ((*m)[2].matchedLocation, "/case/a%2Fb/edit");
    EXPECT_EQ((*m)[2].pathParameters.at("caseId"), "a/b");
    EXPECT_EQ((*m)[2].node->fullPath, "/case/:caseId/edit");
}

TEST(RouteMatcherTest, ParameterAfterAFixedPrefix) {
    const auto routes = tree();
    auto compiled = compileRoutes(routes);
    auto plain = matchPath(compiled, "/@Ortho.Team");
    EXPECT_EQ(leafName(plain), "handle");
    EXPECT_EQ(plain->back().pathParameters.at("handle"), "Ortho.Team");
    auto encoded = matchPath(compiled, "/%40ortho");
    EXPECT_EQ(leafName(encoded), "handle-encoded");
    EXPECT_EQ(encoded->back().pathParameters.at("handle"), "ortho");
    EXPECT_EQ(leafName(matchPath(compiled, "/@")), "<none>");
}

TEST(RouteMatcherTest, MatchingIsCaseSensitive) {
    const auto routes = tree();
    auto compiled = compileRoutes(routes);
    EXPECT_EQ(leafName(matchPath(compiled, "/Account")), "<none>");
}

TEST(RouteMatcherTest, MalformedDeclarationsAreRefused) {
    EXPECT_THROW(compileRoutes({GoRoute{.path = "relative"}}), std::invalid_argument);
    EXPECT_THROW(compileRoutes({GoRoute{.path = "/", .routes = {GoRoute{.path = "/abs"}}}}), std::invalid_argument);
    EXPECT_THROW(compileRoutes({GoRoute{.path = "/", .routes = {GoRoute{.path = ""}}}}), std::invalid_argument);
    EXPECT_THROW(compileRoutes({GoRoute{.path = "/x/:"}}), std::invalid_argument);
    EXPECT_THROW(compileRoutes({GoRoute{.path = "/a", .name = "n"}, GoRoute{.path = "/b", .name = "n"}}),
                 std::invalid_argument);
    EXPECT_THROW(compileRoutes({GoRoute{.path = "/a/:id", .routes = {GoRoute{.path = "b/:id"}}}}),
                 std::invalid_argument);
}

TEST(RouteMatcherTest, FindsRoutesByName) {
    const auto routes = tree();
    auto compiled = compileRoutes(routes);
    const CompiledRoute* r = findNamed(compiled, "admin-space-detail");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->fullPath, "/admin/spaces/:spaceId");
    EXPECT_EQ(findNamed(compiled, "missing"), nullptr);
}
