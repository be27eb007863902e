#include "app/views/spaces/widgets/space_pickers.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>
#include <glibmm/main.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

#include "app/views/spaces/utils/recent_practice_location_store.h"
#include "app/views/spaces/utils/space_tree_providers.h"
#include "app/views/spaces/widgets/spaces_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "platform/state/providers.h"
#include "platform/ui/chip_row.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/widget_watch.h"

namespace quorvane {

namespace {

std::string pickerLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string pickerTrimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\n\r\f\v");
    return text.substr(first, last - first + 1);
}

std::string pickerJoined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += " \u00b7 ";
        out += p;
    }
    return out;
}

std::string pickerLocationSubtitle(const SpaceModel& space, bool recent) {
    std::vector<std::string> parts;
    if (recent) parts.emplace_back("Last used");
    if (space.address && !space.address->empty()) parts.push_back(*space.address);
    return pickerJoined(parts);
}

Gtk::Label* pickerLabel(const std::string& text, const char* styleClass = nullptr, bool ellipsize = true) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    if (ellipsize) {
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_lines(1);
    }
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

const char* pickerIconFor(const SpaceModel& space) {
    if (isPracticeLocation(space)) return "location_on";
    return space.parentSpaceId ? "school" : "corporate_fare";
}

// The clickable surface of a row: focusable, Enter and Space run it.
class PickerRowSurface : public MTappable {
public:
    PickerRowSurface() : MTappable("PickerRowSurface") {}
};

void clearBox(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) platform::discardChild(box, *child);
}

// The descendant with that name, for keeping focus across a rebuild.
Gtk::Widget* pickerFindNamed(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) return &root;
    if (auto* c = dynamic_cast<Gtk::Container*>(&root))
        for (Gtk::Widget* child : c->get_children())
            if (Gtk::Widget* found = pickerFindNamed(*child, name)) return found;
    return nullptr;
}

std::string pickerFocusedName(Gtk::Widget& root) {
    auto* top = dynamic_cast<Gtk::Window*>(root.get_toplevel());
    if (!top) return {};
    Gtk::Widget* focus = top->get_focus();
    for (Gtk::Widget* w = focus; w; w = w->get_parent()) {
        if (w == &root) return focus->get_name();
    }
    return {};
}

}  // namespace

bool isPracticeLocation(const SpaceModel& space) {
    return space.subspaceKind && *space.subspaceKind == SubspaceKind::practiceLocation;
}

bool spaceMatchesQuery(const SpaceModel& space, const std::string& query) {
    if (query.empty()) return true;
    const std::string q = pickerLower(query);
    if (pickerLower(space.name).find(q) != std::string::npos) return true;
    return space.address && pickerLower(*space.address).find(q) != std::string::npos;
}

std::vector<SpaceModel> ShareGroup::members() const {
    std::vector<SpaceModel> out;
    if (rootSelectable) out.push_back(root);
    out.insert(out.end(), children.begin(), children.end());
    out.insert(out.end(), locations.begin(), locations.end());
    return out;
}

std::string ShareGroup::countLabel() const {
    const std::size_t n = children.size() + locations.size();
    const char* noun = !children.empty() ? (n == 1 ? "space" : "spaces") : (n == 1 ? "location" : "locations");
    return std::to_string(n) + " " + noun;
}

std::vector<ShareGroup> buildShareGroups(const std::vector<SpaceTreeGroup>& tree, const SpaceSelectable& canSelect) {
    std::vector<ShareGroup> out;
    for (const SpaceTreeGroup& g : tree) {
        ShareGroup s;
        s.root = g.root;
        s.rootSelectable = canSelect && canSelect(g.root);
        for (const SpaceModel& child : g.children) {
            if (!canSelect || !canSelect(child)) continue;
            (isPracticeLocation(child) ? s.locations : s.children).push_back(child);
        }
        if (!s.members().empty()) out.push_back(std::move(s));
    }
    return out;
}

std::vector<SelectedSpaceEntry> selectedSpaceEntries(const std::vector<std::string>& selected,
                                                     const std::map<std::string, std::string>& extraLabels,
                                                     const std::map<std::string, SpaceModel>& selectable) {
    std::vector<SelectedSpaceEntry> out;
    for (const std::string& id : selected) {
        if (auto it = selectable.find(id); it != selectable.end()) {
            out.push_back({id, it->second.name, isPracticeLocation(it->second)});
            continue;
        }
        auto extra = extraLabels.find(id);
        out.push_back({id, extra != extraLabels.end() ? extra->second : "Selected space", false});
    }
    return out;
}

SelectedSpaceChips::SelectedSpaceChips(std::vector<SelectedSpaceEntry> entries,
                                       std::function<void(const std::string&)> onRemove)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    ensureSpacesStyles();
    set_name("selected-space-chips");
    auto* row = Gtk::make_managed<platform::ChipRow>(8, 8);
    auto remove = std::make_shared<std::function<void(const std::string&)>>(std::move(onRemove));
    for (const SelectedSpaceEntry& e : entries) {
        auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        chip->set_name(SpacePickerKeys::chip(e.id));
        chip->get_style_context()->add_class("spaces-kind-tag");
        chip->pack_start(*Gtk::make_managed<MIcon>(e.isLocation ? "location_on" : "groups", 16), Gtk::PACK_SHRINK);
        auto* label = pickerLabel(e.label);
        label->set_max_width_chars(28);
        chip->pack_start(*label, Gtk::PACK_SHRINK);
        auto* del = Gtk::make_managed<Gtk::Button>();
        del->set_name(SpacePickerKeys::chip(e.id) + "-remove");
        del->set_relief(Gtk::RELIEF_NONE);
        del->add(*Gtk::make_managed<MIcon>("close", 14));
        del->set_tooltip_text("Remove " + e.label);
        a11y::merge(*del, "Remove " + e.label);
        const std::string id = e.id;
        del->signal_clicked().connect([remove, id] {
            if (*remove) (*remove)(id);
        });
        chip->pack_start(*del, Gtk::PACK_SHRINK);
        row->append(*chip);
    }
    pack_start(*row, Gtk::PACK_SHRINK);
    show_all();
}

bool OrderedIdSet::contains(const std::string& id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }
void OrderedIdSet::add(const std::string& id) {
    if (!contains(id)) ids_.push_back(id);
}
void OrderedIdSet::remove(const std::string& id) { ids_.erase(std::remove(ids_.begin(), ids_.end(), id), ids_.end()); }

// ---------------------------------------------------------------------------
// The grouped picker

GroupedSpacePicker::GroupedSpacePicker(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), params_(std::move(params)), selected_(params_.initialSelection) {
    ensureSpacesStyles();
    set_name("grouped-space-picker");
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* title = pickerLabel("Share to spaces", "spaces-heading");
    a11y::setRole(*title, ATK_ROLE_HEADING);
    header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    auto* done = Gtk::make_managed<Gtk::Button>("Done");
    done->set_name(SpacePickerKeys::done);
    done->set_relief(Gtk::RELIEF_NONE);
    done->signal_clicked().connect([this] {
        if (params_.onDone) params_.onDone();
    });
    header->pack_end(*done, Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);

    auto* searchRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    search_ = Gtk::make_managed<Gtk::Entry>();
    search_->set_name(SpacePickerKeys::search);
    search_->set_placeholder_text("Search spaces or addresses");
    search_->set_icon_from_pixbuf(MIcon::pixbuf("search", 18, MIcon::colorFor(*this)), Gtk::ENTRY_ICON_PRIMARY);
    a11y::setName(*search_, "Search spaces or addresses");
    search_->signal_changed().connect([this] {
        query_ = pickerTrimmed(search_->get_text());
        clear_->set_visible(!query_.empty());
        rebuild();
    });
    searchRow->pack_start(*search_, Gtk::PACK_EXPAND_WIDGET);
    clear_ = Gtk::make_managed<Gtk::Button>();
    clear_->set_name("space-share-search-clear");
    clear_->set_relief(Gtk::RELIEF_NONE);
    clear_->add(*Gtk::make_managed<MIcon>("close", 18));
    clear_->set_tooltip_text("Clear search");
    a11y::merge(*clear_, "Clear search");
    clear_->signal_clicked().connect([this] {
        search_->set_text("");
        query_.clear();
        rebuild();
    });
    searchRow->pack_start(*clear_, Gtk::PACK_SHRINK);
    pack_start(*searchRow, Gtk::PACK_SHRINK);

    scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    if (params_.scrollController) scroller_->set_vadjustment(params_.scrollController);
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_->set_propagate_natural_height(true);
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    body_->set_name("space-share-body");
    scroller_->add(*body_);
    pack_start(*scroller_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    clear_->set_visible(false);
    rebuild();
    whenInSpacesScope(*this, [this](platform::ProviderContainer& c) { bind(c); });
}

GroupedSpacePicker::~GroupedSpacePicker() = default;

void GroupedSpacePicker::bind(platform::ProviderContainer& container) {
    store_ = platform::read(container, recentPracticeLocationStoreProvider);
    platform::ProviderBinding::watch(*this, container, mySpaceTreeProvider,
                                     [this](const platform::AsyncValue<std::vector<SpaceTreeGroup>>& next) {
                                         tree_ = next;
                                         rebuild();
                                     });
}

std::optional<std::string> GroupedSpacePicker::recentFor(const std::string& rootId) {
    auto it = recent_.find(rootId);
    if (it != recent_.end()) return it->second;
    std::optional<std::string> value = store_ ? store_->recentFor(rootId) : std::nullopt;
    recent_[rootId] = value;
    return value;
}

void GroupedSpacePicker::rebuild() {
    const std::string focused = pickerFocusedName(*body_);
    clearBox(*body_);
    if (const auto* tree = tree_.valueOrNull()) {
        buildBody(*tree);
    } else if (tree_.hasError()) {
        auto* failed = pickerLabel(kSpacesLoadFailedText, "spaces-error-text", false);
        failed->set_line_wrap(true);
        failed->set_name("space-share-error");
        body_->pack_start(*failed, Gtk::PACK_SHRINK);
    } else {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("space-share-loading");
        spinner->start();
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_margin_top(24);
        body_->pack_start(*spinner, Gtk::PACK_SHRINK);
    }
    body_->show_all();
    if (!focused.empty())
        if (Gtk::Widget* again = pickerFindNamed(*body_, focused)) again->grab_focus();
}

void GroupedSpacePicker::buildBody(const std::vector<SpaceTreeGroup>& tree) {
    const std::vector<ShareGroup> groups = buildShareGroups(tree, params_.canSelect);
    std::map<std::string, SpaceModel> byId;
    for (const ShareGroup& g : groups)
        for (const SpaceModel& m : g.members()) byId.emplace(m.id, m);
    const auto entries = selectedSpaceEntries(selected_.list(), params_.extraLabels, byId);
    if (!entries.empty()) {
        body_->pack_start(*Gtk::make_managed<SelectedSpaceChips>(entries, [this](const std::string& id) { remove(id); }),
                          Gtk::PACK_SHRINK);
    }
    auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    bool any = false;
    for (const ShareGroup& g : groups) {
        const bool rootMatches = spaceMatchesQuery(g.root, query_);
        std::vector<SpaceModel> visibleChildren, visibleLocations;
        for (const SpaceModel& c : g.children)
            if (rootMatches || spaceMatchesQuery(c, query_)) visibleChildren.push_back(c);
        for (const SpaceModel& l : g.locations)
            if (rootMatches || spaceMatchesQuery(l, query_)) visibleLocations.push_back(l);
        if (!rootMatches && visibleChildren.empty() && visibleLocations.empty()) continue;
        any = true;
        if (g.children.empty() && g.locations.empty()) {
            rows->pack_start(*spaceRow(g.root, std::nullopt, 0), Gtk::PACK_SHRINK);
            continue;
        }
        const bool open = !query_.empty() || expanded_.count(g.root.id) > 0;
        const bool showRoot = g.rootSelectable && rootMatches;
        std::vector<SpaceModel> headerMembers;
        if (showRoot) headerMembers.push_back(g.root);
        headerMembers.insert(headerMembers.end(), visibleChildren.begin(), visibleChildren.end());
        headerMembers.insert(headerMembers.end(), visibleLocations.begin(), visibleLocations.end());

        // The header: chevron, name, count and the group's box.
        auto* header = Gtk::make_managed<PickerRowSurface>();
        header->set_name(SpacePickerKeys::group(g.root.id));
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        line->get_style_context()->add_class("spaces-picker-row");
        line->pack_start(*Gtk::make_managed<MIcon>(open ? "expand_more" : "chevron_right", 20), Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        auto* name = Gtk::make_managed<Gtk::Label>(g.root.name);
        name->set_xalign(0);
        name->set_line_wrap(true);
        name->set_lines(2);
        name->set_ellipsize(Pango::ELLIPSIZE_END);
        name->get_style_context()->add_class("spaces-row-title");
        texts->pack_start(*name, Gtk::PACK_SHRINK);
        std::size_t selectedCount = 0;
        for (const SpaceModel& m : g.members())
            if (selected_.contains(m.id)) ++selectedCount;
        std::string subtitle = g.countLabel();
        if (selectedCount > 0) subtitle += " \u00b7 " + std::to_string(selectedCount) + " selected";
        auto* count = pickerLabel(subtitle, "spaces-muted");
        count->set_name(SpacePickerKeys::groupCount(g.root.id));
        texts->pack_start(*count, Gtk::PACK_SHRINK);
        line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        if (params_.multiSelect) {
            std::size_t chosen = 0;
            for (const SpaceModel& m : headerMembers)
                if (selected_.contains(m.id)) ++chosen;
            const bool all = !headerMembers.empty() && chosen == headerMembers.size();
            auto* box = Gtk::make_managed<Gtk::CheckButton>();
            box->set_name(SpacePickerKeys::groupAll(g.root.id));
            box->set_active(all);
            box->set_inconsistent(!all && chosen > 0);
            const std::string verb = query_.empty() ? (all ? "Deselect all in " : "Select all in ")
                                                    : (all ? "Deselect matching in " : "Select matching in ");
            box->set_tooltip_text(verb + g.root.name);
            a11y::setName(*box, verb + g.root.name);
            box->signal_toggled().connect([this, headerMembers] { toggleGroup(headerMembers); });
            line->pack_end(*box, Gtk::PACK_SHRINK);
        }
        header->add(*line);
        a11y::setRole(*header, ATK_ROLE_PUSH_BUTTON);
        a11y::setName(*header, g.root.name + ", " + subtitle);
        a11y::setExpanded(*header, open);
        const std::string rootId = g.root.id;
        header->setOnTap([this, rootId] {
            if (!expanded_.erase(rootId)) expanded_.insert(rootId);
            rebuild();
        });
        rows->pack_start(*header, Gtk::PACK_SHRINK);
        if (open) addGroupRows(*rows, g, showRoot, visibleChildren, visibleLocations);
    }
    if (any) {
        body_->pack_start(*rows, Gtk::PACK_SHRINK);
        return;
    }
    const std::string title = query_.empty() ? std::string("You are not a member of any space you can post to.")
                                             : "No spaces match \"" + query_ + "\".";
    auto* empty = Gtk::make_managed<MEmptyState>(MEmptyState::Params{.title = title, .icon = "groups", .compact = true});
    empty->set_name("space-share-empty");
    body_->pack_start(*empty, Gtk::PACK_SHRINK);
}

void GroupedSpacePicker::addGroupRows(Gtk::Box& list, const ShareGroup& group, bool showRoot,
                                      const std::vector<SpaceModel>& visibleChildren,
                                      const std::vector<SpaceModel>& visibleLocations) {
    const std::optional<std::string> recent = recentFor(group.root.id);
    const auto locations = orderPracticeLocations(visibleLocations, recent);
    constexpr int kIndent = 28;
    if (showRoot) list.pack_start(*spaceRow(group.root, std::string("Whole organization"), kIndent), Gtk::PACK_SHRINK);
    for (const SpaceModel& c : visibleChildren) list.pack_start(*spaceRow(c, std::nullopt, kIndent), Gtk::PACK_SHRINK);
    if (!locations.empty() && (showRoot || !visibleChildren.empty())) {
        auto* caption = pickerLabel("Practice locations", "spaces-caption");
        caption->set_name("space-group-locations-" + group.root.id);
        caption->set_margin_start(kIndent);
        caption->set_margin_top(4);
        list.pack_start(*caption, Gtk::PACK_SHRINK);
    }
    for (const SpaceModel& l : locations) {
        const std::string subtitle = pickerLocationSubtitle(l, recent && *recent == l.id);
        list.pack_start(*spaceRow(l, subtitle.empty() ? std::nullopt : std::optional<std::string>(subtitle), kIndent),
                        Gtk::PACK_SHRINK);
    }
}

Gtk::Widget* GroupedSpacePicker::spaceRow(const SpaceModel& space, const std::optional<std::string>& subtitle,
                                          int indent) {
    const bool chosen = selected_.contains(space.id);
    auto* row = Gtk::make_managed<PickerRowSurface>();
    row->set_name(SpacePickerKeys::row(space.id));
    row->set_margin_start(indent);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    // The box draws the row: the tappable draws neither fill nor padding.
    line->get_style_context()->add_class("spaces-picker-row");
    if (chosen) line->get_style_context()->add_class("selected");
    line->pack_start(*Gtk::make_managed<MIcon>(pickerIconFor(space), 20), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    texts->pack_start(*pickerLabel(space.name), Gtk::PACK_SHRINK);
    if (subtitle && !subtitle->empty()) {
        auto* sub = pickerLabel(*subtitle, "spaces-muted");
        sub->set_name(SpacePickerKeys::row(space.id) + "-subtitle");
        texts->pack_start(*sub, Gtk::PACK_SHRINK);
    }
    line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    if (params_.multiSelect) {
        auto* box = Gtk::make_managed<Gtk::CheckButton>();
        box->set_name(SpacePickerKeys::row(space.id) + "-box");
        box->set_active(chosen);
        a11y::setName(*box, space.name);
        box->signal_toggled().connect([this, space] { toggle(space); });
        line->pack_end(*box, Gtk::PACK_SHRINK);
    } else if (chosen) {
        auto* mark = Gtk::make_managed<MIcon>("check", 20);
        mark->get_style_context()->add_class("spaces-primary");
        line->pack_end(*mark, Gtk::PACK_SHRINK);
    }
    row->add(*line);
    a11y::setRole(*row, ATK_ROLE_PUSH_BUTTON);
    a11y::setName(*row, subtitle && !subtitle->empty() ? space.name + ", " + *subtitle : space.name);
    a11y::setSelection(*row, true, chosen);
    row->setOnTap([this, space] { toggle(space); });
    return row;
}

void GroupedSpacePicker::toggle(const SpaceModel& space) {
    if (!selected_.contains(space.id) && isPracticeLocation(space) && space.parentSpaceId && store_)
        store_->remember(*space.parentSpaceId, space.id);
    if (params_.multiSelect) {
        if (selected_.contains(space.id)) selected_.remove(space.id);
        else selected_.add(space.id);
    } else {
        selected_.clear();
        selected_.add(space.id);
    }
    emit();
    // A later idle: the box that changed must not go inside its own signal.
    Glib::signal_idle().connect_once([watch = platform::WidgetWatch(*this), this] {
        if (watch.get()) rebuild();
    });
    if (!params_.multiSelect && params_.onDone) params_.onDone();
}

void GroupedSpacePicker::toggleGroup(const std::vector<SpaceModel>& spaces) {
    bool all = !spaces.empty();
    for (const SpaceModel& s : spaces) all = all && selected_.contains(s.id);
    for (const SpaceModel& s : spaces) {
        if (all) selected_.remove(s.id);
        else selected_.add(s.id);
    }
    emit();
    Glib::signal_idle().connect_once([watch = platform::WidgetWatch(*this), this] {
        if (watch.get()) rebuild();
    });
}

void GroupedSpacePicker::remove(const std::string& id) {
    selected_.remove(id);
    emit();
    Glib::signal_idle().connect_once([watch = platform::WidgetWatch(*this), this] {
        if (watch.get()) rebuild();
    });
}

void GroupedSpacePicker::emit() {
    if (params_.onChanged) params_.onChanged(selected_.list());
}

// ---------------------------------------------------------------------------
// The flat picker

SpacePicker::SpacePicker(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), params_(std::move(params)), selected_(params_.initialSelection) {
    ensureSpacesStyles();
    set_name("space-picker");
    search_ = Gtk::make_managed<Gtk::Entry>();
    search_->set_name("space-picker-search");
    search_->set_placeholder_text("Search spaces");
    search_->set_icon_from_pixbuf(MIcon::pixbuf("search", 18, MIcon::colorFor(*this)), Gtk::ENTRY_ICON_PRIMARY);
    a11y::setName(*search_, "Search spaces");
    search_->signal_changed().connect([this] {
        // Kept as typed: a blank is part of the search.
        query_ = search_->get_text();
        rebuild();
    });
    pack_start(*search_, Gtk::PACK_SHRINK);
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    body_->set_name("space-picker-body");
    pack_start(*body_, Gtk::PACK_SHRINK);
    show_all();
    rebuild();
    whenInSpacesScope(*this, [this](platform::ProviderContainer& c) { bind(c); });
}

SpacePicker::~SpacePicker() = default;

void SpacePicker::bind(platform::ProviderContainer& container) {
    store_ = platform::read(container, recentPracticeLocationStoreProvider);
    platform::ProviderBinding::watch(*this, container, mySpaceTreeProvider,
                                     [this](const platform::AsyncValue<std::vector<SpaceTreeGroup>>& next) {
                                         tree_ = next;
                                         rebuild();
                                     });
}

void SpacePicker::rebuild() {
    const std::string focused = pickerFocusedName(*body_);
    clearBox(*body_);
    if (const auto* tree = tree_.valueOrNull()) {
        bool any = false;
        for (const SpaceTreeGroup& g : *tree) {
            const bool rootMatches = spaceMatchesQuery(g.root, query_);
            std::vector<SpaceModel> shown;
            for (const SpaceModel& c : g.children)
                if (rootMatches || spaceMatchesQuery(c, query_)) shown.push_back(c);
            if (!rootMatches && shown.empty()) continue;
            any = true;
            groupNodes(*body_, g.root, shown);
        }
        if (!any) {
            auto* none = pickerLabel("No spaces available.", "spaces-caption");
            none->set_name("space-picker-empty");
            body_->pack_start(*none, Gtk::PACK_SHRINK);
        }
    } else if (tree_.hasError()) {
        auto* failed = pickerLabel(kSpacesLoadFailedText, "spaces-error-text", false);
        failed->set_line_wrap(true);
        failed->set_name("space-picker-error");
        body_->pack_start(*failed, Gtk::PACK_SHRINK);
    } else {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("space-picker-loading");
        spinner->start();
        spinner->set_halign(Gtk::ALIGN_CENTER);
        body_->pack_start(*spinner, Gtk::PACK_SHRINK);
    }
    body_->show_all();
    if (!focused.empty())
        if (Gtk::Widget* again = pickerFindNamed(*body_, focused)) again->grab_focus();
}

void SpacePicker::groupNodes(Gtk::Box& list, const SpaceModel& root, const std::vector<SpaceModel>& shown) {
    node(list, root, false, false);
    std::vector<SpaceModel> locations;
    for (const SpaceModel& c : shown) {
        if (isPracticeLocation(c)) locations.push_back(c);
        else node(list, c, true, false);
    }
    if (locations.empty()) return;
    auto it = recent_.find(root.id);
    if (it == recent_.end())
        it = recent_.emplace(root.id, store_ ? store_->recentFor(root.id) : std::optional<std::string>()).first;
    const std::optional<std::string> recent = it->second;
    auto* caption = pickerLabel("Practice locations", "spaces-caption");
    caption->set_margin_start(32);
    caption->set_margin_top(4);
    list.pack_start(*caption, Gtk::PACK_SHRINK);
    for (const SpaceModel& l : orderPracticeLocations(locations, recent)) node(list, l, true, recent && *recent == l.id);
}

void SpacePicker::node(Gtk::Box& list, const SpaceModel& space, bool indented, bool recent) {
    const int inset = indented ? 32 : 8;
    if (!params_.canSelect || !params_.canSelect(space)) {
        auto* caption = pickerLabel(space.name, "spaces-caption");
        caption->set_name("space-caption-" + space.id);
        caption->set_margin_start(inset);
        caption->set_margin_top(6);
        list.pack_start(*caption, Gtk::PACK_SHRINK);
        return;
    }
    const bool chosen = selected_.contains(space.id);
    auto* row = Gtk::make_managed<PickerRowSurface>();
    row->set_name(SpacePickerKeys::row(space.id));
    row->get_style_context()->add_class("spaces-picker-row");
    if (chosen) row->get_style_context()->add_class("selected");
    row->set_margin_start(inset);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    const char* icon = isPracticeLocation(space) ? "location_on" : indented ? "school" : "corporate_fare";
    line->pack_start(*Gtk::make_managed<MIcon>(icon, 20), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    texts->pack_start(*pickerLabel(space.name), Gtk::PACK_SHRINK);
    const std::string subtitle = isPracticeLocation(space) || recent ? pickerLocationSubtitle(space, recent) : "";
    if (!subtitle.empty()) {
        auto* sub = pickerLabel(subtitle, "spaces-muted");
        sub->set_name(SpacePickerKeys::row(space.id) + "-subtitle");
        texts->pack_start(*sub, Gtk::PACK_SHRINK);
    }
    line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* box = Gtk::make_managed<Gtk::CheckButton>();
    box->set_name(SpacePickerKeys::row(space.id) + "-box");
    box->set_active(chosen);
    a11y::setName(*box, space.name);
    box->signal_toggled().connect([this, space] { toggle(space); });
    line->pack_end(*box, Gtk::PACK_SHRINK);
    row->add(*line);
    a11y::setRole(*row, ATK_ROLE_PUSH_BUTTON);
    a11y::setName(*row, subtitle.empty() ? space.name : space.name + ", " + subtitle);
    a11y::setSelection(*row, true, chosen);
    row->setOnTap([this, space] { toggle(space); });
    list.pack_start(*row, Gtk::PACK_SHRINK);
}

void SpacePicker::toggle(const SpaceModel& space) {
    if (!selected_.contains(space.id) && isPracticeLocation(space) && space.parentSpaceId && store_)
        store_->remember(*space.parentSpaceId, space.id);
    if (selected_.contains(space.id)) selected_.remove(space.id);
    else selected_.add(space.id);
    if (params_.onChanged) params_.onChanged(selected_.list());
    Glib::signal_idle().connect_once([watch = platform::WidgetWatch(*this), this] {
        if (watch.get()) rebuild();
    });
}

}  // namespace quorvane
