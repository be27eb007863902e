#pragma once
// One student's competency record in a dental school for its faculty: the
// counts against the school's minimums by EPA domain and by procedure
// category, why the student is flagged, and the sign-off ledger with each
// submission's decisions. The page writes nothing itself: the export and
// the EPA tagging are their sheets'.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/switch.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/cbde/dean_view_models.h"
#include "app/views/cbde/dean/dean_providers.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace platform {
class PullToRefresh;
}

namespace quorvane {

class PageBar;

// The name of the category row, else of the EPA row, else `fallback`.
std::string recordShownName(const StudentCompetencyRecord& record, const std::string& fallback);
// "Class of 2027 · Last activity Mar 5, 2026".
std::string recordFactsLine(const DeanStudentRow& row);
// "3", or "3 / 5" against a minimum.
std::string recordCountTrailing(const DeanCell* cell);
// Group, code, exams, needs work and the status, joined by " · ".
std::string recordCountSubtitle(const DeanTarget& target, const DeanCell* cell);
// The categories' names with their codes, or "Untagged case".
std::string recordLedgerTitle(const RecordEntry& entry, const std::vector<DeanTarget>& categories);
std::string recordStatusText(const std::string& status);
// Course, assignment, "Competency exam" and the Milestone period the
// entry's date falls in.
std::string recordContextLine(const RecordEntry& entry, const std::vector<DeanMilestone>& periods);
// "Signed off Mar 5, 2026 by Dr. Lee", or "Submitted Mar 1, 2026". A
// sign-off without its own time is dated by the entry's effective date.
std::string recordDateLine(const RecordEntry& entry);
// "Needs work · Mar 2, 2026 · Dr. Lee".
std::string recordDecisionLine(const RecordDecision& decision);
// Newest effective date first.
std::vector<const RecordEntry*> recordSortedLedger(const std::vector<RecordEntry>& ledger);
// The at-risk reasons of both rows, each once, the category row's first.
std::vector<std::string> recordAtRiskReasons(const StudentCompetencyRecord& record);

class StudentCompetencyRecordPage : public Gtk::Box {
public:
    StudentCompetencyRecordPage(platform::ProviderContainer& container, std::string schoolId, std::string studentId,
                                std::string studentName);
    ~StudentCompetencyRecordPage() override;

    // Pushes the record of `studentId` on the router of `from`.
    static void open(Gtk::Widget& from, const std::string& schoolId, const std::string& studentId,
                     const std::string& studentName);

    const StudentRecordKey& key() const { return key_; }
    // The name in the app bar.
    const std::string& shownName() const { return shownName_; }
    Gtk::Button& portfolioButton() { return *portfolio_; }
    Gtk::Button& exportButton() { return *export_; }
    Gtk::Switch& commentsSwitch() { return comments_; }
    Gtk::Widget* body() { return &column_; }
    void setIncludeComments(bool on);
    // Opens the tagging sheet of one entry; a saved change reads the record again.
    void editEpa(const RecordEntry& entry);

private:
    void render();
    void renderBody(const StudentCompetencyRecord& record);
    Gtk::Widget* buildCounts(const std::vector<DeanTarget>& targets, const DeanStudentRow& row);
    Gtk::Widget* buildEntry(const RecordEntry& entry, const StudentCompetencyRecord& record, bool canTag);
    void listen();
    void openPortfolio();
    void openExport();

    platform::ProviderContainer& container_;
    std::string schoolId_;
    std::string studentId_;
    std::string studentName_;
    std::string shownName_;
    StudentRecordKey key_;
    std::optional<StudentCompetencyRecord> shown_;
    Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 4};
    PageBar* pageBar_ = nullptr;
    Gtk::Button* portfolio_ = nullptr;
    Gtk::Button* export_ = nullptr;
    Gtk::Box frame_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::Box ledgerHead_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Switch comments_;
    bool filling_ = false;
    platform::PullToRefresh* pull_ = nullptr;
    platform::ProviderSubscription record_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
