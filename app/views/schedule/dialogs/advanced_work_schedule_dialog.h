#pragma once
// The editor of one membership's schedule patterns and dated exceptions,
// with the one-time promotion of its stored weekly schedule into a pattern.
// Its opener is a seam: empty until the app wires the real one, when opening
// shows nothing and answers false, so callers reload nothing.
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/organization/organization_membership_model.h"
#include "app/models/schedule/organization_location.h"
#include "app/models/schedule/schedule_pattern.h"
#include "app/models/schedule/work_schedule_model.h"
#include "app/views/schedule/dialogs/schedule_exception_writes.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_types.h"
#include "platform/time/civil_date.h"

namespace Gtk {
class Button;
class Widget;
}  // namespace Gtk
namespace platform {
class ProviderContainer;
}

namespace quorvane {

class ConsolidatedScheduleView;

// Shows the editor from `from`; true when it was closed with "Done".
using AdvancedWorkScheduleOpener = std::function<platform::Future<bool>(
    Gtk::Widget& from, OrganizationMembershipModel membership, std::optional<WorkScheduleModel> workSchedule)>;
extern const platform::Provider<AdvancedWorkScheduleOpener> advancedWorkScheduleDialogProvider;

// "YYYY-MM-DD".
std::string formatDateOnly(const platform::CivilDate& date);

class AdvancedWorkScheduleDialog : public Gtk::Box {
public:
    // Closed with true after "Done", with nothing after the close mark.
    using Close = std::function<void(std::optional<bool>)>;
    // Works on the signed-in member's own membership; `container` outlives it.
    AdvancedWorkScheduleDialog(platform::ProviderContainer& container, OrganizationMembershipModel membership,
                               std::optional<WorkScheduleModel> workSchedule, platform::CivilDate today, Close close);
    ~AdvancedWorkScheduleDialog() override;

    // For the membership and its stored weekly schedule, through the opener
    // the container holds; false at once while there is none.
    static platform::Future<bool> open(Gtk::Widget& from, platform::ProviderContainer& container,
                                       OrganizationMembershipModel membership,
                                       std::optional<WorkScheduleModel> workSchedule);
    // The real opener: the dialog in the window of `from`.
    static platform::Future<bool> show(Gtk::Widget& from, platform::ProviderContainer& container,
                                       OrganizationMembershipModel membership,
                                       std::optional<WorkScheduleModel> workSchedule);

    // The pattern editor for `pattern`, or for a new one; a failed save
    // opens it again with what was entered.
    platform::Future<void> openPatternEditor(std::optional<SchedulePatternModel> pattern);
    platform::Future<void> addException(platform::CivilDate date);
    platform::Future<void> editException(ScheduleExceptionModel exception);
    platform::Future<void> deleteException(ScheduleExceptionModel exception);
    platform::Future<void> promoteLegacySchedule();

    Gtk::Button& promoteButton() const { return *promote_; }
    Gtk::Button& doneButton() const { return *done_; }
    // The schedule view once every list has loaded, else null.
    ConsolidatedScheduleView* scheduleView() const { return view_; }
    // The error text in the body, empty while none is shown.
    const std::string& bodyError() const { return bodyError_; }
    bool bodyLoading() const { return bodyLoading_; }
    // The last notice shown, for hosts and tests.
    const std::string& lastMessage() const { return lastMessage_; }

    // Seams for tests: the editors the dialog opens.
    using PatternEditorOpener = std::function<platform::Future<std::optional<SchedulePatternModel>>(
        Gtk::Widget& from, SchedulePatternModel pattern, std::vector<OrganizationLocationModel> locations)>;
    using ExceptionEditorOpener = std::function<platform::Future<std::optional<ScheduleExceptionDraft>>(
        Gtk::Widget& from, platform::CivilDate date, std::vector<OrganizationLocationModel> locations,
        std::optional<ScheduleExceptionModel> existing)>;
    void setPatternEditorOpener(PatternEditorOpener opener) { patternEditor_ = std::move(opener); }
    void setExceptionEditorOpener(ExceptionEditorOpener opener) { exceptionEditor_ = std::move(opener); }

private:
    struct Lists;
    void redraw();
    void notice(const std::string& text, bool error);
    // Whether the member who opened the dialog is still the one signed in.
    bool sameMember() const;
    std::vector<OrganizationLocationModel> locations() const;
    std::vector<SchedulePatternModel> patterns() const;
    void reloadExceptions();
    void reloadPatterns();

    platform::ProviderContainer& container_;
    OrganizationMembershipModel membership_;
    std::optional<WorkScheduleModel> workSchedule_;
    platform::CivilDate today_;
    Close close_;
    std::string userId_;
    std::unique_ptr<Lists> lists_;
    PatternEditorOpener patternEditor_;
    ExceptionEditorOpener exceptionEditor_;
    std::string bodyError_;
    bool bodyLoading_ = true;
    std::string lastMessage_;
    Gtk::Box* body_ = nullptr;
    Gtk::Button* promote_ = nullptr;
    Gtk::Button* done_ = nullptr;
    ConsolidatedScheduleView* view_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
