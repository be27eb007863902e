#pragma once
// A development page for the education tabs: the signed-in member's course
// spaces, each opening its cases and assignments tabs when the member may
// manage the course; their schools, each opening its pending sign-offs; and
// the space request pill in each status.
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <string>

#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace quorvane {

class EducationDevPage : public Gtk::ScrolledWindow {
public:
    static constexpr const char* kRouteName = "dev-education";

    EducationDevPage();
    ~EducationDevPage() override;
    // Opens the course's tab (or none, for a course the member does not run).
    void openCourse(const std::string& courseSpaceId, const std::string& courseName);
    // Opens the school's pending sign-offs.
    void openSchool(const std::string& schoolSpaceId, const std::string& schoolName);

private:
    void attach();
    void showCourses(platform::ProviderContainer& container);

    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::Box courses_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Box schools_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Box tabSlot_{Gtk::ORIENTATION_VERTICAL, 0};
    platform::ProviderContainer* container_ = nullptr;
    platform::ProviderSubscription spaces_;
    platform::ProviderSubscription manage_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
