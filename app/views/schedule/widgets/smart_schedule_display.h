#pragma once
// A membership's schedule in one line: its active schedule patterns when
// it has any with days (the one pattern's summary, or how many there are),
// else the weekly schedule stored on the membership; nothing without
// either ("No schedule set" when not compact).
#include <gtkmm/box.h>

#include <sigc++/signal.h>

#include <optional>
#include <string>

#include "app/models/schedule/work_schedule_model.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Label;
}
namespace platform {
class ProviderContainer;
}

namespace quorvane {

// The weekly schedule's line: empty when it is hidden, or when there is no
// work day and `compact`; "No schedule set" for no work day otherwise.
std::string workScheduleLine(const std::optional<WorkScheduleModel>& schedule, bool compact);

class SmartScheduleDisplay : public Gtk::Box {
public:
    SmartScheduleDisplay(platform::ProviderContainer& container, std::string userId, std::string membershipId,
                         std::optional<WorkScheduleModel> workSchedule, bool compact);
    ~SmartScheduleDisplay() override;
    // The line shown, empty when nothing is.
    std::string text() const { return text_; }
    // Emitted with the new line whenever it changes.
    sigc::signal<void(std::string)>& signalTextChanged() { return textChanged_; }

private:
    void show(const std::string& text, const char* iconName);

    std::optional<WorkScheduleModel> workSchedule_;
    bool compact_;
    std::string text_;
    sigc::signal<void(std::string)> textChanged_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
