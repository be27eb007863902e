#pragma once
// A membership's schedule in one line: its active schedule patterns when
// it has any with days (the one pattern's summary, or how many there are),
// else the weekly schedule stored on the membership, which
// WorkScheduleDisplay draws.
#include <gtkmm/box.h>

#include <sigc++/signal.h>

#include <optional>
#include <string>

#include "app/models/schedule/work_schedule_model.h"
#include "app/views/schedule/widgets/work_schedule_display.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class SmartScheduleDisplay : public Gtk::Box {
public:
    // Asks for the patterns only with both ids; without them the stored
    // weekly schedule stands.
    SmartScheduleDisplay(platform::ProviderContainer& container, std::string userId, std::string membershipId,
                         std::optional<WorkScheduleModel> workSchedule, bool compact);
    ~SmartScheduleDisplay() override;
    // The line shown, empty when nothing is.
    std::string text() const { return text_; }
    // True while the line is the patterns' rather than the stored week's.
    bool showsPatterns() const { return patterns_; }
    // Emitted with the new line whenever it changes.
    sigc::signal<void(std::string)>& signalTextChanged() { return textChanged_; }

private:
    void showStoredWeek();
    void showPatterns(const std::string& summary);
    void replaceChild(Gtk::Widget& child, const std::string& text);

    std::optional<WorkScheduleModel> workSchedule_;
    bool compact_;
    bool patterns_ = false;
    bool built_ = false;
    std::string text_;
    sigc::signal<void(std::string)> textChanged_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
