#pragma once
// The editor of one of the member's practice positions: the role, the
// dates, whether it is current and, at a chain of locations, where it
// applies. For a current position it shows the work schedule, opens its
// editor and leads to the role transition. Saving updates the membership
// and closes with true.
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/organization/organization_membership_model.h"
#include "app/models/practice/practice_model.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/time/civil_date.h"

namespace Gtk {
class ComboBoxText;
class Switch;
}  // namespace Gtk
namespace platform {
class ProviderContainer;
}

namespace quorvane {

class MButton;
class MembershipDateField;
class NotedSnackBar;

inline constexpr const char* kPositionSaveFailed = "We could not save this position. Please try again.";

// The roles offered: the practice roles, and a role that is none of them
// last as its label followed by " (legacy)".
struct PositionRoleOption {
    OrganizationRoleType role;
    std::string label;
    bool legacy = false;
};
std::vector<PositionRoleOption> practicePositionRoleOptions(OrganizationRoleType current);
// "Practice position updated", "Position applied to 3 locations", ...
std::string practicePositionSuccessText(bool scopeChanged, MembershipScope scope, std::size_t chosen);
// The first check that fails, in order; none when the entries may be saved.
std::optional<std::string> practicePositionCheck(bool isCurrent, const std::optional<platform::CivilDate>& start,
                                                 const std::optional<platform::CivilDate>& end, MembershipScope scope,
                                                 const std::vector<std::string>& chosen);

class PracticePositionDialog : public Gtk::Box {
public:
    // `close` ends the dialog with its answer; `onTransition` opens the role
    // transition for the membership once this dialog has closed.
    PracticePositionDialog(platform::ProviderContainer& container, Gtk::Widget& opener,
                           OrganizationMembershipModel membership, std::function<void(bool)> close,
                           std::function<void(OrganizationMembershipModel)> onTransition);
    ~PracticePositionDialog() override;

    // In the window's overlay; true once it saved.
    static platform::Future<bool> open(Gtk::Widget& from, platform::ProviderContainer& container,
                                       OrganizationMembershipModel membership,
                                       std::function<void(OrganizationMembershipModel)> onTransition);

    OrganizationRoleType role() const { return role_; }
    bool isCurrent() const { return current_; }
    bool saving() const { return saving_; }
    void setRole(OrganizationRoleType role);
    void setCurrent(bool current);
    void setStartDate(std::optional<platform::CivilDate> day);
    void setEndDate(std::optional<platform::CivilDate> day);
    void setScope(MembershipScope scope, std::optional<std::vector<std::string>> ids);
    platform::Future<void> save();

private:
    void buildContent();
    void refreshDates();
    void refreshButtons();
    void watchLocations(Gtk::Box& slot);
    Gtk::Widget* buildWorkScheduleSection();
    platform::Future<void> openAdvancedScheduleDialog();
    platform::Future<void> selectDate(bool start);

    platform::ProviderContainer& container_;
    Gtk::Widget& opener_;
    OrganizationMembershipModel membership_;
    std::function<void(bool)> close_;
    std::function<void(OrganizationMembershipModel)> onTransition_;
    OrganizationRoleType role_;
    std::vector<PositionRoleOption> roleOptions_;
    std::optional<platform::CivilDate> start_, end_;
    bool current_;
    bool saving_ = false;
    MembershipScope scope_;
    std::optional<std::vector<std::string>> chosen_;
    bool scopeChanged_ = false;
    std::shared_ptr<NotedSnackBar> messenger_;

    Gtk::ComboBoxText* roleBox_ = nullptr;
    Gtk::Switch* currentSwitch_ = nullptr;
    MembershipDateField* startField_ = nullptr;
    MembershipDateField* endField_ = nullptr;
    MButton* saveButton_ = nullptr;
    MButton* cancelButton_ = nullptr;
    Gtk::Button* transitionButton_ = nullptr;
    Gtk::Box* buttonRow_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
