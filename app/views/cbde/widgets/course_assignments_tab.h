#pragma once
// A course's assignments for the people who run it: the list (active, or
// with the archived ones too), and create, edit, archive and unarchive. The
// tab checks no permission itself: its host shows it only to those who may
// manage the course, and the backend refuses anyone else, which reaches the
// member as the step's snack bar.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/cbde/cbde_records.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"
#include "platform/time/date_time.h"

namespace quorvane {

class CbdeApi;
class MButton;
struct AssignmentPatch;

// What the edit dialog hands back.
struct AssignmentDialogResult {
    std::string name;  // trimmed, never empty
    std::optional<std::string> description;
    std::optional<platform::DateTime> dueAt;  // local time
    std::optional<std::string> defaultCategoryId;
};

// The edit dialog: an assignment to edit, or none to create.
platform::Future<std::optional<AssignmentDialogResult>> showAssignmentEditDialog(
    Gtk::Widget& context, std::optional<AssignmentModel> assignment);

// What Save sends for an edit: the name only when it changed; a set
// description, due date or category again even when unchanged; one the
// dialog removed as null.
AssignmentPatch assignmentEditPatch(const AssignmentModel& before, const AssignmentDialogResult& after);

// The text of a row's category pill.
std::string assignmentCategoryPillText(const std::string& categoryId,
                                       const std::vector<ProcedureCategoryModel>* categories);

class CourseAssignmentsTab : public Gtk::Box {
public:
    CourseAssignmentsTab(platform::ProviderContainer& container, std::string courseSpaceId);
    ~CourseAssignmentsTab() override;

    bool showArchived() const { return showArchived_; }
    void setShowArchived(bool on);
    // The steps a row's menu and the header run.
    platform::Future<void> create();
    platform::Future<void> edit(AssignmentModel assignment);
    platform::Future<void> archive(AssignmentModel assignment);
    platform::Future<void> unarchive(AssignmentModel assignment);
    // Sends one write, then refreshes the lists and tells how it went.
    platform::Future<void> send(std::function<platform::Future<AssignmentModel>(CbdeApi&)> request, std::string verb,
                                std::string done);
    platform::Future<void> sendPatch(std::string assignmentId, AssignmentPatch patch, std::string verb,
                                     std::string done);

    // Row widgets shown now, in list order.
    const std::vector<Gtk::Widget*>& rows() const { return rows_; }

private:
    void watchList();
    void render();
    Gtk::Widget* makeRow(const AssignmentModel& a);
    void invalidateLists();
    void snack(bool ok, const std::string& text);

    platform::ProviderContainer& container_;
    std::string courseSpaceId_;
    bool showArchived_ = false;
    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 8};
    // The list scrolls inside the tab, so a long one never holds the
    // window taller than the screen.
    Gtk::ScrolledWindow scroll_;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
    MButton* toggle_ = nullptr;
    std::vector<Gtk::Widget*> rows_;
    platform::ProviderSubscription list_;
    platform::ProviderSubscription categories_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
