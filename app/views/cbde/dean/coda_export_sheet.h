#pragma once
// The sheet in which faculty export competency data for accreditation: a
// PDF report or one of the CSV files, for the cohort as filtered or for one
// student. The server builds the file; the sheet collects the options,
// downloads it and hands it to the export file saver.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/spinner.h>
#include <gtkmm/switch.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/cbde/dean_view_models.h"
#include "app/repositories/cbde/cbde_dean_api.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace platform {
class SegmentedControl;
}

namespace quorvane {

struct CodaExportParams {
    std::string schoolId;
    std::string scopeLabel;
    bool hasEpaDomains = false;
    bool hasMilestones = false;
    std::optional<std::string> courseId;
    std::optional<int> graduationYear;
    DeanPivot pivot = DeanPivot::category;
    std::optional<std::string> studentId;
};

// The formats offered: the Milestone CSV only with periods.
std::vector<CodaExportFormat> codaOfferedFormats(bool hasMilestones);
bool codaGroupByShown(CodaExportFormat format, bool hasEpaDomains, bool forStudent);
bool codaMilestoneOrderShown(CodaExportFormat format, bool hasMilestones);
// The FERPA note; its last sentence follows whether comments are included.
std::string codaFerpaNote(bool includeComments);

class CodaExportSheetView : public Gtk::Box {
public:
    CodaExportSheetView(platform::ProviderContainer& container, CodaExportParams params,
                        std::function<void()> onDone);
    ~CodaExportSheetView() override;

    // What Export asks for with the options as they stand: the Milestone
    // order only while its switch is shown.
    CodaExportRequest request() const;
    platform::Future<void> exportNow();

    CodaExportFormat format() const { return format_; }
    void choose(CodaExportFormat format);
    Gtk::RadioButton* formatButton(CodaExportFormat format);
    platform::SegmentedControl* groupBy() const { return groupBy_; }
    Gtk::Widget& groupByRow() { return groupByRow_; }
    Gtk::Widget& milestoneRow() { return milestoneRow_; }
    Gtk::Switch& milestoneSwitch() { return milestone_; }
    Gtk::Switch& commentsSwitch() { return comments_; }
    Gtk::Label& note() { return note_; }
    Gtk::Label& errorText() { return error_; }
    Gtk::Button& exportButton() { return export_; }
    bool busy() const { return busy_; }

private:
    void reflect();
    void setBusy(bool on);

    platform::ProviderContainer& container_;
    CodaExportParams params_;
    std::function<void()> onDone_;
    CodaExportFormat format_ = CodaExportFormat::pdf;
    DeanPivot pivot_ = DeanPivot::category;
    bool busy_ = false;
    std::vector<std::pair<CodaExportFormat, Gtk::RadioButton*>> formats_;
    Gtk::RadioButton::Group group_;
    platform::SegmentedControl* groupBy_ = nullptr;
    Gtk::Box groupByRow_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Box milestoneRow_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Switch milestone_;
    Gtk::Switch comments_;
    Gtk::Label note_;
    Gtk::Label error_;
    Gtk::Button export_;
    Gtk::Box exportFace_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Spinner spinner_;
    Gtk::Label exportLabel_{"Export"};
    platform::WidgetLifetime lifetime_;
};

struct CodaExportSheet {
    // Opens the sheet over `context`; completes when it closes.
    static platform::Future<void> show(Gtk::Widget& context, platform::ProviderContainer& container,
                                       CodaExportParams params);
};

}  // namespace quorvane
