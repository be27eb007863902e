#pragma once
// The weekly schedule stored on a membership, in one line: nothing when it
// is hidden from the profile; without a work day, "No schedule set" in
// italics where the display is not compact and nothing where it is.
#include <gtkmm/box.h>

#include <optional>
#include <string>

#include "app/models/schedule/work_schedule_model.h"

namespace quorvane {

// The line WorkScheduleDisplay draws: empty when it draws nothing, "No
// schedule set" for its empty state.
std::string workScheduleLine(const std::optional<WorkScheduleModel>& schedule, bool compact);

class WorkScheduleDisplay : public Gtk::Box {
public:
    WorkScheduleDisplay(const std::optional<WorkScheduleModel>& schedule, bool compact);
    // The line shown, empty when nothing is.
    const std::string& text() const { return text_; }
    // True while the italic "No schedule set" stands in for a schedule.
    bool showsEmptyState() const { return empty_; }

private:
    std::string text_;
    bool empty_ = false;
};

}  // namespace quorvane
