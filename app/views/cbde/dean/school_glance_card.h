#pragma once
// The two cards a dental school's space page shows of its dashboards: the
// school at a glance (counts, courses, next steps) for its managers, and the
// entry to the competency dashboard for its managers and course faculty.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <string>
#include <vector>

#include "app/models/cbde/school_overview.h"
#include "app/models/space/space_model.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// "1 student", "3 students".
std::string schoolGlancePlural(int count, const std::string& singular, const std::string& plural);

class SchoolGlanceCard : public Gtk::Box {
public:
    SchoolGlanceCard(const SpaceModel& school, const SchoolOverview& overview);
    // The chips' texts and the steps still to do, as shown.
    const std::vector<std::string>& chipTexts() const { return chips_; }
    const std::vector<SchoolNextStep>& openSteps() const { return open_; }

private:
    void openStep(SchoolStep step);

    SpaceModel school_;
    std::vector<std::string> courseIds_;
    std::vector<std::string> chips_;
    std::vector<SchoolNextStep> open_;
};

// The school's home block: its course list while the overview loads and
// when it fails, the glance card once the overview is there.
class SchoolHomeGlance : public Gtk::Box {
public:
    SchoolHomeGlance(platform::ProviderContainer& container, const SpaceModel& school);
    SchoolGlanceCard* card() const { return card_; }
    // The course list while it stands in; none once the card shows.
    Gtk::Widget* courses() const { return courses_; }

private:
    Gtk::Widget* courses_ = nullptr;
    SchoolGlanceCard* card_ = nullptr;
};

// Hidden, taking no room, unless the member manages the school or teaches
// one of its courses.
class DeanViewEntryCard : public Gtk::Box {
public:
    DeanViewEntryCard(platform::ProviderContainer& container, const SpaceModel& school);
    Gtk::Button& button() { return button_; }

private:
    void open();

    SpaceModel school_;
    Gtk::Button button_;
};

}  // namespace quorvane
