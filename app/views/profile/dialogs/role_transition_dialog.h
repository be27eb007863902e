#pragma once
// Records a change of role at a practice without losing the history: the
// current membership ends on a chosen day and a new one with another role
// starts on a chosen day, in one request. True once it saved.
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/organization/organization_membership_model.h"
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

class MembershipDateField;

inline constexpr const char* kRoleTransitionFailed = "Couldn't save the role change. Please try again.";

// The day after `end`: a new role starts on the next calendar day, also
// across a 25-hour day.
platform::CivilDate roleTransitionNextDay(const platform::CivilDate& end);
// "Transitioned from Associate to Owner".
std::string roleTransitionSuccessText(OrganizationRoleType from, OrganizationRoleType to);

class RoleTransitionDialog : public Gtk::Box {
public:
    RoleTransitionDialog(platform::ProviderContainer& container, Gtk::Widget& opener,
                         OrganizationMembershipModel membership, platform::CivilDate today,
                         std::function<void(bool)> close);
    ~RoleTransitionDialog() override;

    static platform::Future<bool> open(Gtk::Widget& from, platform::ProviderContainer& container,
                                       OrganizationMembershipModel membership);

    const std::vector<OrganizationRoleType>& roleChoices() const { return choices_; }
    std::optional<OrganizationRoleType> newRole() const { return newRole_; }
    platform::CivilDate endDate() const { return end_; }
    platform::CivilDate newStartDate() const { return start_; }
    bool keepAsPrimary() const { return keepAsPrimary_; }
    bool submitting() const { return submitting_; }
    void setNewRole(OrganizationRoleType role);
    void setKeepAsPrimary(bool keep);
    // As the pickers would leave them.
    void pickEndDate(platform::CivilDate day);
    void pickNewStartDate(platform::CivilDate day);
    Gtk::Entry& titleEntry() { return title_; }
    platform::Future<void> performTransition();

private:
    void buildContent();
    void refresh();
    platform::Future<void> selectDate(bool end);

    platform::ProviderContainer& container_;
    Gtk::Widget& opener_;
    OrganizationMembershipModel membership_;
    platform::CivilDate today_;
    std::function<void(bool)> close_;
    std::vector<OrganizationRoleType> choices_;
    std::optional<OrganizationRoleType> newRole_;
    platform::CivilDate end_;
    platform::CivilDate start_;
    bool keepAsPrimary_;
    bool submitting_ = false;

    Gtk::Entry title_;
    Gtk::Label roleError_;
    Gtk::ComboBoxText* roleBox_ = nullptr;
    Gtk::Switch* primarySwitch_ = nullptr;
    MembershipDateField* endField_ = nullptr;
    MembershipDateField* startField_ = nullptr;
    Gtk::Box* buttonRow_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
