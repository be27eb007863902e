#include "app/views/bug_report/bug_report_dialog.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>
#include <gdkmm/general.h>
#include <gdkmm/pixbufloader.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <algorithm>
#include <cmath>

#include "app/core/errors/developer_log.h"
#include "app/views/shared/support/support_confirmation_copy.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/error_reporting/error_kinds.h"
#include "app/services/error_reporting/route_template.h"
#include "app/views/bug_report/bug_report.h"
#include "app/views/launcher/floating_launcher.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_card.h"
#include "app/widgets/quorvane/m_chip.h"
#include "platform/async/best_effort.h"
#include "platform/async/event_loop.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/selection_controls.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/ui_styles.h"
#include "platform/async/lifetime.h"
#include "platform/ui/widget_watch.h"
#include "platform/base/ascii.h"

namespace quorvane {

using platform::Future;

namespace {

bool& dialogFlag() {
    static bool open = false;
    return open;
}

Gtk::Widget* findNamed(Gtk::Widget* w, const std::string& name) {
    if (!w) return nullptr;
    if (w->get_name() == name) return w;
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children())
            if (Gtk::Widget* found = findNamed(child, name)) return found;
    return nullptr;
}

// What the window shows of the widget, one pixel per logical pixel, as PNG:
// read back from the drawn frame, so it is what the member sees.
std::vector<std::uint8_t> renderLogicalPng(Gtk::Widget& widget) {
    std::vector<std::uint8_t> png;
    const int w = widget.get_allocated_width();
    const int h = widget.get_allocated_height();
    Gtk::Widget* top = widget.get_toplevel();
    if (w <= 0 || h <= 0 || !top || !top->get_window()) return png;
    int x = 0, y = 0;
    if (!widget.translate_coordinates(*top, 0, 0, x, y)) return png;
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(top->get_window()->gobj(), x, y, w, h);
    if (!shot) return png;
    GdkPixbuf* logical = shot;
    if (gdk_pixbuf_get_width(shot) != w || gdk_pixbuf_get_height(shot) != h) {
        logical = gdk_pixbuf_scale_simple(shot, w, h, GDK_INTERP_BILINEAR);
        g_object_unref(shot);
    }
    if (!logical) return png;
    gchar* buffer = nullptr;
    gsize size = 0;
    if (gdk_pixbuf_save_to_buffer(logical, &buffer, &size, "png", nullptr, nullptr) && buffer)
        png.assign(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + size);
    g_free(buffer);
    g_object_unref(logical);
    return png;
}

std::string textOfUtf8Prefix(const std::string& text, long count) {
    const char* end = g_utf8_offset_to_pointer(text.c_str(), count);
    return text.substr(0, static_cast<std::size_t>(end - text.c_str()));
}

void showPlainSnackbar(Gtk::Widget& near, const std::string& text) {
    // Dialogs sit above the page's messenger: the window's own takes it then.
    platform::SnackbarHost* host = platform::SnackbarHost::of(near);
    if (!host) host = platform::SnackbarHost::root();
    if (host) {
        platform::SnackbarOptions options;
        options.message = text;
        host->showSnackbar(std::move(options));
    }
}

std::string statusLine(const BugReportAttachmentItem& item) {
    const std::string size = formatAttachmentSize(item.sizeBytes);
    switch (item.status) {
        case BugReportAttachmentStatus::staged: return size + " · Attached, sends with your report";
        case BugReportAttachmentStatus::uploading:
            return size + " · Uploading " + std::to_string(static_cast<int>(item.progress * 100 + 0.5)) + "%";
        case BugReportAttachmentStatus::done: return size + " · Uploaded";
        case BugReportAttachmentStatus::failed: break;
    }
    return item.errorMessage.value_or(BugReportAttachmentException::kUploadFailedText);
}

Gtk::Label* mutedLabel(const std::string& text, const char* name = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    l->get_style_context()->add_class("dim-label");
    if (name) l->set_name(name);
    return l;
}

constexpr int kPreviewSide = 40;

// The tiles' cards and the screenshot warning in the theme's colours.
void ensureDialogStyles() {
    static bool done = false;
    if (done) return;
    done = platform::addStylesAboveTheme(
        ".m-card.bug-report-tile { border-radius: 8px; }\n"
        ".m-card.bug-report-tile.failed { border-color: alpha(@error, 0.6); }\n"
        ".bug-report-tile image.done { color: @app_success; }\n"
        ".bug-report-tile image.failed { color: @error; }\n"
        ".bug-report-tile image.kind { color: @on_surface_variant; }\n"
        ".bug-report-tile label.error { color: @error; }\n"
        ".warning-text label, .warning-text image { color: @app_warning_text; }\n");
}

// The screenshot's preview: already cropped to the square, drawn with
// rounded corners.
class TilePreview : public Gtk::DrawingArea {
public:
    explicit TilePreview(Glib::RefPtr<Gdk::Pixbuf> picture) : picture_(std::move(picture)) {
        set_size_request(kPreviewSide, kPreviewSide);
        set_halign(Gtk::ALIGN_START);
        set_valign(Gtk::ALIGN_CENTER);
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        if (!picture_) return true;
        roundedRectPath(cr, 0, 0, kPreviewSide, kPreviewSide, 4);
        cr->clip();
        Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
        cr->paint();
        return true;
    }

private:
    Glib::RefPtr<Gdk::Pixbuf> picture_;
};

class BugReportDialogView : public Gtk::Box {
public:
    // The form's height until the window is known, the least it takes, and
    // what the dialog around the form takes of the window's height: its
    // title block and buttons, its padding and a margin above and below.
    static constexpr int kFormHeight = 520;
    static constexpr int kSmallestForm = 320;
    static constexpr int kDialogChrome = 224;

    BugReportDialogView(platform::ProviderContainer& container, std::shared_ptr<platform::DialogHandle<bool>> handle,
                        std::optional<AttachmentFile> screenshot, std::string routePath, platform::WidgetWatch context)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
          container_(container),
          handle_(std::move(handle)),
          screenshot_(std::move(screenshot)),
          routePath_(std::move(routePath)),
          context_(std::move(context)) {
        set_name("bug_report_dialog");
        set_size_request(440, -1);
        subscription_ = platform::listen(container_, bugReportProvider,
                                         lifetime_.guard([this](const auto*, const auto&) { refresh(); }));
        report_ = platform::notifier(container_, bugReportProvider);
        build();
        refresh();
        show_all();
        refreshVisibility();
    }
    ~BugReportDialogView() override {
        lifetime_.end();
        subscription_.close();
    }

private:
    void build() {
        pack_start(*mutedLabel("Help us fix this"), Gtk::PACK_SHRINK);
        pack_start(*mutedLabel("Please don't include patient names, faces, or other identifiers.",
                               BugReportDialog::kPrivacyNotice),
                   Gtk::PACK_SHRINK);
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller->set_propagate_natural_height(true);
        scroller->set_max_content_height(kFormHeight);
        auto* form = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
        scroller->add(*form);
        pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
        // The form grows with the window, so at the usual sizes the picture
        // of the screen and its tick stand above the fold, not under it. Its
        // wrapped lines are measured at the width they have.
        signal_size_allocate().connect([this, scroller, form](Gtk::Allocation&) {
            const Gtk::Widget* top = get_toplevel();
            const int width = scroller->get_allocated_width();
            if (!top || !top->get_is_toplevel() || width <= 1) return;
            const int room = std::max(kSmallestForm, top->get_allocated_height() - kDialogChrome);
            int minimum = 0, natural = 0;
            form->get_preferred_height_for_width(width, minimum, natural);
            const int shown = std::min(natural, room);
            if (room == scroller->get_max_content_height() && shown == scroller->get_min_content_height()) return;
            Glib::signal_idle().connect_once(lifetime_.guard([scroller, room, shown] {
                scroller->set_min_content_height(-1);
                scroller->set_max_content_height(room);
                scroller->set_min_content_height(shown);
            }));
        });

        if (!routePath_.empty()) {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
            row->set_name(BugReportDialog::kRoutePath);
            row->pack_start(*Gtk::make_managed<Gtk::Image>("mark-location-symbolic", Gtk::ICON_SIZE_MENU),
                            Gtk::PACK_SHRINK);
            auto* text = Gtk::make_managed<Gtk::Label>("Screen: " + routePath_);
            text->set_ellipsize(Pango::ELLIPSIZE_END);
            text->set_xalign(0);
            row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
            form->pack_start(*row, Gtk::PACK_SHRINK);
        }
        auto* howBad = Gtk::make_managed<Gtk::Label>("How bad is it?");
        howBad->set_xalign(0);
        form->pack_start(*howBad, Gtk::PACK_SHRINK);
        MChoiceChips::Params chips;
        chips.options = {{"annoying", "Annoying", "face-sad-symbolic"},
                         {"blocking", "Can't do my work", "action-unavailable-symbolic"},
                         {"critical", "Data might be wrong", "dialog-warning-symbolic"}};
        chips.selected = severity_;
        chips.accessibleName = "How bad is it?";
        chips.onChanged = [this](const std::optional<std::string>& id) {
            if (id) severity_ = *id;
        };
        severity_chips_ = Gtk::make_managed<MChoiceChips>(std::move(chips));
        severity_chips_->set_name(BugReportDialog::kSeverity);
        // Amber, then the error colour faded, then the error colour itself.
        tintMChip(*severity_chips_->chip("annoying"), "app-warning", "@app_warning");
        tintMChip(*severity_chips_->chip("blocking"), "error-70", "@error", 0.7);
        tintMChip(*severity_chips_->chip("critical"), "error", "@error");
        form->pack_start(*severity_chips_, Gtk::PACK_SHRINK);

        InputField::Params what;
        what.label = "What happened?";
        what.hint = "Describe the issue...";
        what.minLines = 3;
        what.maxLines = 5;
        what.hintFontSize = 16;
        what.key = BugReportDialog::kWhatHappened;
        what.validator = [this](const std::string& text) -> std::optional<std::string> {
            return checkWhatHappened(text);
        };
        what_ = Gtk::make_managed<InputField>(std::move(what));
        form->pack_start(*what_, Gtk::PACK_SHRINK);
        form->pack_start(
            *mutedLabel("Tap the mic on your keyboard to talk instead of type. Please don't include patient names."),
            Gtk::PACK_SHRINK);
        InputField::Params trying;
        trying.label = "What were you trying to do? (optional)";
        trying.hint = "e.g., View cases in the feed";
        trying.minLines = 2;
        trying.maxLines = 3;
        trying.hintFontSize = 16;
        trying.key = BugReportDialog::kWhatTrying;
        trying_ = Gtk::make_managed<InputField>(std::move(trying));
        form->pack_start(*trying_, Gtk::PACK_SHRINK);

        attachments_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
        form->pack_start(*attachments_, Gtk::PACK_SHRINK);

        auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        actions->set_halign(Gtk::ALIGN_END);
        cancel_ = Gtk::make_managed<Gtk::Button>("Cancel");
        cancel_->set_name(BugReportDialog::kCancelButton);
        cancel_->signal_clicked().connect([this] { handle_->close(false); });
        submit_ = Gtk::make_managed<Gtk::Button>();
        submit_->set_name(BugReportDialog::kSubmitButton);
        // The design system's primary button, not the toolkit's blue.
        submit_->get_style_context()->add_class("m-button");
        submit_->get_style_context()->add_class("primary");
        submitLabel_ = Gtk::make_managed<Gtk::Label>("Submit Bug");
        submitSpinner_ = Gtk::make_managed<Gtk::Spinner>();
        auto* submitBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        submitBox->pack_start(*submitLabel_, Gtk::PACK_SHRINK);
        submitBox->pack_start(*submitSpinner_, Gtk::PACK_SHRINK);
        submit_->add(*submitBox);
        submit_->signal_clicked().connect([this] { submit(); });
        actions->pack_start(*cancel_, Gtk::PACK_SHRINK);
        actions->pack_start(*submit_, Gtk::PACK_SHRINK);
        pack_start(*actions, Gtk::PACK_SHRINK);
    }

    std::optional<std::string> checkWhatHappened(const std::string& text) const {
        const bool words = !platform::asciiTrim(text).empty();
        if (words) return std::nullopt;
        for (const auto& a : report_->state().attachments)
            if (a.status != BugReportAttachmentStatus::failed) return std::nullopt;
        return std::string("Tell us what happened, or attach a screenshot");
    }

    const BugReportAttachmentItem* screenshotItem() const {
        if (!screenshot_) return nullptr;
        for (const auto& a : report_->state().attachments)
            if (a.file.sameFileAs(*screenshot_)) return &a;
        return nullptr;
    }

    void refresh() {
        if (!report_ || !report_->mounted()) return;
        const BugReportState& s = report_->state();
        const bool uploading = s.hasUploadsInProgress();
        cancel_->set_sensitive(!s.isLoading);
        submit_->set_sensitive(!s.isLoading && !uploading);
        submitLabel_->set_text(uploading ? "Waiting for uploads…" : "Submit Bug");
        submit_->get_accessible()->set_name(submitLabel_->get_text());
        if (s.isLoading) submitSpinner_->start(); else submitSpinner_->stop();
        rebuildAttachments(s);
        refreshVisibility();
    }

    void refreshVisibility() {
        const bool loading = report_ && report_->mounted() && report_->state().isLoading;
        submitLabel_->set_visible(!loading);
        submitSpinner_->set_visible(loading);
    }

    void rebuildAttachments(const BugReportState& s) {
        for (Gtk::Widget* child : attachments_->get_children()) delete child;
        if (s.attachmentsUnavailable) {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
            row->set_name(BugReportDialog::kUnavailable);
            row->pack_start(*Gtk::make_managed<Gtk::Image>("dialog-information-symbolic", Gtk::ICON_SIZE_MENU),
                            Gtk::PACK_SHRINK);
            row->pack_start(*Gtk::make_managed<Gtk::Label>("Attachments are temporarily unavailable"), Gtk::PACK_SHRINK);
            attachments_->pack_start(*row, Gtk::PACK_SHRINK);
            attachments_->show_all();
            return;
        }
        auto* heading = Gtk::make_managed<Gtk::Label>("Attachments (optional)");
        heading->set_xalign(0);
        attachments_->pack_start(*heading, Gtk::PACK_SHRINK);
        const bool full = s.attachments.size() >= static_cast<std::size_t>(kBugReportMaxAttachments);
        auto* attach = Gtk::make_managed<Gtk::Button>();
        attach->set_name(BugReportDialog::kAttachButton);
        attach->set_size_request(48, 48);
        if (isPicking_) {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->start();
            attach->add(*spinner);
        } else {
            attach->set_label(full ? "Up to 5 files attached" : "Attach screenshot or recording");
            attach->set_image_from_icon_name("mail-attachment-symbolic");
            attach->set_always_show_image(true);
        }
        attach->set_sensitive(!s.isLoading && !isPicking_ && !full);
        attach->signal_clicked().connect([this] { pickAttachments(); });
        attachments_->pack_start(*attach, Gtk::PACK_SHRINK);
        attachments_->pack_start(
            *mutedLabel("Tip: record your screen with your phone or computer first, then attach it here."),
            Gtk::PACK_SHRINK);
        if (screenshot_) buildScreenshotRow(s);
        for (const auto& item : s.attachments) {
            if (screenshot_ && item.file.sameFileAs(*screenshot_)) continue;
            attachments_->pack_start(*tile(item, item.name, s.isLoading), Gtk::PACK_SHRINK);
        }
        attachments_->show_all();
    }

    // The window's picture: its warning, then its tile with the preview,
    // sent only when ticked.
    void buildScreenshotRow(const BugReportState& s) {
        auto* warning = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        warning->set_name(BugReportDialog::kScreenshotWarning);
        warning->get_style_context()->add_class("warning-text");
        warning->pack_start(*Gtk::make_managed<Gtk::Image>("dialog-warning-symbolic", Gtk::ICON_SIZE_MENU),
                            Gtk::PACK_SHRINK);
        auto* text = Gtk::make_managed<Gtk::Label>(
            "Check the screenshot for identifying details before sending. Remove it if you are unsure.");
        text->set_line_wrap(true);
        text->set_xalign(0);
        warning->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        attachments_->pack_start(*warning, Gtk::PACK_SHRINK);

        const BugReportAttachmentItem* item = screenshotItem();
        auto* include = Gtk::make_managed<Gtk::CheckButton>("Include this screenshot");
        include->set_name(BugReportDialog::kIncludeScreenshot);
        include->set_active(item != nullptr);
        include->set_sensitive(!s.isLoading && (item != nullptr || s.attachments.size() < 5u));
        include->signal_toggled().connect([this, include] { toggleScreenshot(include->get_active()); });
        Gtk::Widget* shotTile = nullptr;
        if (item) {
            shotTile = tile(*item, "Screenshot of this screen", s.isLoading, include);
        } else {
            // Not attached yet: the picture and its size, and the box to tick.
            std::int64_t size = 0;
            platform::bestEffort("screenshot size read", [&] { size = screenshot_->readSize(); });
            shotTile = tileFrame(nullptr, "Screenshot of this screen", formatAttachmentSize(size), include, false);
        }
        shotTile->set_name(BugReportDialog::kScreenshotTile);
        attachments_->pack_start(*shotTile, Gtk::PACK_SHRINK);
    }

    void toggleScreenshot(bool on) {
        if (!screenshot_ || !report_->mounted()) return;
        const BugReportAttachmentItem* item = screenshotItem();
        // Deferred: the toggle's own row is rebuilt by the change.
        if (on && !item) {
            AttachmentFile shot = *screenshot_;
            platform::EventLoop::current().post(lifetime_.guard([this, shot] {
                auto messages = report_->addFiles({shot}, true);
                if (!messages.empty()) showMessages(messages);
            }));
        } else if (!on && item) {
            const std::string id = item->id;
            platform::EventLoop::current().post(lifetime_.guard([this, id] { report_->removeAttachment(id); }));
        }
    }

    // The card of one tile: the preview (or the status icon), the title, the
    // status line and `extra` under it; read as one node by assistive
    // technology, only its controls reachable inside it.
    MCard* tileFrame(const BugReportAttachmentItem* item, const std::string& title, const std::string& status,
                     Gtk::Widget* extra, bool failed) {
        ensureDialogStyles();
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        row->set_name("bug_report_tile_row");
        const bool withPreview = preview_ && (!item || (screenshot_ && item->file.sameFileAs(*screenshot_)));
        if (withPreview) {
            auto* picture = Gtk::make_managed<TilePreview>(preview_);
            picture->set_name(BugReportDialog::kScreenshotPreview);
            row->pack_start(*picture, Gtk::PACK_SHRINK);
        } else {
            const auto status = item ? item->status : BugReportAttachmentStatus::staged;
            const char* icon = status == BugReportAttachmentStatus::done     ? "emblem-ok-symbolic"
                               : status == BugReportAttachmentStatus::failed ? "dialog-error-symbolic"
                               : item && item->isVideo()                     ? "camera-video-symbolic"
                                                                             : "image-x-generic-symbolic";
            auto* image = Gtk::make_managed<Gtk::Image>();
            image->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
            image->set_pixel_size(20);
            image->set_name("bug_report_tile_icon");
            image->get_style_context()->add_class(status == BugReportAttachmentStatus::done     ? "done"
                                                  : status == BugReportAttachmentStatus::failed ? "failed"
                                                                                                : "kind");
            image->set_valign(Gtk::ALIGN_CENTER);
            row->pack_start(*image, Gtk::PACK_SHRINK);
        }
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        column->set_valign(Gtk::ALIGN_CENTER);
        auto* name = Gtk::make_managed<Gtk::Label>(title);
        name->set_ellipsize(Pango::ELLIPSIZE_END);
        name->set_xalign(0);
        column->pack_start(*name, Gtk::PACK_SHRINK);
        auto* line = Gtk::make_managed<Gtk::Label>(status);
        line->set_name("bug_report_attachment_status");
        line->set_xalign(0);
        line->set_line_wrap(true);
        line->set_lines(2);
        line->set_ellipsize(Pango::ELLIPSIZE_END);
        if (failed) line->get_style_context()->add_class("error");
        column->pack_start(*line, Gtk::PACK_SHRINK);
        if (extra) column->pack_start(*extra, Gtk::PACK_SHRINK);
        row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
        auto* card = Gtk::make_managed<MCard>(MCard::Params{.child = row, .padding = EdgeInsets::only(12, 4, 0, 4)});
        card->setCornerRadius(8);
        card->get_style_context()->add_class("bug-report-tile");
        if (failed) card->get_style_context()->add_class("failed");
        a11y::merge(*card, title + ", " + status);
        return card;
    }

    Gtk::Widget* tile(const BugReportAttachmentItem& item, const std::string& title, bool submitting,
                      Gtk::Widget* extra = nullptr) {
        const bool failed = item.status == BugReportAttachmentStatus::failed;
        Gtk::ProgressBar* bar = nullptr;
        if (item.status == BugReportAttachmentStatus::uploading) {
            bar = Gtk::make_managed<Gtk::ProgressBar>();
            bar->set_fraction(item.progress);
            bar->set_size_request(-1, 4);
            bar->get_accessible()->set_name(("Uploading " + title).c_str());
            const std::string percent = std::to_string(static_cast<int>(item.progress * 100 + 0.5)) + "%";
            bar->get_accessible()->set_description(percent.c_str());
        }
        Gtk::Widget* under = extra;
        if (bar && extra) {
            auto* both = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
            both->pack_start(*bar, Gtk::PACK_SHRINK);
            both->pack_start(*extra, Gtk::PACK_SHRINK);
            under = both;
        } else if (bar) {
            under = bar;
        }
        MCard* card = tileFrame(&item, title, statusLine(item), under, failed);
        card->set_name(BugReportDialog::kTile);
        auto* row = dynamic_cast<Gtk::Box*>(findNamed(card, "bug_report_tile_row"));
        const std::string id = item.id;
        if (failed) {
            auto* retry = Gtk::make_managed<Gtk::Button>();
            retry->set_image_from_icon_name("view-refresh-symbolic");
            retry->set_tooltip_text("Retry upload of " + title);
            retry->get_accessible()->set_name("Retry upload of " + title);
            retry->set_name("bug_report_retry_button");
            retry->set_size_request(48, 48);
            retry->set_valign(Gtk::ALIGN_CENTER);
            retry->set_relief(Gtk::RELIEF_NONE);
            retry->set_sensitive(!submitting);
            retry->signal_clicked().connect([this, id] {
                platform::EventLoop::current().post(lifetime_.guard([this, id] { report_->retryAttachment(id); }));
            });
            row->pack_start(*retry, Gtk::PACK_SHRINK);
        }
        auto* remove = Gtk::make_managed<Gtk::Button>();
        remove->set_image_from_icon_name("window-close-symbolic");
        remove->set_tooltip_text("Remove " + title);
        remove->get_accessible()->set_name("Remove " + title);
        remove->set_name("bug_report_remove_button");
        remove->set_size_request(48, 48);
        remove->set_valign(Gtk::ALIGN_CENTER);
        remove->set_relief(Gtk::RELIEF_NONE);
        remove->set_sensitive(!submitting);
        remove->signal_clicked().connect([this, id] {
            platform::EventLoop::current().post(lifetime_.guard([this, id] { report_->removeAttachment(id); }));
        });
        row->pack_start(*remove, Gtk::PACK_SHRINK);
        return card;
    }

    void showMessages(const std::vector<std::string>& messages) {
        std::string joined;
        for (const auto& m : messages) joined += (joined.empty() ? "" : " ") + m;
        showPlainSnackbar(*this, joined);
    }

    void pickAttachments() {
        if (isPicking_) return;
        const int count = static_cast<int>(report_->state().attachments.size());
        if (count >= kBugReportMaxAttachments) {
            showPlainSnackbar(*this, "You can attach up to 5 files.");
            return;
        }
        isPicking_ = true;
        refresh();
        runPick(this, lifetime_.token(), kBugReportMaxAttachments - count).ignore();
    }

    static Future<void> runPick(BugReportDialogView* self, platform::WidgetLifetime::Token alive, int room) {
        std::vector<AttachmentFile> files;
        bool failed = false;
        try {
            auto picker = platform::read(self->container_, bugReportMediaPickerProvider);
            auto picking = picker->pick(*self, room);
            files = co_await std::move(picking);
        } catch (...) {
            DeveloperLog::write(LogLevel::warning, "[bugReport] Attachment picker failed: " +
                                                       runtimeTypeNameOf(std::current_exception()));
            failed = true;
        }
        if (!alive) co_return;
        self->isPicking_ = false;
        self->refresh();
        if (failed) {
            showPlainSnackbar(*self, "Couldn't open your files. Please try again.");
            co_return;
        }
        if (files.empty()) co_return;
        auto messages = self->report_->addFiles(files);
        if (!messages.empty()) self->showMessages(messages);
    }

    void submit() {
        if (!what_->validate()) return;
        int width = 0, height = 0;
        if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
            width = window->get_allocated_width();
            height = window->get_allocated_height();
        }
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        runSubmit(this, lifetime_.token(), size, BugReportDialog::describeWithRoute(what_->text(), routePath_),
                  trying_->text())
            .ignore();
    }

    static Future<void> runSubmit(BugReportDialogView* self, platform::WidgetLifetime::Token alive, std::string size,
                                  std::string what, std::string trying) {
        std::shared_ptr<BugReport> report = self->report_;
        auto sending = report->submitBugReport(size, self->severity_, what, trying);
        std::optional<SupportSubmissionResult> result = co_await std::move(sending);
        if (!alive) co_return;
        if (!result) {
            auto cleaned = BugReportDialog::_sanitizeError(report->state().error);
            CDialog alert{.title = "Error",
                          .content = cleaned ? "Couldn't submit your report. " + *cleaned + " Your report is still here."
                                             : "Something went wrong. Your report is still here, so you can try again.",
                          .type = DialogType::alert,
                          .confirmLabel = std::string("OK")};
            alert.show(*self).ignore();
            co_return;
        }
        std::optional<UserModel> member = platform::read(self->container_, currentUserProvider);
        const std::string copy =
            supportConfirmationCopy(member ? member->email : std::nullopt, "bug", result->triage);
        platform::WidgetWatch context = self->context_;
        auto handle = self->handle_;
        handle->close(true);  // destroys this view
        if (Gtk::Widget* on = context.get()) {
            CDialog thanks{.title = "Thanks, we've got it",
                           .content = copy,
                           .type = DialogType::alert,
                           .confirmLabel = std::string("OK")};
            thanks.show(*on).ignore();
        }
    }

public:
    void setPreview(Glib::RefPtr<Gdk::Pixbuf> preview) {
        preview_ = std::move(preview);
        refresh();
    }

private:
    platform::ProviderContainer& container_;
    std::shared_ptr<platform::DialogHandle<bool>> handle_;
    std::optional<AttachmentFile> screenshot_;
    std::string routePath_;
    platform::WidgetWatch context_;
    std::string severity_ = "annoying";
    bool isPicking_ = false;
    Glib::RefPtr<Gdk::Pixbuf> preview_;
    std::shared_ptr<BugReport> report_;
    platform::ProviderSubscription subscription_;
    platform::ChoiceChips* severity_chips_ = nullptr;
    InputField* what_ = nullptr;
    InputField* trying_ = nullptr;
    Gtk::Box* attachments_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    Gtk::Button* submit_ = nullptr;
    Gtk::Label* submitLabel_ = nullptr;
    Gtk::Spinner* submitSpinner_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

Glib::RefPtr<Gdk::Pixbuf> previewOf(const AttachmentFile& shot) {
    try {
        if (!shot.bytes) return {};
        auto loader = Gdk::PixbufLoader::create();
        loader->write(shot.bytes->data(), shot.bytes->size());
        loader->close();
        auto full = loader->get_pixbuf();
        if (!full || full->get_width() <= 0) return {};
        if (full->get_height() <= 0) return {};
        // Cropped to fill the square: the shorter side fits, the longer one is cut in the middle.
        const double scale = std::max(static_cast<double>(kPreviewSide) / full->get_width(),
                                      static_cast<double>(kPreviewSide) / full->get_height());
        const int width = std::max(kPreviewSide, static_cast<int>(std::ceil(full->get_width() * scale)));
        const int height = std::max(kPreviewSide, static_cast<int>(std::ceil(full->get_height() * scale)));
        auto scaled = full->scale_simple(width, height, Gdk::INTERP_BILINEAR);
        if (!scaled) return {};
        return Gdk::Pixbuf::create_subpixbuf(scaled, (width - kPreviewSide) / 2, (height - kPreviewSide) / 2,
                                             kPreviewSide, kPreviewSide)
            ->copy();
    } catch (...) {
        return {};
    }
}

Future<void> runOpen(platform::WidgetWatch context, std::string routePath, platform::ProviderContainer* container) {
    struct ClearFlag {
        ~ClearFlag() { dialogFlag() = false; }
    } clear;
    std::function<Future<std::optional<AttachmentFile>>()> take = [context]() -> Future<std::optional<AttachmentFile>> {
        if (Gtk::Widget* w = context.get()) return captureAppScreenshot(*w);
        return platform::makeReadyFuture(std::optional<AttachmentFile>());
    };
    // The launcher of the window the dialog opens over hides while the screen is taken.
    std::shared_ptr<FloatingLauncherSuppression> suppression;
    if (container)
        suppression = floatingLauncherSuppressionOf(container);
    else if (Gtk::Widget* w = context.get())
        suppression = floatingLauncherSuppressionNear(*w);
    if (!suppression) suppression = std::make_shared<FloatingLauncherSuppression>();
    auto taking = suppression->hiddenWhile<std::optional<AttachmentFile>>(take);
    std::optional<AttachmentFile> screenshot = co_await std::move(taking);
    Gtk::Widget* on = context.get();
    if (!on || !context.mounted()) co_return;
    if (!container) {
        platform::Router* router = platform::routerOf(*on);
        container = router ? router->container() : nullptr;
    }
    if (!container) co_return;
    const std::optional<std::string> pattern = routePath.empty() ? std::nullopt : routeTemplateOf(routePath);
    const std::string shownRoute = pattern.value_or("");
    Glib::RefPtr<Gdk::Pixbuf> preview = screenshot ? previewOf(*screenshot) : Glib::RefPtr<Gdk::Pixbuf>();
    platform::DialogBuilder<bool> build = [container, screenshot, shownRoute, context,
                                           preview](std::shared_ptr<platform::DialogHandle<bool>> handle) {
        auto* view = Gtk::make_managed<BugReportDialogView>(*container, handle, screenshot, shownRoute, context);
        if (preview) view->setPreview(preview);
        return view;
    };
    auto showing = platform::showDialog<bool>(*on, build, platform::DialogOptions{"Report a Bug"});
    co_await std::move(showing);
}

}  // namespace

Future<std::vector<AttachmentFile>> BugReportMediaPicker::pick(Gtk::Widget& context, int maxFiles) {
    if (maxFiles <= 0) return platform::makeReadyFuture(std::vector<AttachmentFile>{});
    auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel());
    auto chooser = Gtk::FileChooserNative::create("Attach screenshot or recording", Gtk::FILE_CHOOSER_ACTION_OPEN,
                                                  "Attach", "Cancel");
    if (window) chooser->set_transient_for(*window);
    chooser->set_modal(true);
    chooser->set_select_multiple(maxFiles > 1);
    auto media = Gtk::FileFilter::create();
    media->set_name("Images and videos");
    for (const char* type : {"image/png", "image/jpeg", "image/heic", "image/webp", "video/mp4", "video/quicktime"})
        media->add_mime_type(type);
    chooser->add_filter(media);
    auto images = Gtk::FileFilter::create();
    images->set_name("Images");
    images->add_pixbuf_formats();
    chooser->add_filter(images);
    auto promise = std::make_shared<platform::Promise<std::vector<AttachmentFile>>>();
    chooser->signal_response().connect([chooser, promise](int response) {
        std::vector<AttachmentFile> files;
        if (response == GTK_RESPONSE_ACCEPT)
            for (const std::string& path : chooser->get_filenames()) files.push_back(AttachmentFile::onDisk(path));
        promise->setValue(std::move(files));
        chooser->hide();
    });
    chooser->show();
    return promise->future();
}

const platform::Provider<std::shared_ptr<BugReportMediaPicker>> bugReportMediaPickerProvider(
    "bugReportMediaPickerProvider", [](platform::Ref) { return std::make_shared<BugReportMediaPicker>(); });

Future<std::optional<AttachmentFile>> captureAppScreenshot(Gtk::Widget& context) {
    Gtk::Widget* top = context.get_toplevel();
    Gtk::Widget* boundary = findNamed(top, kAppScreenshotBoundaryKey);
    if (!boundary) return platform::makeReadyFuture(std::optional<AttachmentFile>());
    auto promise = std::make_shared<platform::Promise<std::optional<AttachmentFile>>>();
    platform::WidgetWatch watch(*boundary);
    platform::EventLoop::current().addPostFrameCallback([promise, watch] {
        std::optional<AttachmentFile> shot;
        try {
            Gtk::Widget* b = watch.get();
            if (b && watch.mounted()) {
                std::vector<std::uint8_t> png = renderLogicalPng(*b);
                if (!png.empty()) shot = AttachmentFile::inMemory(std::move(png), "screen.png", "image/png");
            }
        } catch (...) {
            DeveloperLog::write(LogLevel::warning, "[bugReport] Screenshot capture skipped: " +
                                                       runtimeTypeNameOf(std::current_exception()));
        }
        promise->setValue(std::move(shot));
    });
    return promise->future();
}

std::string BugReportDialog::describeWithRoute(const std::string& description, const std::string& routePath) {
    if (routePath.empty()) return description;
    const bool words = !platform::asciiTrim(description).empty();
    const std::string line = "Screen: " + routePath;
    return words ? description + "\n\n" + line : line;
}

std::optional<std::string> BugReportDialog::_sanitizeError(const std::optional<std::string>& error) {
    if (!error) return std::nullopt;
    std::string text = *error;
    // Web addresses with what follows their scheme up to a blank.
    for (;;) {
        const std::string lower = platform::asciiLower(text);
        std::size_t at = std::min(lower.find("http://"), lower.find("https://"));
        if (at == std::string::npos) break;
        std::size_t end = at;
        while (end < text.size() && !g_ascii_isspace(text[end])) ++end;
        text.erase(at, end - at);
    }
    std::string folded;
    bool blank = false;
    for (char c : text) {
        if (g_ascii_isspace(c)) {
            blank = true;
            continue;
        }
        if (blank && !folded.empty()) folded += ' ';
        blank = false;
        folded += c;
    }
    if (folded.rfind("Exception:", 0) == 0) {
        folded.erase(0, std::string("Exception:").size());
        const auto start = folded.find_first_not_of(' ');
        folded = start == std::string::npos ? "" : folded.substr(start);
    }
    if (folded.empty()) return std::nullopt;
    if (g_utf8_strlen(folded.c_str(), -1) > 140) folded = textOfUtf8Prefix(folded, 139) + "…";
    return folded;
}

Future<void> openBugReportDialog(Gtk::Widget& context, const std::string& routePath,
                                 platform::ProviderContainer* container) {
    if (dialogFlag()) return platform::makeReadyFuture();
    dialogFlag() = true;
    try {
        return runOpen(platform::WidgetWatch(context), routePath, container);
    } catch (...) {
        dialogFlag() = false;
        throw;
    }
}

bool bugReportDialogOpen() { return dialogFlag(); }

}  // namespace quorvane
