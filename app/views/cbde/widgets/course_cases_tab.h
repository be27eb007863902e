#pragma once
// The faculty inboxes of a course ("Cases") and of a dental school
// ("Pending sign-offs"): one page of submissions by status, a row each that
// loads its case into the post controller and, once it is there, opens the
// grading panel. Both only read; claiming and grading happen in the panel.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/cbde/cbde_records.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/views/grading_queue_page.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace platform {
class PullToRefresh;
}

namespace quorvane {

// "Draft", "Awaiting grading", "In review", "Signed off", "Needs work".
std::string caseSubmissionStatusLabel(CaseSubmissionStatus status);
// The badge's tone class ("primary-container" and so on).
std::string caseSubmissionStatusTone(CaseSubmissionStatus status);

enum class SubmissionInboxKind { course, school };

class SubmissionInboxRow : public Gtk::Button, public PrefetchCaseWhenListLoads {
public:
    SubmissionInboxRow(platform::ProviderContainer& container, CaseSubmissionModel submission, std::string spaceId,
                       SubmissionInboxKind kind);
    ~SubmissionInboxRow() override;
    const CaseSubmissionModel& submission() const { return submission_; }
    bool hasCase() const { return static_cast<bool>(loadedCase()); }
    // The course's active assignment of the submission; never for a school.
    std::optional<AssignmentModel> assignment() const;
    bool late() const;
    std::string accessibleLabel() const { return label_; }
    // Opens the grading panel; nothing while the case is not loaded.
    void open();

protected:
    std::string prefetchCaseId() const override { return submission_.caseId; }
    void onPostsChanged() override { render(); }

private:
    void render();
    platform::ProviderContainer& container_;
    CaseSubmissionModel submission_;
    std::string spaceId_;
    SubmissionInboxKind kind_;
    Gtk::Box content_{Gtk::ORIENTATION_HORIZONTAL, 12};
    std::string label_;
    std::vector<platform::ProviderSubscription> watches_;
    platform::WidgetLifetime lifetime_;
};

// What the two inboxes share; CourseCasesTab and CrossCourseInboxTab fill it.
class SubmissionInboxTab : public Gtk::Box {
public:
    ~SubmissionInboxTab() override;
    // None: every status. Starts at "Awaiting grading".
    const std::optional<CaseSubmissionStatus>& filter() const { return filter_; }
    void setFilter(std::optional<CaseSubmissionStatus> status);
    // The five chips, in their order ("All" last).
    const std::vector<Gtk::Button*>& chips() const { return chips_; }
    const std::vector<SubmissionInboxRow*>& rows() const { return rows_; }
    // Loads the current filter's list again; completes once it arrived.
    platform::Future<void> refresh();
    CourseSubmissionsKey listKey() const;

protected:
    SubmissionInboxTab(platform::ProviderContainer& container, std::string spaceId, SubmissionInboxKind kind,
                       std::function<void()> createAssignment);

private:
    const platform::FutureProviderFamily<CaseSubmissionList, CourseSubmissionsKey>& family() const;
    void watchList();
    void renderChips();
    void render();
    Gtk::Widget* emptyState();

    platform::ProviderContainer& container_;
    std::string spaceId_;
    SubmissionInboxKind kind_;
    std::function<void()> createAssignment_;
    std::optional<CaseSubmissionStatus> filter_ = CaseSubmissionStatus::selfSubmitted;
    Gtk::Box chipRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
    platform::PullToRefresh* pull_ = nullptr;
    std::vector<Gtk::Button*> chips_;
    std::vector<SubmissionInboxRow*> rows_;
    platform::ProviderSubscription list_;
    platform::ProviderSubscription assignments_;
    bool renderQueued_ = false;
    platform::WidgetLifetime lifetime_;
};

// A course sub-space's submissions; `createAssignment` is offered from the
// empty state of a course without assignments.
class CourseCasesTab : public SubmissionInboxTab {
public:
    CourseCasesTab(platform::ProviderContainer& container, std::string courseSpaceId,
                   std::function<void()> createAssignment = {});
};

// A school's submissions made outside a course, for its administrators.
class CrossCourseInboxTab : public SubmissionInboxTab {
public:
    CrossCourseInboxTab(platform::ProviderContainer& container, std::string schoolSpaceId);
};

// The holder the administration page puts the cases tab in; with its
// import switch off (always, here) it shows the tab unchanged.
class EvaluationImportEntry : public Gtk::Box {
public:
    EvaluationImportEntry(SpaceModel space, Gtk::Widget& child, bool importEnabled = false);
    const SpaceModel& space() const { return space_; }
    bool importEnabled() const { return importEnabled_; }

private:
    SpaceModel space_;
    bool importEnabled_ = false;
};

}  // namespace quorvane
