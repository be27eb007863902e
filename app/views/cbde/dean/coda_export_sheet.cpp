#include "app/views/cbde/dean/coda_export_sheet.h"

#include <gtkmm/image.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include "app/api/cbde_api.h"
#include "app/services/export/export_file_saver.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/state/providers.h"
#include "platform/ui/draggable_sheet.h"
#include "platform/ui/selection_controls.h"
#include "platform/ui/snackbar_host.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;

namespace {

Gtk::Label* codaLine(const std::string& text, const char* cssClass = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (cssClass) l->get_style_context()->add_class(cssClass);
    return l;
}

}  // namespace

std::vector<CodaExportFormat> codaOfferedFormats(bool hasMilestones) {
    std::vector<CodaExportFormat> out;
    for (CodaExportFormat f : kCodaExportFormats)
        if (f != CodaExportFormat::csvMilestones || hasMilestones) out.push_back(f);
    return out;
}

bool codaGroupByShown(CodaExportFormat format, bool hasEpaDomains, bool forStudent) {
    if (!hasEpaDomains) return false;
    return format == CodaExportFormat::csvSummary || format == CodaExportFormat::csvMilestones ||
           (format == CodaExportFormat::pdf && !forStudent);
}

bool codaMilestoneOrderShown(CodaExportFormat format, bool hasMilestones) {
    return hasMilestones && format == CodaExportFormat::csvSignoffs;
}

std::string codaFerpaNote(bool includeComments) {
    return std::string("This file contains student education records protected by FERPA. Your export is logged. ") +
           (includeComments ? "Grader comments are included and may mention clinical detail."
                            : "No case content or patient information is included.");
}

CodaExportSheetView::CodaExportSheetView(platform::ProviderContainer& container, CodaExportParams params,
                                         std::function<void()> onDone)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      container_(container),
      params_(std::move(params)),
      onDone_(std::move(onDone)) {
    set_name("coda-export-sheet");
    set_border_width(16);
    pivot_ = params_.hasEpaDomains ? params_.pivot : DeanPivot::category;
    auto alive = lifetime_.token();

    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_markup("<span size='large' weight='bold'>Export for CODA</span>");
    title->set_xalign(0);
    pack_start(*title, Gtk::PACK_SHRINK);
    auto* scope = codaLine(params_.scopeLabel, "dim-label");
    scope->set_name("coda-scope");
    pack_start(*scope, Gtk::PACK_SHRINK);

    for (CodaExportFormat f : codaOfferedFormats(params_.hasMilestones)) {
        auto* radio = Gtk::make_managed<Gtk::RadioButton>(group_);
        auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        face->pack_start(*codaLine(codaExportLabel(f)), Gtk::PACK_SHRINK);
        face->pack_start(*codaLine(codaExportDescription(f), "dim-label"), Gtk::PACK_SHRINK);
        radio->add(*face);
        radio->set_name("coda-format");
        radio->get_style_context()->add_class("coda-format-option");
        a11y::setName(*radio, std::string(codaExportLabel(f)) + ", " + codaExportDescription(f));
        radio->signal_toggled().connect([this, alive, f, radio] {
            if (alive && radio->get_active()) choose(f);
        });
        formats_.emplace_back(f, radio);
        pack_start(*radio, Gtk::PACK_SHRINK);
    }

    groupBy_ = Gtk::make_managed<platform::SegmentedControl>(platform::SegmentedControl::Params{
        .segments = {{.id = "category", .label = "Procedure category"}, {.id = "epa", .label = "EPA domain"}},
        .selected = deanPivotWire(pivot_),
        .accessibleName = "Group by",
        .minHeight = 36,
        .onChanged = [this, alive](const std::string& id) {
            if (alive && !busy_) pivot_ = deanPivotFromWire(id);
        }});
    groupByRow_.set_name("coda-group-by");
    groupByRow_.pack_start(*codaLine("Group by"), Gtk::PACK_SHRINK);
    groupByRow_.pack_start(*groupBy_, Gtk::PACK_SHRINK);
    groupByRow_.set_no_show_all(true);
    pack_start(groupByRow_, Gtk::PACK_SHRINK);

    milestoneRow_.set_name("coda-milestone-order");
    milestoneRow_.pack_start(*codaLine("Order by Milestone period"), Gtk::PACK_EXPAND_WIDGET);
    a11y::setName(milestone_, "Order by Milestone period");
    milestone_.set_valign(Gtk::ALIGN_CENTER);
    milestoneRow_.pack_start(milestone_, Gtk::PACK_SHRINK);
    milestoneRow_.set_no_show_all(true);
    pack_start(milestoneRow_, Gtk::PACK_SHRINK);

    pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    auto* commentsRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* commentsText = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    commentsText->pack_start(*codaLine("Include grader comments"), Gtk::PACK_SHRINK);
    commentsText->pack_start(*codaLine("Off by default. Comments are faculty narrative and may mention clinical "
                                       "detail; include them only when the recipient needs them.",
                                       "dim-label"),
                             Gtk::PACK_SHRINK);
    commentsRow->pack_start(*commentsText, Gtk::PACK_EXPAND_WIDGET);
    a11y::setName(comments_, "Include grader comments");
    comments_.set_valign(Gtk::ALIGN_CENTER);
    comments_.property_active().signal_changed().connect([this, alive] {
        if (alive) reflect();
    });
    commentsRow->pack_start(comments_, Gtk::PACK_SHRINK);
    pack_start(*commentsRow, Gtk::PACK_SHRINK);

    note_.set_name("coda-ferpa-note");
    note_.set_xalign(0);
    note_.set_line_wrap(true);
    note_.get_style_context()->add_class("dim-label");
    pack_start(note_, Gtk::PACK_SHRINK);
    error_.set_name("coda-error");
    error_.set_xalign(0);
    error_.set_line_wrap(true);
    error_.get_style_context()->add_class("error");
    error_.set_no_show_all(true);
    pack_start(error_, Gtk::PACK_SHRINK);

    export_.set_name("coda-export");
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("document-save-symbolic", Gtk::ICON_SIZE_BUTTON);
    exportFace_.pack_start(*icon, Gtk::PACK_SHRINK);
    spinner_.set_no_show_all(true);
    exportFace_.pack_start(spinner_, Gtk::PACK_SHRINK);
    exportFace_.pack_start(exportLabel_, Gtk::PACK_SHRINK);
    exportFace_.set_halign(Gtk::ALIGN_CENTER);
    export_.add(exportFace_);
    export_.get_style_context()->add_class("suggested-action");
    export_.signal_clicked().connect([this, alive] {
        if (alive && !busy_) exportNow().ignore();
    });
    pack_start(export_, Gtk::PACK_SHRINK);
    reflect();
    show_all();
}

CodaExportSheetView::~CodaExportSheetView() { lifetime_.end(); }

Gtk::RadioButton* CodaExportSheetView::formatButton(CodaExportFormat format) {
    for (auto& [f, b] : formats_)
        if (f == format) return b;
    return nullptr;
}

void CodaExportSheetView::choose(CodaExportFormat format) {
    if (busy_) {
        if (auto* b = formatButton(format_)) b->set_active(true);
        return;
    }
    format_ = format;
    if (auto* b = formatButton(format); b && !b->get_active()) b->set_active(true);
    reflect();
}

void CodaExportSheetView::reflect() {
    const bool group = codaGroupByShown(format_, params_.hasEpaDomains, params_.studentId.has_value());
    groupByRow_.set_visible(group);
    if (group) groupByRow_.show_all();
    const bool order = codaMilestoneOrderShown(format_, params_.hasMilestones);
    milestoneRow_.set_visible(order);
    if (order) milestoneRow_.show_all();
    note_.set_text(codaFerpaNote(comments_.get_active()));
    // The theme's radio dot alone is too faint to tell the chosen format.
    for (auto& [f, b] : formats_) {
        auto style = b->get_style_context();
        if (f == format_)
            style->add_class("coda-format-selected");
        else
            style->remove_class("coda-format-selected");
    }
}

CodaExportRequest CodaExportSheetView::request() const {
    CodaExportRequest r;
    r.schoolId = params_.schoolId;
    r.format = format_;
    r.pivot = pivot_;
    r.studentId = params_.studentId;
    r.courseId = params_.courseId;
    r.graduationYear = params_.graduationYear;
    r.includeComments = comments_.get_active();
    // A switch no longer shown changes nothing in the file.
    r.groupByMilestone = codaMilestoneOrderShown(format_, params_.hasMilestones) && milestone_.get_active();
    return r;
}

void CodaExportSheetView::setBusy(bool on) {
    busy_ = on;
    for (auto& [f, b] : formats_) b->set_sensitive(!on);
    groupBy_->set_sensitive(!on);
    milestone_.set_sensitive(!on);
    comments_.set_sensitive(!on);
    export_.set_sensitive(!on);
    spinner_.set_visible(on);
    if (on) spinner_.start(); else spinner_.stop();
    exportLabel_.set_text(on ? "Preparing\u2026" : "Export");
}

Future<void> CodaExportSheetView::exportNow() {
    auto alive = lifetime_.token();
    setBusy(true);
    error_.set_text("");
    error_.hide();
    std::optional<std::string> failure;
    try {
        auto api = platform::read(container_, cbdeDeanApiProvider);
        auto downloading = api->downloadExport(request());
        CodaExportFile file = co_await std::move(downloading);
        if (!alive) co_return;
        std::optional<platform::ShareOrigin> origin;
        if (Gtk::Widget* top = export_.get_toplevel()) {
            int x = 0, y = 0;
            if (gtk_widget_translate_coordinates(GTK_WIDGET(export_.gobj()), GTK_WIDGET(top->gobj()), 0, 0, &x, &y))
                origin = platform::ShareOrigin{x, y, export_.get_allocated_width(), export_.get_allocated_height()};
        }
        auto saver = platform::read(container_, exportFileSaverProvider);
        const std::string name = file.fileName;
        auto delivering = saver->deliver(*this, std::vector<unsigned char>(file.bytes.begin(), file.bytes.end()), name,
                                         origin, file.mimeType, std::string("CODA competency export"));
        const ExportDelivery delivery = co_await std::move(delivering);
        if (!alive) co_return;
        if (delivery == ExportDelivery::shared) {
            platform::SnackbarHost* host = platform::SnackbarHost::of(*this);
            if (!host) host = platform::SnackbarHost::root();
            if (host) host->showSnackbar({.message = "Export ready"});
            setBusy(false);
            if (onDone_) onDone_();
            co_return;
        }
        // Dismissed: the options stay for another try.
    } catch (const CbdeApiException& e) {
        failure = deanRefusalText(e.status, e.error, "Export failed. Please try again.");
    } catch (...) {
        failure = "Export failed. Please try again.";
    }
    if (!alive) co_return;
    if (failure) {
        error_.set_text(*failure);
        error_.show();
    }
    setBusy(false);
}

Future<void> CodaExportSheet::show(Gtk::Widget& context, platform::ProviderContainer& container,
                                   CodaExportParams params) {
    platform::DraggableSheetOptions options;
    options.title = "Export for CODA";
    options.snaps = {.initial = 0.9, .lowest = 0.5, .highest = 1.0};
    auto showing = platform::showDraggableSheet<bool>(
        context,
        [&container, params](std::shared_ptr<platform::SheetHandle<bool>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::SheetHandle<bool>> weak = handle;
            return Gtk::make_managed<CodaExportSheetView>(container, params, [weak] {
                if (auto h = weak.lock()) h->close(true);
            });
        },
        options);
    co_await std::move(showing);
}

}  // namespace quorvane
