#pragma once
// The platform administrators' home page: four tabs (Overview, People,
// Spaces, Requests) and the ways to every administration page, behind the
// administrator gate.
#include <gtkmm/box.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrolledwindow.h>

#include "app/widgets/shared/permission_aware.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class AdminManagementTile;

class AdminDashboardPage : public PermissionAwareRoute {
public:
    explicit AdminDashboardPage(platform::ProviderContainer* container = nullptr);
};

class AdminDashboardContent : public Gtk::Box {
public:
    static constexpr int kTabCount = 4;
    explicit AdminDashboardContent(platform::ProviderContainer* container = nullptr);
    Gtk::Notebook& tabs() { return _tabController; }
    // "Overview", "People", "Spaces" or "Requests".
    void selectTab(const std::string& title);

private:
    Gtk::Notebook _tabController;
};

class AdminPeopleTab : public Gtk::ScrolledWindow {
public:
    explicit AdminPeopleTab(platform::ProviderContainer* container = nullptr);
    ~AdminPeopleTab() override;
    AdminManagementTile* tile(const std::string& title) const;

private:
    void build(platform::ProviderContainer& container);
    platform::ProviderContainer* container_ = nullptr;
    Gtk::Box column_;
    AdminManagementTile* users_ = nullptr;
    AdminManagementTile* queue_ = nullptr;
    AdminManagementTile* templates_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

class AdminSpacesTab : public Gtk::ScrolledWindow {
public:
    explicit AdminSpacesTab(platform::ProviderContainer* container = nullptr);
    ~AdminSpacesTab() override;
    Gtk::Button* createButton() const { return create_; }
    // "loading", "error" or "data".
    const std::string& statisticsState() const { return state_; }
    // The figure under "Total", "Public" or "Private"; empty without data.
    std::string statistic(const std::string& label) const;

private:
    void build(platform::ProviderContainer& container);
    void renderStatistics();
    platform::ProviderContainer* container_ = nullptr;
    Gtk::Box column_;
    Gtk::Box statistics_;
    Gtk::Button* create_ = nullptr;
    std::string state_ = "loading";
    long long counts_[3] = {0, 0, 0};
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
