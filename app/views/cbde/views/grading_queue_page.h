#pragma once
// The faculty member's "To grade" page ("/grading"): the grades still in
// this device's outbox above one list of the submissions waiting for this
// grader across all courses. A row shows its case once the post controller
// holds it (loading it once if missing) and opens the grading panel.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/cbde/cbde_records.h"
#include "app/views/cbde/utils/pending_grade.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace platform {
class PullToRefresh;
}

namespace quorvane {

class CaseModel;

// The assignment's default (else the submission's), unless the student
// tagged other categories: then the default when tagged, else the first tag.
std::optional<std::string> resolveGradingCategoryId(const CaseSubmissionModel& submission,
                                                    const std::optional<AssignmentModel>& assignment = std::nullopt);
// Created after the assignment's due instant (at it is on time).
bool isSubmissionLate(const std::optional<AssignmentModel>& assignment, const CaseSubmissionModel& submission);
// Another grader's claim younger than 24 hours.
bool claimedByAnother(const CaseSubmissionModel& submission, const std::optional<std::string>& me,
                      const platform::DateTime& now);
// "Sign-off · Crown · waiting for connection", and so on.
std::string describePendingGrade(const PendingGrade& grade);
// "2 grades saved on this device, not sent yet", or, with only conflicts,
// "Grades that could not be recorded".
std::string unsentStripHeading(const std::vector<PendingGrade>& grades);

// A small rounded label with an optional icon and tone class, one line.
Gtk::Widget* makeGradingPill(const std::string& text, const char* icon, const char* style, const std::string& name);
// "Late" in the error colours, or nothing.
Gtk::Widget* makeLateBadge(const CaseSubmissionModel& submission, const std::optional<AssignmentModel>& assignment);

// Loads a row's case into the post controller once while it is missing, and
// again only after a case it had seen leaves the post state.
class PrefetchCaseWhenListLoads {
public:
    virtual ~PrefetchCaseWhenListLoads();

protected:
    void startPrefetch(platform::ProviderContainer& container, Gtk::Widget& row);
    virtual std::string prefetchCaseId() const = 0;
    // The row's case arrived, changed or left the post state.
    virtual void onPostsChanged() {}
    // The row's case among the loaded posts.
    std::shared_ptr<const CaseModel> loadedCase() const;

private:
    void requestCase();
    void onList();
    bool holds() const;
    platform::ProviderContainer* prefetchContainer_ = nullptr;
    std::optional<std::string> requested_;
    bool held_ = false;
    // The case as the row last heard of it: other posts' changes are not its.
    std::shared_ptr<const CaseModel> heard_;
    platform::ProviderSubscription posts_;
    platform::WidgetLifetime prefetchLifetime_;
};

class GradingQueueRow : public Gtk::Button, public PrefetchCaseWhenListLoads {
public:
    GradingQueueRow(platform::ProviderContainer& container, CaseSubmissionModel submission);
    const CaseSubmissionModel& submission() const { return submission_; }
    bool hasCase() const { return static_cast<bool>(loadedCase()); }
    // The composed accessible label.
    std::string accessibleLabel() const;
    void open();

protected:
    std::string prefetchCaseId() const override { return submission_.caseId; }
    void onPostsChanged() override { render(); }

private:
    void render();
    platform::ProviderContainer& container_;
    CaseSubmissionModel submission_;
    Gtk::Box content_{Gtk::ORIENTATION_HORIZONTAL, 12};
    std::string label_;
    platform::WidgetLifetime lifetime_;
};

class GradingQueuePage : public Gtk::Box {
public:
    explicit GradingQueuePage(platform::ProviderContainer& container);
    ~GradingQueuePage() override;
    // Pulls the queue again after an outbox pass.
    platform::Future<void> refresh();
    std::vector<GradingQueueRow*> rows() const { return rows_; }

private:
    void render();
    void renderStrip();
    platform::ProviderContainer& container_;
    Gtk::Box strip_{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 0};
    platform::PullToRefresh* pull_ = nullptr;
    std::vector<GradingQueueRow*> rows_;
    std::vector<platform::ProviderSubscription> watches_;
    bool renderQueued_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
