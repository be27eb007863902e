#include "app/views/reports/report_content_sheet.h"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include "app/core/errors/snack_bar_messenger.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

platform::Future<std::optional<ReportResult>> SubmitReportAction::submit(std::string details, ReportReason reason,
                                                                         std::string targetId,
                                                                         ReportTargetType targetType) {
    auto self = shared_from_this();
    auto repository = ref().read(reportRepositoryProvider);
    auto pending = repository->reportContent(std::move(details), reason, std::move(targetId), targetType);
    auto result = co_await std::move(pending);
    if (mounted()) setState(result);
    co_return result;
}

const platform::NotifierProvider<SubmitReportAction> submitReportActionProvider("submitReportActionProvider");

std::string ReportContentSheet::reportFailureMessage(std::exception_ptr failure) {
    std::optional<int> status;
    try {
        std::rethrow_exception(failure);
    } catch (const ReportRequestException& e) {
        if (e.message && !e.message->empty()) return *e.message;
        status = e.statusCode;
    } catch (const platform::VexoException& e) {
        if (e.response) status = e.response->statusCode;
    } catch (...) {
    }
    if (status == 400 || status == 422) return "That report couldn't be accepted. Check the reason and try again.";
    if (status == 401 || status == 403) return "You don't have permission to report this.";
    if (status == 404) return "This content is no longer available.";
    if (status == 429) return "You've sent several reports just now. Try again shortly.";
    return "We couldn't submit your report. Please try again.";
}

using platform::watchedSnackbarHost;

platform::Future<void> ReportContentSheet::show(Gtk::Widget& context, platform::ProviderContainer& container,
                                                std::string targetId, ReportTargetType targetType) {
    auto opener = watchedSnackbarHost(platform::SnackbarHost::of(context));
    auto build = [&container, targetId, targetType, opener](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
        auto* sheet = Gtk::make_managed<ReportContentSheet>(container, targetId, targetType, handle);
        sheet->openerHost_ = opener;
        return sheet;
    };
    auto shown = platform::showBottomSheet<bool>(context, build);
    return shown.then([](std::optional<bool>) {});
}

ReportContentSheet::ReportContentSheet(platform::ProviderContainer& container, std::string targetId,
                                       ReportTargetType targetType, std::shared_ptr<platform::DialogHandle<bool>> handle)
    : Glib::ObjectBase("QuorvaneReportContentSheet"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10), container_(container),
      targetId_(std::move(targetId)), targetType_(targetType), handle_(handle) {
    set_name("report-content-sheet");
    set_margin_start(16);
    set_margin_end(16);
    set_margin_top(8);
    set_margin_bottom(16);
    set_size_request(420, -1);
    auto* title = Gtk::make_managed<Gtk::Label>("Report this " + std::string(label(targetType_)));
    title->set_name("report-title");
    title->set_halign(Gtk::ALIGN_START);
    title->get_style_context()->add_class("text-title-large");
    pack_start(*title, Gtk::PACK_SHRINK);
    auto* intro = Gtk::make_managed<Gtk::Label>(
        "Tell us what is wrong. Reports go to the Quorvane team, not to the person who posted.");
    intro->set_line_wrap(true);
    intro->set_halign(Gtk::ALIGN_START);
    intro->set_xalign(0);
    intro->get_style_context()->add_class("dim-label");
    pack_start(*intro, Gtk::PACK_SHRINK);

    Gtk::RadioButton::Group group;
    // A hidden first member, so that no reason is chosen at first.
    auto* none = Gtk::make_managed<Gtk::RadioButton>(group);
    none->set_no_show_all(true);
    none->hide();
    pack_start(*none, Gtk::PACK_SHRINK);
    for (ReportReason r : kReportReasons) {
        auto* option = Gtk::make_managed<Gtk::RadioButton>(group, std::string(label(r)));
        option->set_name("report-reason-" + std::string(wireText(r)));
        if (r == ReportReason::phiExposure) option->get_style_context()->add_class("error");
        option->signal_toggled().connect([this, option, r] {
            if (!option->get_active()) return;
            if (submitting_) return;
            reason_ = r;
            redraw();
        });
        reasons_[r] = option;
        pack_start(*option, Gtk::PACK_SHRINK);
    }

    auto* detailsLabel = Gtk::make_managed<Gtk::Label>("Details (optional)");
    detailsLabel->set_halign(Gtk::ALIGN_START);
    pack_start(*detailsLabel, Gtk::PACK_SHRINK);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_min_content_height(48);
    scroller->set_max_content_height(90);
    scroller->set_shadow_type(Gtk::SHADOW_IN);
    details_ = Gtk::make_managed<Gtk::TextView>();
    details_->set_name("report-details-field");
    details_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    details_->set_accepts_tab(false);
    a11y::setName(*details_, "Details (optional)");
    scroller->add(*details_);
    pack_start(*scroller, Gtk::PACK_SHRINK);
    counter_ = Gtk::make_managed<Gtk::Label>("0/2000");
    counter_->set_halign(Gtk::ALIGN_END);
    counter_->get_style_context()->add_class("dim-label");
    pack_start(*counter_, Gtk::PACK_SHRINK);
    details_->get_buffer()->signal_changed().connect([this] {
        auto buffer = details_->get_buffer();
        const int chars = buffer->get_char_count();
        if (chars > static_cast<int>(kMaxDetails)) {
            auto from = buffer->get_iter_at_offset(static_cast<int>(kMaxDetails));
            buffer->erase(from, buffer->end());
            return;
        }
        counter_->set_text(std::to_string(chars) + "/" + std::to_string(kMaxDetails));
    });

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_halign(Gtk::ALIGN_END);
    cancel_ = Gtk::make_managed<Gtk::Button>("Cancel");
    cancel_->set_name("report-cancel-button");
    cancel_->set_relief(Gtk::RELIEF_NONE);
    cancel_->signal_clicked().connect([this] {
        if (submitting_) return;
        if (auto h = handle_.lock()) h->close(false);
    });
    row->pack_start(*cancel_, Gtk::PACK_SHRINK);
    submitSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    row->pack_start(*submitSlot_, Gtk::PACK_SHRINK);
    pack_start(*row, Gtk::PACK_SHRINK);
    show_all();
    redraw();
}

ReportContentSheet::~ReportContentSheet() { lifetime_.end(); }

void ReportContentSheet::choose(ReportReason reason) { reasons_.at(reason)->set_active(true); }

void ReportContentSheet::redraw() {
    for (auto& [r, option] : reasons_) option->set_sensitive(!submitting_);
    details_->set_sensitive(!submitting_);
    cancel_->set_sensitive(!submitting_);
    if (submit_) platform::discardChild(*submitSlot_, *submit_);
    const bool enabled = reason_ && !submitting_;
    submit_ = Gtk::make_managed<MButton>(MButton::Params{
        .label = "Submit",
        .onPressed = enabled ? std::function<void()>([this] { submit(); }) : std::function<void()>(),
        .variant = MButtonVariant::primary,
        .loading = submitting_,
        .key = "report-submit-button"});
    submitSlot_->pack_start(*submit_, Gtk::PACK_SHRINK);
    submit_->show_all();
}

void ReportContentSheet::submit() {
    if (!reason_ || submitting_) return;
    // Taken now: the notices still show after the sheet has closed; the
    // host is forgotten if it goes first.
    platform::SnackbarHost* own = platform::SnackbarHost::of(*this);
    auto host = own ? watchedSnackbarHost(own) : openerHost_;
    if (!host) host = watchedSnackbarHost(platform::SnackbarHost::root());
    std::weak_ptr<platform::DialogHandle<bool>> handle = handle_;
    submitting_ = true;
    redraw();
    auto alive = lifetime_.token();
    auto notify = [host](const std::string& message, SnackBarColor color) {
        if (!*host) return;
        WidgetSnackBarContext where(**host);
        if (SnackBarHost* messenger = where.nearestSnackBarMessenger())
            messenger->showSnackBar(SnackBarRequest{message, color, std::chrono::milliseconds(4000)});
    };
    auto action = platform::notifier(container_, submitReportActionProvider);
    auto pending = action->submit(details_->get_buffer()->get_text(), *reason_, targetId_, targetType_);
    pending.onResult([this, alive, handle, notify, action](const std::optional<ReportResult>* result,
                                                           std::exception_ptr failure) {
        (void)action;
        if (failure) {
            if (alive) {
                submitting_ = false;
                redraw();
            }
            notify(reportFailureMessage(failure), SnackBarColor::danger);
            return;
        }
        if (!result || !*result) {
            if (alive) {
                submitting_ = false;
                redraw();
            }
            notify(kUnreachable, SnackBarColor::danger);
            return;
        }
        if (auto h = handle.lock()) h->close(true);
        notify((*result)->alreadyReported ? kAlready : kSubmitted, SnackBarColor::success);
    });
}

}  // namespace quorvane
