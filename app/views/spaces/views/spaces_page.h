#pragma once
// The spaces tab of the main page: My (the member's spaces with the sample
// spaces) and Discover (spaces to find and join, by category), both as the
// same tree list with pull-to-refresh. No button creates a space: members
// ask for one through the request dialog the footer and empty states open.
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <exception>
#include <optional>
#include <vector>

#include "app/views/spaces/utils/space_tree.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
class PullToRefresh;
}  // namespace platform

namespace quorvane {

class CTabBar;

enum class SpacesEmptyStateType { mySpaces, discover };

inline constexpr int kMySpacesMaxWidth = 960;
inline constexpr const char* kMySpacesLoadFailed = "Couldn't load your spaces";
inline constexpr const char* kDiscoverLoadFailed = "Couldn't load spaces to discover";

// "DENTAL SCHOOLS · 3".
std::string categoryHeaderText(const CategorySection& section);
// The side inset that centres content at most `maxWidth` wide; never below 12.
int spaceListSideInset(int width, std::optional<int> maxWidth);
// The hero's message, with the sample sentence when there are samples.
std::string mySpacesHeroMessage(bool hasSamples);

// The welcome and coming-soon pages, with the request button.
class SpacesEmptyState : public Gtk::Box {
public:
    explicit SpacesEmptyState(SpacesEmptyStateType type);
};

// The always-scrollable list of one tab.
class SpaceTreeListView : public Gtk::ScrolledWindow {
public:
    struct Params {
        std::vector<CategorySection> sections;
        SpacesEmptyStateType emptyState = SpacesEmptyStateType::mySpaces;
        bool discoverMode = false;
        std::vector<Gtk::Widget*> leading{};   // managed
        std::vector<Gtk::Widget*> trailing{};  // managed
        std::optional<bool> showRequestFooter{};
        std::optional<int> maxContentWidth{};
    };
    explicit SpaceTreeListView(Params params);
    ~SpaceTreeListView() override;
    bool showsFooter() const { return footer_; }
    bool showsEmptyState() const { return empty_; }

private:
    void fitInsets();
    Params params_;
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 10};
    bool footer_ = false;
    bool empty_ = false;
    platform::WidgetLifetime lifetime_;
};

// The member's tree as the My tab lays it out.
Gtk::Widget* makeMySpacesList(const MySpacesLayout& layout, Gtk::Widget& context);

// One tab: shimmer, failure with Retry, or the list; pull to refresh.
class SpacesTabView : public Gtk::Box {
public:
    enum class Kind { mine, discover };
    explicit SpacesTabView(Kind kind);
    ~SpacesTabView() override;
    // Invalidates the tab's providers and waits for the next value.
    platform::Future<void> refresh();
    // "loading", "error" or "data".
    std::string shownState() const { return state_; }
    // The list, the failure or the shimmer shown now.
    Gtk::ScrolledWindow* scrolled() const { return scrolled_; }

private:
    void bind(platform::ProviderContainer& container);
    void show(Gtk::ScrolledWindow& scrolled, std::string state);
    Kind kind_;
    platform::ProviderContainer* container_ = nullptr;
    platform::PullToRefresh* pull_ = nullptr;
    Gtk::ScrolledWindow* scrolled_ = nullptr;
    double keptOffset_ = 0;
    std::string state_;
    std::exception_ptr shownError_;
    platform::WidgetLifetime lifetime_;
};

class MySpacesView : public SpacesTabView {
public:
    MySpacesView() : SpacesTabView(Kind::mine) {}
};

class DiscoverSpacesView : public SpacesTabView {
public:
    DiscoverSpacesView() : SpacesTabView(Kind::discover) {}
};

class SpacesPage : public Gtk::Box {
public:
    SpacesPage();
    ~SpacesPage() override;
    CTabBar& tabs() { return *tabs_; }
    // The view of the open tab, built anew on every switch.
    SpacesTabView* openView() const { return view_; }

private:
    void showTab(std::size_t index);
    CTabBar* tabs_ = nullptr;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
    SpacesTabView* view_ = nullptr;
};

}  // namespace quorvane
