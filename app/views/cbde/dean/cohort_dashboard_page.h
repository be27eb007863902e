#pragma once
// The competency dashboard of one dental school for its faculty: the
// cohort's signed-off counts by procedure category or EPA domain, a summary,
// filters by course and class, a name search, and the ways on to a
// student's record, the framework and the CODA export. The backend computes
// every count, status and at-risk reason; the page filters the loaded rows,
// sums them and lays them out.
#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/searchentry.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/cbde/dean_view_models.h"
#include "app/views/cbde/dean/dean_providers.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"
#include "platform/time/clock.h"

namespace platform {
class PullToRefresh;
class SegmentedControl;
class FilterChips;
}  // namespace platform

namespace quorvane {

class PageBar;

// The clock last activity is measured against.
extern const platform::Provider<const platform::Clock*> cohortDashboardClockProvider;

// Below this content width the rows become cards.
inline constexpr int kCohortGridMinWidth = 720;

// The answer's rows, in its order: at risk only when asked, then those whose
// name contains the trimmed, lower-cased query.
std::vector<const DeanStudentRow*> cohortFilteredRows(const CohortProgress& answer, bool atRiskOnly,
                                                      const std::string& query);
// Signed-off cases over the cells of the given columns only, so the total
// agrees with the cells beside it.
int cohortRowSum(const DeanStudentRow& row, const std::vector<DeanTarget>& columns);
// "No activity yet", "Active today", "Active 12d ago", or "Active " and the
// local date from 60 whole days on.
std::string cohortLastActive(const std::optional<platform::DateTime>& at, const platform::DateTime& now);
// Which students the filters cover, for the export sheet.
std::string cohortScopeLabel(const CohortProgress& answer, const std::optional<std::string>& courseId,
                             std::optional<int> graduationYear);
// The lines of a cell's tooltip; `cell` null for a target without one.
std::string cohortCellTooltip(const DeanTarget& target, const DeanCell* cell);
std::string cohortFrameworkNote(const CohortProgress& answer);
// "2 behind pace · 1 inactive 14+ days"; none when nobody is at risk or
// neither part applies.
std::optional<std::string> cohortAtRiskDetail(const CohortSummary& summary, int inactiveDays);
// A column head's small second line and its tooltip.
std::optional<std::string> cohortHeadSecondLine(const DeanTarget& target);
std::optional<std::string> cohortHeadTooltip(const DeanTarget& target);
// "Class of 2027 · Active today".
std::string cohortRowSubtitle(const DeanStudentRow& row, const platform::DateTime& now);
// What a row reads to assistive technology.
std::string cohortRowAccessibleName(const DeanStudentRow& row, int sum);
// "At risk: " and the reasons' labels.
std::string cohortAtRiskAccessibleName(const DeanStudentRow& row);

class CohortDashboardPage : public Gtk::Box {
public:
    CohortDashboardPage(platform::ProviderContainer& container, std::string schoolId, std::string schoolName);
    ~CohortDashboardPage() override;

    // Pushes the dashboard of `schoolId` on the router of `from`.
    static void open(Gtk::Widget& from, const std::string& schoolId, const std::string& schoolName);

    const CohortProgressKey& key() const { return key_; }
    // Invalidates the current key; completes when its answer is in.
    platform::Future<void> refresh();
    Gtk::Button& exportButton() { return *export_; }
    Gtk::Button& frameworkButton() { return *framework_; }
    platform::SegmentedControl* pivotControl() const { return pivot_; }
    Gtk::ComboBoxText& courseBox() { return course_; }
    Gtk::ComboBoxText* classBox() { return classShown_ ? &class_ : nullptr; }
    platform::FilterChips* atRiskChip() const { return atRiskChip_; }
    Gtk::SearchEntry& search() { return search_; }
    Gtk::ProgressBar& loadingBar() { return loadingBar_; }
    // Whether the rows show as the grid (else as cards).
    bool showsGrid() const { return showsGrid_; }
    Gtk::Widget* body() { return &content_; }

private:
    void render();
    void renderRows();
    void rebuildFilters(const CohortProgress& answer);
    void changeKey(CohortProgressKey key);
    void openStudent(const DeanStudentRow& row);
    void openFramework();
    void openExport();
    void inviteStudents();
    Gtk::Widget* buildSummary(const CohortProgress& answer);
    Gtk::Widget* buildGrid(const CohortProgress& answer, const std::vector<const DeanStudentRow*>& rows);
    Gtk::Widget* buildCard(const CohortProgress& answer, const DeanStudentRow& row);
    const CohortProgress* shown() const;

    platform::ProviderContainer& container_;
    std::string schoolId_;
    std::string schoolName_;
    CohortProgressKey key_;
    bool atRiskOnly_ = false;
    std::string query_;
    std::optional<CohortProgress> last_;
    bool showsGrid_ = false;
    bool rowsPending_ = false;
    int width_ = 0;

    Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Button* export_ = nullptr;
    Gtk::Button* framework_ = nullptr;
    Gtk::Box frame_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::ProgressBar loadingBar_;
    Gtk::Box header_{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::FlowBox filters_;
    Gtk::Box rows_{Gtk::ORIENTATION_VERTICAL, 8};
    platform::SegmentedControl* pivot_ = nullptr;
    Gtk::ComboBoxText course_;
    Gtk::ComboBoxText class_;
    bool classShown_ = false;
    platform::FilterChips* atRiskChip_ = nullptr;
    Gtk::SearchEntry search_;
    std::vector<std::optional<std::string>> courseIds_;
    std::vector<std::optional<int>> years_;
    bool filling_ = false;
    platform::PullToRefresh* pull_ = nullptr;
    platform::ProviderSubscription cohort_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
