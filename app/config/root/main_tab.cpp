#include "app/config/root/main_tab.h"

#include "platform/router/uri.h"

namespace quorvane {

const std::array<MainTab, 9>& MainTabs::values() {
    static const std::array<MainTab, 9> all{MainTab::feed,     MainTab::personal, MainTab::veska,
                                            MainTab::colleagues, MainTab::messages, MainTab::spaces,
                                            MainTab::admin,    MainTab::map,      MainTab::me};
    return all;
}

std::string MainTabs::id(MainTab tab) {
    switch (tab) {
        case MainTab::feed: return "feed";
        case MainTab::personal: return "personal";
        case MainTab::veska: return "veska";
        case MainTab::colleagues: return "colleagues";
        case MainTab::messages: return "messages";
        case MainTab::spaces: return "spaces";
        case MainTab::admin: return "admin";
        case MainTab::map: return "map";
        case MainTab::me: return "me";
    }
    return "feed";
}

std::string MainTabs::location(MainTab tab) { return "/?tab=" + id(tab); }

int MainTabs::index(MainTab tab) { return static_cast<int>(tab); }

std::optional<MainTab> MainTabs::fromId(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    for (MainTab t : values())
        if (id(t) == *text) return t;
    return std::nullopt;
}

std::optional<MainTab> mainTabFromUri(const platform::Uri& uri) { return MainTabs::fromId(uri.queryParameter("tab")); }

}  // namespace quorvane
