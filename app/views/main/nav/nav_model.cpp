#include "app/views/main/nav/nav_model.h"

#include "app/config/router/records/feature_locations.h"
#include "app/config/router/records/main.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/base/hash.h"

namespace quorvane {

std::string navIdKey(NavId id) {
    switch (id) {
        case NavId::feed: return "feed";
        case NavId::spaces: return "spaces";
        case NavId::messages: return "messages";
        case NavId::colleagues: return "colleagues";
        case NavId::map: return "map";
        case NavId::personal: return "personal";
        case NavId::myProgress: return "my-progress";
        case NavId::toGrade: return "to-grade";
        case NavId::calibration: return "calibration";
        case NavId::credentials: return "credentials";
        case NavId::jobs: return "jobs";
        case NavId::files: return "files";
        case NavId::admin: return "admin";
    }
    return "";
}

std::optional<std::string> navGroupTitle(NavGroup group) {
    switch (group) {
        case NavGroup::core: return std::nullopt;
        case NavGroup::work: return "Work";
        case NavGroup::network: return "Network";
        case NavGroup::staff: return "Staff tools";
    }
    return std::nullopt;
}

std::string navGroupName(NavGroup group) {
    switch (group) {
        case NavGroup::core: return "core";
        case NavGroup::work: return "work";
        case NavGroup::network: return "network";
        case NavGroup::staff: return "staff";
    }
    return "";
}

std::string NavEntry::toString() const { return "NavEntry(" + navIdKey(id) + ")"; }

namespace {

void combine(std::size_t& seed, std::size_t value) { seed = platform::hashCombine(seed, value); }

NavEntry tabEntry(NavId id, NavGroup group, std::string label, std::string icon, std::string selected, MainTab tab,
                  NavBadge badge = NavBadge::none) {
    return NavEntry{id, group, std::move(label), std::move(icon), std::move(selected), MainTabs::location(tab), tab,
                    badge};
}

NavEntry pageEntry(NavId id, NavGroup group, std::string label, std::string icon, std::string selected,
                   std::string route, NavBadge badge = NavBadge::none) {
    return NavEntry{id, group, std::move(label), std::move(icon), std::move(selected), std::move(route), std::nullopt,
                    badge};
}

}  // namespace

std::size_t NavContext::hash() const {
    std::size_t seed = 0;
    for (const auto& r : professionalRoles) combine(seed, std::hash<std::string>{}(r));
    combine(seed, professionalRoles.size());
    for (const auto& g : goals) combine(seed, std::hash<std::string>{}(g));
    combine(seed, goals.size());
    for (bool b : {canGrade, hasCalibrationRounds, isStudent, isAdmin, filesEnabled, jobsEnabled, mapEnabled})
        combine(seed, b ? 1 : 2);
    return seed;
}

std::vector<NavEntry> navEntriesFor(const NavContext& c) {
    std::vector<NavEntry> out;
    out.push_back(tabEntry(NavId::feed, NavGroup::core, "Feed", "home_outlined", "home_rounded", MainTab::feed));
    out.push_back(
        tabEntry(NavId::spaces, NavGroup::core, "Spaces", "groups_outlined", "groups_rounded", MainTab::spaces));
    out.push_back(tabEntry(NavId::messages, NavGroup::core, "Messages", "message_outlined", "message_rounded",
                           MainTab::messages, NavBadge::unreadMessages));
    out.push_back(pageEntry(NavId::credentials, NavGroup::core, "Credentials & CE", "workspace_premium_outlined",
                            "workspace_premium", FeatureLocations::credentials()));
    out.push_back(tabEntry(NavId::personal, NavGroup::work, "My cases", "article_outlined", "article_rounded",
                           MainTab::personal));
    if (c.isStudent)
        out.push_back(pageEntry(NavId::myProgress, NavGroup::work, "My progress", "school_outlined", "school",
                                MyProgressPageRoute{}.location()));
    if (c.canGrade)
        out.push_back(pageEntry(NavId::toGrade, NavGroup::work, "To grade", "fact_check_outlined", "fact_check",
                                FeatureLocations::grading(), NavBadge::toGrade));
    if (c.hasCalibrationRounds)
        out.push_back(pageEntry(NavId::calibration, NavGroup::work, "Calibration", "balance_outlined", "balance",
                                FeatureLocations::calibration(), NavBadge::calibration));
    if (c.jobsEnabled)
        out.push_back(
            pageEntry(NavId::jobs, NavGroup::work, "Jobs", "work_outline", "work", FeatureLocations::jobs()));
    if (c.filesEnabled)
        out.push_back(
            pageEntry(NavId::files, NavGroup::work, "Files", "folder_outlined", "folder", FeatureLocations::files()));
    out.push_back(tabEntry(NavId::colleagues, NavGroup::network, "Colleagues", "people_outline", "people_rounded",
                           MainTab::colleagues));
    if (c.mapEnabled)
        out.push_back(tabEntry(NavId::map, NavGroup::network, "Map", "map_outlined", "map_rounded", MainTab::map));
    if (c.isAdmin)
        out.push_back(tabEntry(NavId::admin, NavGroup::staff, "Admin", "admin_panel_settings_outlined",
                               "admin_panel_settings", MainTab::admin));
    return out;
}

std::vector<std::pair<NavGroup, std::vector<NavEntry>>> navSections(const std::vector<NavEntry>& entries) {
    std::vector<std::pair<NavGroup, std::vector<NavEntry>>> out;
    for (NavGroup g : {NavGroup::core, NavGroup::work, NavGroup::network, NavGroup::staff}) {
        std::vector<NavEntry> in;
        for (const auto& e : entries)
            if (e.group == g) in.push_back(e);
        if (!in.empty()) out.emplace_back(g, std::move(in));
    }
    return out;
}

std::vector<NavEntry> meEntriesFor(const NavContext& context) {
    std::vector<NavEntry> out;
    for (auto& e : navEntriesFor(context)) {
        if (e.id == NavId::feed || e.id == NavId::spaces || e.id == NavId::messages || e.id == NavId::credentials)
            continue;
        out.push_back(std::move(e));
    }
    return out;
}

const std::vector<PhoneNavDestinationInfo>& phoneNavDestinations() {
    static const std::vector<PhoneNavDestinationInfo> all = {
        {PhoneNavDestination::feed, "feed", "Feed", "home_rounded", "FeedPageTabPressed", MainTab::feed},
        {PhoneNavDestination::spaces, "spaces", "Spaces", "groups_rounded", "SpacesPageTabPressed", MainTab::spaces},
        {PhoneNavDestination::messages, "messages", "Messages", "message_rounded", "ChatPageTabPressed",
         MainTab::messages},
        {PhoneNavDestination::ce, "ce", "CE", "workspace_premium", "CETabPressed", std::nullopt},
        {PhoneNavDestination::me, "me", "Me", "account_circle", "MeTabPressed", MainTab::me},
    };
    return all;
}

const PhoneNavDestinationInfo& phoneNavDestination(PhoneNavDestination d) {
    return phoneNavDestinations()[static_cast<std::size_t>(d)];
}

std::string credentialsLocation() { return FeatureLocations::credentials(); }

void openNavEntry(Gtk::Widget& context, const NavEntry& entry, const OpenNavEntryOptions& options) {
    platform::Router* router = platform::routerOf(context);
    SentryService& reporting = SentryService::instance();
    const bool hub = options.fromMeHub;
    auto go = [&](const std::string& location) {
        if (router) router->go(location);
    };
    auto push = [&](const std::string& location) {
        if (router) router->push(location).ignore();
    };
    if (!entry.tab) {
        switch (entry.id) {
            case NavId::jobs:
                reporting.captureUIEvent(hub ? "JobsDrawerOptionPressed" : "JobsNavButtonPressed");
                push(entry.route);
                return;
            case NavId::files:
                reporting.captureUIEvent(hub ? "FilesDrawerOptionPressed" : "FilesNavButtonPressed");
                if (hub)
                    push(entry.route);
                else
                    go(entry.route);
                return;
            case NavId::credentials:
                reporting.captureUIEvent(hub ? "CredentialsDrawerOptionPressed" : "CredentialsNavButtonPressed");
                push(entry.route);
                return;
            case NavId::myProgress:
                reporting.captureUIEvent(hub ? "MyProgressDrawerOptionPressed" : "MyProgressNavButtonPressed");
                if (!router) return;
                if (hub)
                    MyProgressPageRoute{}.push(*router).ignore();
                else
                    MyProgressPageRoute{}.go(*router);
                return;
            default:
                if (options.goIds.count(entry.id))
                    go(entry.route);
                else
                    push(entry.route);
                return;
        }
    }
    if (hub) {
        if (entry.id == NavId::admin) {
            reporting.captureUIEvent("AdminDashboardDrawerOptionPressed");
            if (router) AdminDashboardPageRoute{}.push(*router).ignore();
        } else if (entry.id == NavId::colleagues) {
            reporting.captureUIEvent("ColleaguesDrawerOptionPressed");
            if (router) ColleaguesPageRoute{}.push(*router).ignore();
        } else {
            reporting.captureUIEvent("PersonalDrawerOptionPressed");
            go(entry.route);
        }
        return;
    }
    if (options.onTab) {
        options.onTab(*entry.tab);
        return;
    }
    go(MainTabs::location(*entry.tab));
}

std::string navBadgeText(int count) { return count < 100 ? std::to_string(count) : "99+"; }

std::string navBadgeAccessibleLabel(const std::string& label, int count) {
    if (count < 1) return label;
    return label + ", " + std::to_string(count) + " unread";
}

}  // namespace quorvane
