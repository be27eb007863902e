#pragma once
// A development page with every shared profile picker and field, each
// choice echoed under it, the signed-in member's handle field and the
// delete-account confirmation with its answer, until the edit-profile page,
// the sign-up wizard and the privacy settings host them.
#include <gtkmm/scrolledwindow.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/models/enums/dental_interest.h"
#include "app/models/enums/job_position.h"
#include "app/models/enums/residency_program.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Box;
class Label;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class DentalInterestsSelector;
class HandleSettingsField;
class ResidencyProgramSelectorCompact;
class SpecialtyPicker;

class ProfileFieldsDevPage : public Gtk::ScrolledWindow {
public:
    explicit ProfileFieldsDevPage(platform::ProviderContainer& container);
    ~ProfileFieldsDevPage() override;

    // What the picker of that name last reported ("school", "year",
    // "completion", "residency", "narrowed", "interests", "specialty",
    // "position", "handle", "delete").
    std::string echo(const std::string& name) const;
    HandleSettingsField* handleField() const { return handle_; }

private:
    Gtk::Label* addEcho(Gtk::Box& column, const std::string& name);
    void setEcho(const std::string& name, const std::string& text);
    void placeSpecialtyPicker();
    void onResidency(ResidencyProgram program);

    platform::ProviderContainer& container_;
    std::map<std::string, Gtk::Label*> echoes_;
    std::vector<DentalInterest> interests_;
    DentalInterestsSelector* interestsSelector_ = nullptr;
    std::optional<JobPosition> specialty_;
    ResidencyProgramSelectorCompact* residency_ = nullptr;
    Gtk::Box* specialtySlot_ = nullptr;
    Gtk::Box* handleSlot_ = nullptr;
    HandleSettingsField* handle_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
