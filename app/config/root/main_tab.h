#pragma once
// The tabs of the main page, in their declared order; each tab's id is the
// value of the "tab" query parameter that selects it.
#include <array>
#include <optional>
#include <string>

namespace platform {
class Uri;
}

namespace quorvane {

enum class MainTab { feed, personal, veska, colleagues, messages, spaces, admin, map, me };

struct MainTabs {
    static const std::array<MainTab, 9>& values();
    static std::string id(MainTab tab);
    // "/?tab=" followed by the id.
    static std::string location(MainTab tab);
    // The position in the declared order.
    static int index(MainTab tab);
    // The first tab whose id equals `id` exactly; nothing for nothing, "" or
    // an unknown text.
    static std::optional<MainTab> fromId(const std::optional<std::string>& id);
};

// fromId of the location's "tab" query value (the last one when repeated).
std::optional<MainTab> mainTabFromUri(const platform::Uri& uri);

}  // namespace quorvane
