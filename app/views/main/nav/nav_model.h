#pragma once
// Which destinations a signed-in member sees, in which order and sections,
// with which badges, and what opening each one does. A pure function of a
// small context that changes when the member, their standing in education,
// the administrator check or a feature switch changes.
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/config/root/main_tab.h"

namespace Gtk {
class Widget;
}

namespace quorvane {

enum class NavId { feed, spaces, messages, colleagues, map, personal, myProgress, toGrade, calibration, credentials,
                   jobs, files, admin };
// "feed", "my-progress", "to-grade", ...: used in widget names.
std::string navIdKey(NavId id);

enum class NavGroup { core, work, network, staff };
// "Work", "Network", "Staff tools"; none for core.
std::optional<std::string> navGroupTitle(NavGroup group);
// "core", "work", "network", "staff".
std::string navGroupName(NavGroup group);

enum class NavBadge { none, unreadMessages, toGrade, calibration };

struct NavEntry {
    NavId id;
    NavGroup group;
    std::string label;
    std::string icon;
    std::string selectedIcon;
    std::string route;
    std::optional<MainTab> tab;
    NavBadge badge = NavBadge::none;

    // Only the id and the group take part.
    bool operator==(const NavEntry& other) const { return id == other.id && group == other.group; }
    // "NavEntry(" + the id's key + ")".
    std::string toString() const;
};

struct NavContext {
    std::vector<std::string> professionalRoles;
    std::vector<std::string> goals;
    bool canGrade = false;
    bool hasCalibrationRounds = false;
    bool isStudent = false;
    bool isAdmin = false;
    bool filesEnabled = false;
    bool jobsEnabled = false;
    bool mapEnabled = false;

    bool operator==(const NavContext&) const = default;
    std::size_t hash() const;
};

struct NavContextHash {
    std::size_t operator()(const NavContext& c) const { return c.hash(); }
};

// The entries a context shows, in rail order.
std::vector<NavEntry> navEntriesFor(const NavContext& context);
// The entries grouped core, work, network, staff; empty groups left out.
std::vector<std::pair<NavGroup, std::vector<NavEntry>>> navSections(const std::vector<NavEntry>& entries);
// What the me hub lists: everything but what the phone's bottom bar carries.
std::vector<NavEntry> meEntriesFor(const NavContext& context);

// The phone bottom bar's five destinations, in bar order.
enum class PhoneNavDestination { feed, spaces, messages, ce, me };
struct PhoneNavDestinationInfo {
    PhoneNavDestination value;
    std::string id;
    std::string label;
    std::string icon;
    std::string breadcrumb;
    std::optional<MainTab> tab;
};
const std::vector<PhoneNavDestinationInfo>& phoneNavDestinations();
const PhoneNavDestinationInfo& phoneNavDestination(PhoneNavDestination destination);
// The location the CE destination opens.
std::string credentialsLocation();

struct OpenNavEntryOptions {
    bool fromMeHub = false;
    // Entries without a tab in this set replace the location instead of
    // being pushed.
    std::set<NavId> goIds{};
    std::function<void(MainTab)> onTab{};
};
// Opens `entry` with the router of `context`: push, go or the tab callback,
// recording the breadcrumb the entry names.
void openNavEntry(Gtk::Widget& context, const NavEntry& entry, const OpenNavEntryOptions& options = {});

// A count badge's text: the count below 100, otherwise "99+".
std::string navBadgeText(int count);
// "Messages" without unread ones, otherwise "Messages, 7 unread".
std::string navBadgeAccessibleLabel(const std::string& label, int count);

}  // namespace quorvane
