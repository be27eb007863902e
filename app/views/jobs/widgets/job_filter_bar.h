#pragma once
// A board's filters as one scrolling row: role, specialty, state and
// workplace menus, near me with its radius, and "Clear" while anything is
// chosen. Every choice replaces the board's filters, and the board's list
// then reloads from its first page.
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <optional>
#include <string>
#include <vector>

#include "app/api/jobs/jobs_api.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class JobFilterBar : public Gtk::ScrolledWindow {
public:
    static constexpr const char* kRoleKey = "job-filter-role";
    static constexpr const char* kSpecialtyKey = "job-filter-specialty";
    static constexpr const char* kStateKey = "job-filter-state";
    static constexpr const char* kWorkplaceKey = "job-filter-workplace";
    static constexpr const char* kNearMeKey = "job-filter-near-me";
    static constexpr const char* kRadiusKey = "job-filter-radius";
    static constexpr const char* kClearKey = "job-filter-clear";

    JobFilterBar(platform::ProviderContainer& container, std::optional<std::string> spaceId);
    ~JobFilterBar() override;

    // The control of that key on the bar now, or null.
    Gtk::Widget* control(const std::string& key) const;
    // The text the control of that key shows.
    std::string labelOf(const std::string& key) const;

    // What the menus offer, in order.
    static const std::vector<JobPosition>& specialties();
    static const std::vector<std::string>& stateCodes();
    static const std::vector<int>& radii();
    // Any filter chosen, or near me on.
    static bool anyChosen(const JobFilters& filters);

private:
    void render(const JobFilters& filters);
    void apply(const JobFilters& next);

    platform::ProviderContainer& container_;
    std::optional<std::string> spaceId_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
    bool rendered_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
