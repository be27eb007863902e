#pragma once
// Locations and request paths are recorded only in their route-template
// form: concrete paths carry ids, activation and reset tokens.
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// The path of a location, path or URL without scheme, host, query and
// fragment, with every segment that is neither a plain lower-case word nor a
// ":name" parameter replaced by ":param" ("/reset-password/Ab3x?x=1" gives
// "/reset-password/:param"). Nothing when the text is not a path.
std::optional<std::string> pathTemplateOf(std::string_view pathOrUrl);

}  // namespace quorvane
