#pragma once
// Choosing spaces to share to. Hosts: the case form's share field opens the
// grouped picker (a dialog or a sheet); the case's manage-sharing sheet
// places the flat picker under its own title.
//
//   GroupedSpacePicker::Params p;
//   p.initialSelection = {"space-1"};
//   p.onChanged = [](std::vector<std::string> ids) { ... };   // every change, in order
//   p.canSelect = [](const SpaceModel& s) { return s.currentUserRole.has_value(); };
//   p.onDone = [handle] { handle->dismiss(); };
//   auto* picker = Gtk::make_managed<GroupedSpacePicker>(std::move(p));
//
//   SpacePicker::Params f{onChanged, {"space-1"}, canSelect};
//   auto* flat = Gtk::make_managed<SpacePicker>(std::move(f));   // put it in a scrolled area
//
// Both read the member's space tree (mySpaceTreeProvider) from the nearest
// provider scope and remember the last practice location chosen under
// each parent. Keys for automation are the texts below.
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/models/space/space_model.h"
#include "app/views/spaces/utils/space_tree.h"
#include "platform/state/async_value.h"

namespace Gtk {
class Entry;
class ScrolledWindow;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class RecentPracticeLocationStore;

using SpaceSelectable = std::function<bool(const SpaceModel&)>;
using SpaceSelectionChanged = std::function<void(std::vector<std::string>)>;

struct SpacePickerKeys {
    static constexpr const char* done = "space-share-done";
    static constexpr const char* search = "space-share-search";
    static std::string group(const std::string& rootId) { return "space-group-" + rootId; }
    static std::string groupCount(const std::string& rootId) { return "space-group-count-" + rootId; }
    static std::string groupAll(const std::string& rootId) { return "space-group-all-" + rootId; }
    static std::string row(const std::string& spaceId) { return "space-row-" + spaceId; }
    static std::string chip(const std::string& spaceId) { return "space-chip-" + spaceId; }
};

inline constexpr const char* kSpacesLoadFailedText = "Could not load your spaces. Please try again.";

bool isPracticeLocation(const SpaceModel& space);
// Empty query, or a case-blind substring of the name or the address.
bool spaceMatchesQuery(const SpaceModel& space, const std::string& query);

// One root of the member's tree with what may be chosen under it.
struct ShareGroup {
    SpaceModel root;
    bool rootSelectable = false;
    // Selectable courses and plain subspaces, in tree order.
    std::vector<SpaceModel> children;
    // Selectable practice locations (even a single one), in tree order.
    std::vector<SpaceModel> locations;

    // The root when selectable, then the children, then the locations.
    std::vector<SpaceModel> members() const;
    // "3 spaces", "1 location": the root is never counted.
    std::string countLabel() const;
};

// One group per tree group, in order; groups with nothing selectable drop.
std::vector<ShareGroup> buildShareGroups(const std::vector<SpaceTreeGroup>& tree, const SpaceSelectable& canSelect);

struct SelectedSpaceEntry {
    std::string id;
    std::string label;
    bool isLocation = false;
    bool operator==(const SelectedSpaceEntry&) const = default;
};

// One entry per selected id, in order: the selectable space's name, else
// the extra label, else "Selected space".
std::vector<SelectedSpaceEntry> selectedSpaceEntries(const std::vector<std::string>& selected,
                                                     const std::map<std::string, std::string>& extraLabels,
                                                     const std::map<std::string, SpaceModel>& selectable);

// The removable chips of chosen spaces, wrapping onto more lines.
class SelectedSpaceChips : public Gtk::Box {
public:
    SelectedSpaceChips(std::vector<SelectedSpaceEntry> entries, std::function<void(const std::string&)> onRemove);
};

// An insertion-ordered set of ids.
class OrderedIdSet {
public:
    OrderedIdSet() = default;
    explicit OrderedIdSet(const std::set<std::string>& ids) : ids_(ids.begin(), ids.end()) {}
    bool contains(const std::string& id) const;
    void add(const std::string& id);
    void remove(const std::string& id);
    void clear() { ids_.clear(); }
    const std::vector<std::string>& list() const { return ids_; }

private:
    std::vector<std::string> ids_;
};

class GroupedSpacePicker : public Gtk::Box {
public:
    struct Params {
        std::set<std::string> initialSelection{};
        SpaceSelectionChanged onChanged{};
        bool multiSelect = true;
        SpaceSelectable canSelect{};
        std::function<void()> onDone{};
        // The sheet's own scrolling, so dragging it and scrolling are one.
        Glib::RefPtr<Gtk::Adjustment> scrollController{};
        std::map<std::string, std::string> extraLabels{};
    };
    explicit GroupedSpacePicker(Params params);
    ~GroupedSpacePicker() override;

    const std::vector<std::string>& selection() const { return selected_.list(); }
    const std::string& query() const { return query_; }
    Gtk::Entry& searchField() { return *search_; }

private:
    void bind(platform::ProviderContainer& container);
    void rebuild();
    void buildBody(const std::vector<SpaceTreeGroup>& tree);
    void addGroupRows(Gtk::Box& list, const ShareGroup& group, bool showRoot,
                      const std::vector<SpaceModel>& visibleChildren, const std::vector<SpaceModel>& visibleLocations);
    Gtk::Widget* spaceRow(const SpaceModel& space, const std::optional<std::string>& subtitle, int indent);
    std::optional<std::string> recentFor(const std::string& rootId);
    void toggle(const SpaceModel& space);
    void toggleGroup(const std::vector<SpaceModel>& spaces);
    void remove(const std::string& id);
    void emit();

    Params params_;
    OrderedIdSet selected_;
    std::set<std::string> expanded_;
    std::string query_;
    std::map<std::string, std::optional<std::string>> recent_;
    std::shared_ptr<RecentPracticeLocationStore> store_;
    platform::AsyncValue<std::vector<SpaceTreeGroup>> tree_ = platform::AsyncValue<std::vector<SpaceTreeGroup>>::loading();
    Gtk::Entry* search_ = nullptr;
    Gtk::Button* clear_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    Gtk::Box* body_ = nullptr;
};

// The flat, always-open list with a box per selectable space; spaces that
// cannot be chosen show as captions. Takes only the height it needs.
class SpacePicker : public Gtk::Box {
public:
    struct Params {
        SpaceSelectionChanged onChanged{};
        std::set<std::string> initialSelection{};
        SpaceSelectable canSelect{};
    };
    explicit SpacePicker(Params params);
    ~SpacePicker() override;

    const std::vector<std::string>& selection() const { return selected_.list(); }
    Gtk::Entry& searchField() { return *search_; }

private:
    void bind(platform::ProviderContainer& container);
    void rebuild();
    void groupNodes(Gtk::Box& list, const SpaceModel& root, const std::vector<SpaceModel>& shown);
    void node(Gtk::Box& list, const SpaceModel& space, bool indented, bool recent);
    void toggle(const SpaceModel& space);

    Params params_;
    OrderedIdSet selected_;
    std::string query_;
    std::map<std::string, std::optional<std::string>> recent_;
    std::shared_ptr<RecentPracticeLocationStore> store_;
    platform::AsyncValue<std::vector<SpaceTreeGroup>> tree_ = platform::AsyncValue<std::vector<SpaceTreeGroup>>::loading();
    Gtk::Entry* search_ = nullptr;
    Gtk::Box* body_ = nullptr;
};

}  // namespace quorvane
