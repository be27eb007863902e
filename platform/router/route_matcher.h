#pragma once
// Matching a location's path against the declared route tree.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/router/route.h"

namespace platform {

// One declared route, its path compiled.
struct CompiledRoute {
    struct Segment {
        std::string prefix;  // fixed text before the parameter (or the whole segment)
        std::string param;   // parameter name; empty for a fixed segment
        std::string suffix;  // fixed text after the parameter
    };
    const GoRoute* route = nullptr;
    std::vector<Segment> segments;
    std::string fullPath;
    std::vector<CompiledRoute> children;
};

// One route of a match, from the top-level route down to the leaf.
struct RouteMatch {
    const CompiledRoute* node = nullptr;
    std::string matchedLocation;                        // as written in the location
    std::map<std::string, std::string> pathParameters;  // of this route and its ancestors, decoded
};

// Compiles a route tree; the result points into `routes`, which must outlive
// it. Throws std::invalid_argument for a malformed
// declaration (a top-level path without "/", a child path with one, a
// parameter without a name, a name used twice, a parameter repeated in a chain).
std::vector<CompiledRoute> compileRoutes(const std::vector<GoRoute>& routes);

// "" and trailing "/" folded: "" -> "/", "/a/" -> "/a".
std::string normalizePath(const std::string& encodedPath);

// The chain of routes matching the whole path, or nothing.
std::optional<std::vector<RouteMatch>> matchPath(const std::vector<CompiledRoute>& routes,
                                                 const std::string& encodedPath);

// Finds a route by name.
const CompiledRoute* findNamed(const std::vector<CompiledRoute>& routes, const std::string& name);

}  // namespace platform
