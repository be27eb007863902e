#pragma once
// Whether a stored referral link may be opened: an https address on a real
// host (a dot in its name) without a user name or password before it.
#include <optional>
#include <string>

namespace quorvane {

// The link as parsed (path, query and fragment as typed), or none.
std::optional<std::string> referralFormUri(const std::optional<std::string>& link);

}  // namespace quorvane
