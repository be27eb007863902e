#pragma once
// Text helpers that many screens share.
#include <string>
#include <string_view>

namespace quorvane {

struct StringHelpers {
    // A person's name in title case; names typed in mixed case are kept.
    static std::string titleCaseName(std::string_view text);
    // The first character upper-cased, the rest unchanged (empty stays empty).
    static std::string capitalize(std::string_view text);
};

struct StringCasing {
    // "invite_pending" -> "Invite Pending".
    static std::string snakeToTitleCase(std::string_view text);
};

}  // namespace quorvane
