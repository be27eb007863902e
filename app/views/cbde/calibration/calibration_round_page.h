#pragma once
// One calibration round ("/calibration/rounds/:roundId"): the grader's own
// cases, progress and submit; for the round's administrator the graders,
// the cases behind the slots, the report, close and the evidence exports.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/cbde/calibration_models.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace platform {
class PullToRefresh;
}

namespace quorvane {

class PageBar;

// "Rubric v2 · due Mar 5 · results after you submit".
std::string calibrationRoundSummaryLine(const CalibrationRoundSummary& round);
// "Submit my grades", or "Grade all 3 cases to submit".
std::string calibrationSubmitLabel(const CalibrationRoundDetail& detail);
// The close question's body for the graders still open.
std::string calibrationCloseBody(int participants, int submitted);

// A slot's saved grade: not graded, saved or locked.
class CalibrationGradeStatusIcon : public Gtk::Box {
public:
    explicit CalibrationGradeStatusIcon(const CalibrationMyGrade* grade);
    const std::string& label() const { return label_; }

private:
    std::string label_;
};

class CalibrationRoundBody : public Gtk::Box {
public:
    CalibrationRoundBody(platform::ProviderContainer& container, std::string roundId);
    ~CalibrationRoundBody() override;
    // A new answer for the round; the busy flag stays.
    void update(const CalibrationRoundDetail& detail);
    bool busy() const { return busy_; }

    Gtk::Button* submitButton() const { return submit_; }
    Gtk::Button* closeButton() const { return close_; }
    Gtk::Button* exportCsvButton() const { return exportCsv_; }
    Gtk::Button* exportPdfButton() const { return exportPdf_; }
    Gtk::Button* adminReportButton() const { return adminReport_; }
    Gtk::Button* groupResultsButton() const { return groupResults_; }
    Gtk::ProgressBar* progressBar() const { return progress_; }
    // The blind-grading warning while it shows.
    std::optional<std::string> warningText() const;
    std::vector<Gtk::Button*> caseTiles() const { return tiles_; }

    platform::Future<void> submit();
    platform::Future<void> close();
    platform::Future<void> exportAs(std::string format);

private:
    void render();
    void applyBusy();
    void setBusy(bool on);
    Gtk::Widget* graderSection();
    Gtk::Widget* adminSection();
    platform::Future<void> run(std::function<platform::Future<void>()> action, std::string successText);
    void openPath(const std::string& path, bool reloadAfter);

    platform::ProviderContainer& container_;
    std::string roundId_;
    std::optional<CalibrationRoundDetail> detail_;
    bool busy_ = false;
    Gtk::Button* submit_ = nullptr;
    Gtk::Button* close_ = nullptr;
    Gtk::Button* exportCsv_ = nullptr;
    Gtk::Button* exportPdf_ = nullptr;
    Gtk::Button* adminReport_ = nullptr;
    Gtk::Button* groupResults_ = nullptr;
    Gtk::ProgressBar* progress_ = nullptr;
    Gtk::Label* warning_ = nullptr;
    std::vector<Gtk::Button*> tiles_;
    platform::WidgetLifetime lifetime_;
};

class CalibrationRoundPage : public Gtk::Box {
public:
    CalibrationRoundPage(platform::ProviderContainer& container, std::string roundId);
    ~CalibrationRoundPage() override;
    // "loading", "error" or "round".
    std::string shownState() const { return state_; }
    std::string title() const;
    std::string messageText() const;
    CalibrationRoundBody* body() const { return body_; }

private:
    void render();
    platform::ProviderContainer& container_;
    std::string roundId_;
    PageBar* bar_ = nullptr;
    Gtk::Box frame_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Widget* shown_ = nullptr;
    CalibrationRoundBody* body_ = nullptr;
    platform::PullToRefresh* pull_ = nullptr;
    Gtk::Widget* message_ = nullptr;
    std::string state_ = "loading";
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
