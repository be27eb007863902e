#pragma once
// The help pages, in both routers, and the anchor they open at.
#include <optional>
#include <string>
#include <vector>

#include "app/config/router/records/route_record.h"

namespace platform {
class Uri;
}

namespace quorvane {

// The help pages are in both routers; their tables build them.
struct HelpPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "help";
    std::string location() const override;
};

struct HelpRouteNames {
    static constexpr const char* guide = "help-guide";
    static constexpr const char* faq = "help-faq";
};

// The help anchor: a non-empty "section" query value, else a non-empty
// fragment, else nothing.
std::optional<std::string> helpAnchorFromUri(const platform::Uri& uri);
std::optional<std::string> helpAnchorOf(const platform::RouterState& state);

}  // namespace quorvane
