#include "app/views/cases/upload/case_upload_cards.h"

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/spinner.h>
#include <gtkmm/textview.h>

#include "app/config/router/records/main.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/cases/case_draft_store.h"
#include "app/repositories/cases/case_draft_store_provider.h"
#include "app/views/cases/upload/case_upload_ports.h"
#include "app/views/cases/upload/case_upload_queue.h"
#include "app/views/cases/upload/case_upload_texts.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/best_effort.h"
#include "platform/image/image_jobs.h"
#include "platform/image/image_memory_cache.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "platform/async/lifetime.h"

namespace quorvane {

namespace {

constexpr int kTileSize = 64;

void clear(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) {
        box.remove(*child);
        delete child;
    }
}

Gtk::Label* textLabel(const std::string& text, const std::string& key = {}) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (!key.empty()) label->set_name(key);
    return label;
}

// The staged photo's bytes under the upload's own id: decoded once on the
// imaging workers and shared by every rebuild of the card. The copy the
// decoder takes is made on a worker too.
class StagedPhotoSource final : public platform::image::ImageSource {
public:
    StagedPhotoSource(std::string key, std::shared_ptr<const platform::image::Bytes> bytes)
        : key_(std::move(key)), bytes_(std::move(bytes)) {}
    std::string cacheKey() const override { return key_; }
    platform::Future<platform::image::Bytes> load() override {
        return platform::image::imagingPool().run(
            [bytes = bytes_] { return bytes ? platform::image::Bytes(*bytes) : platform::image::Bytes(); });
    }

private:
    std::string key_;
    std::shared_ptr<const platform::image::Bytes> bytes_;
};

Gtk::Widget* photoImage(const CasePhotoUpload& item, std::shared_ptr<const platform::image::Bytes> bytes) {
    auto& cache = platform::image::ImageMemoryCache::shared();
    const std::string key = "case-upload|" + item.localId;
    // An uploaded photo's bytes are gone from the queue; its decoded tile stays.
    if ((!bytes || bytes->empty()) && !cache.contains(key)) {
        auto* plain = Gtk::make_managed<Gtk::Box>();
        plain->get_style_context()->add_class("case-upload-tile-plain");
        return plain;
    }
    auto decoded = cache.resolve(std::make_shared<StagedPhotoSource>(key, std::move(bytes)), kTileSize);
    // The plain square until the picture is there, and for bytes that do not decode.
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->get_style_context()->add_class("case-upload-tile-plain");
    auto life = std::make_shared<platform::WidgetLifetime>();
    g_signal_connect_data(
        image->gobj(), "destroy",
        G_CALLBACK(+[](GtkWidget*, gpointer held) { (*static_cast<std::shared_ptr<platform::WidgetLifetime>*>(held))->end(); }),
        new std::shared_ptr<platform::WidgetLifetime>(life),
        +[](gpointer held, GClosure*) { delete static_cast<std::shared_ptr<platform::WidgetLifetime>*>(held); },
        GConnectFlags(0));
    decoded.onResult(life->guard(
        [image](const std::shared_ptr<const platform::image::DecodedImage>* done, const std::exception_ptr&) {
            if (!done) return;
            GdkPixbuf* pixbuf = (*done)->newPixbuf();
            GdkPixbuf* square = gdk_pixbuf_scale_simple(pixbuf, kTileSize, kTileSize, GDK_INTERP_BILINEAR);
            g_object_unref(pixbuf);
            gtk_image_set_from_pixbuf(image->gobj(), square);
            g_object_unref(square);
            // The tile shows a copy: holding the shared picture keeps it in the
            // cache while the tile lives, since an uploaded photo's bytes are gone.
            g_object_set_data_full(G_OBJECT(image->gobj()), "case-upload-shown", (*done)->newSurface(),
                                   [](gpointer s) { cairo_surface_destroy(static_cast<cairo_surface_t*>(s)); });
            image->get_style_context()->remove_class("case-upload-tile-plain");
        }));
    return image;
}

// Nothing else may hold the store read here (its provider lets it go at
// once), and its work runs on after the call: the store stays until then.
template <class T>
platform::Future<T> storeHeldUntil([[maybe_unused]] std::shared_ptr<CaseDraftStore> store, platform::Future<T> work) {
    T value = co_await std::move(work);
    co_return value;
}

platform::Future<void> storeHeldUntil([[maybe_unused]] std::shared_ptr<CaseDraftStore> store, platform::Future<void> work) {
    co_await std::move(work);
}

Gtk::Widget* textButton(const std::string& label, const std::string& key, std::function<void()> onPressed,
                        MButtonVariant variant = MButtonVariant::tertiary, std::optional<std::string> icon = {}) {
    MButton::Params p;
    p.label = label;
    p.onPressed = std::move(onPressed);
    p.variant = variant;
    p.icon = std::move(icon);
    auto* button = Gtk::make_managed<MButton>(std::move(p));
    button->set_name(key);
    return button;
}

}  // namespace

// ---------------------------------------------------------------------------
// Progress card.

CaseUploadProgressCard::CaseUploadProgressCard(platform::ProviderContainer& container, std::string caseId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), caseId_(std::move(caseId)) {
    set_name("case-upload-progress");
    set_no_show_all(true);
    queue_ = platform::notifier(container, caseUploadQueueProvider);
    queue_->watch(caseId_);
    const std::string id = caseId_;
    platform::ProviderBinding::watch(*this, container, caseUploadQueueProvider, [this, id](const CaseUploadBatches& all) {
        const CaseUploadBatch* b = all.find(id);
        show(b ? std::optional<CaseUploadBatch>(*b) : std::nullopt);
    });
}

CaseUploadProgressCard::~CaseUploadProgressCard() {
    lifetime_.end();
    linger_.cancel();
    queue_->unwatch(caseId_);
}

void CaseUploadProgressCard::show(const std::optional<CaseUploadBatch>& batch) {
    if (batch == batch_ && !get_children().empty()) return;
    batch_ = batch;
    clear(*this);
    if (!batch) {
        hide();
        return;
    }
    const CaseUploadBatch& b = *batch;
    const bool failedSettle = b.settled() && b.failed() > 0;
    auto style = get_style_context();
    if (failedSettle) style->add_class("case-upload-error");
    else style->remove_class("case-upload-error");

    if (b.allDone() && !lingerStarted_) {
        lingerStarted_ = true;
        auto alive = lifetime_.token();
        linger_ = platform::EventLoop::current().postDelayed(kLinger, [this, alive] {
            if (alive) queue_->dismiss(caseId_);
        });
    }

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    const std::string status = caseUploadStatusLine(b);
    auto* statusLabel = textLabel(status, "case-upload-status");
    a11y::setLiveRegion(*statusLabel);
    header->pack_start(*statusLabel, Gtk::PACK_EXPAND_WIDGET);
    if (b.allDone()) {
        auto* close = Gtk::make_managed<Gtk::Button>();
        close->set_name("case-upload-dismiss");
        close->set_tooltip_text("Dismiss");
        close->set_relief(Gtk::RELIEF_NONE);
        close->add(*Gtk::make_managed<MIcon>("close", 20));
        a11y::setName(*close, "Dismiss");
        close->signal_clicked().connect([this] { queue_->dismiss(caseId_); });
        header->pack_end(*close, Gtk::PACK_SHRINK);
    }
    pack_start(*header, Gtk::PACK_SHRINK);
    if (status != status_) {
        if (!status_.empty()) a11y::announce(*statusLabel, status);
        status_ = status;
    }

    if (!b.settled()) {
        auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
        bar->set_name("case-upload-bar");
        bar->set_fraction(b.progress());
        a11y::setName(*bar, "Photo upload progress");
        pack_start(*bar, Gtk::PACK_SHRINK);
    }

    auto* strip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    strip->set_size_request(-1, kTileSize);
    const int total = static_cast<int>(b.items.size());
    for (int i = 0; i < total; ++i) strip->pack_start(*tile(b.items[static_cast<std::size_t>(i)], i, total), Gtk::PACK_SHRINK);
    pack_start(*strip, Gtk::PACK_SHRINK);

    for (int i = 0; i < total; ++i) {
        const CasePhotoUpload& item = b.items[static_cast<std::size_t>(i)];
        if (item.status != CasePhotoUploadStatus::failed || !item.refusal) continue;
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        line->set_name("case-upload-refusal-" + std::to_string(i));
        line->pack_start(*textLabel("Photo " + std::to_string(i + 1) + ": " + *item.refusal), Gtk::PACK_EXPAND_WIDGET);
        if (item.captionRefused)
            line->pack_end(*textButton("Edit caption", caseUploadFixCaptionKey(i), [this, i] { editCaption(i); }),
                           Gtk::PACK_SHRINK);
        pack_start(*line, Gtk::PACK_SHRINK);
    }

    if (failedSettle) {
        auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        if (b.retryableFailed() > 0) {
            actions->pack_start(*textButton(b.retryableFailed() == 1 ? "Retry" : "Retry all", "case-upload-retry-all",
                                            [this] { queue_->retryAllFailed(caseId_); }, MButtonVariant::primary,
                                            std::string("refresh")),
                                Gtk::PACK_SHRINK);
        }
        actions->pack_start(*textButton(b.failed() == 1 ? "Remove it from the case" : "Remove them from the case",
                                        "case-upload-remove-failed", [this] { confirmRemoval(); }),
                            Gtk::PACK_SHRINK);
        pack_start(*actions, Gtk::PACK_SHRINK);
    }
    show_all_children();
    Gtk::Box::show();
}

Gtk::Widget* CaseUploadProgressCard::tile(const CasePhotoUpload& item, int position, int total) {
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->set_size_request(kTileSize, kTileSize);
    Gtk::Widget* image = photoImage(item, queue_->photoBytes(caseId_, item.localId));
    image->set_size_request(kTileSize, kTileSize);
    overlay->add(*image);
    std::string icon;
    switch (item.status) {
        case CasePhotoUploadStatus::queued:
            image->set_opacity(0.5);
            icon = "schedule";
            break;
        case CasePhotoUploadStatus::uploading: {
            image->set_opacity(0.6);
            Gtk::Widget* indicator = nullptr;
            if (item.progress > 0) {
                auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
                bar->set_fraction(item.progress);
                indicator = bar;
            } else {
                auto* spinner = Gtk::make_managed<Gtk::Spinner>();
                spinner->start();
                indicator = spinner;
            }
            indicator->set_size_request(28, 28);
            indicator->set_halign(Gtk::ALIGN_CENTER);
            indicator->set_valign(Gtk::ALIGN_CENTER);
            overlay->add_overlay(*indicator);
            break;
        }
        case CasePhotoUploadStatus::done:
            icon = "check_circle";
            break;
        case CasePhotoUploadStatus::failed:
            image->set_opacity(0.45);
            overlay->get_style_context()->add_class("case-upload-tile-failed");
            icon = item.captionRefused ? "edit_note" : item.retryable ? "refresh" : "block";
            break;
    }
    if (!icon.empty()) {
        auto* glyph = Gtk::make_managed<MIcon>(icon, item.status == CasePhotoUploadStatus::done ? 16 : 24);
        glyph->set_name("case-upload-tile-icon");
        if (item.status == CasePhotoUploadStatus::done) {
            glyph->set_halign(Gtk::ALIGN_END);
            glyph->set_valign(Gtk::ALIGN_END);
        }
        overlay->add_overlay(*glyph);
    }
    const std::string label = caseUploadTileLabel(item, position, total);
    const bool tappable =
        item.status == CasePhotoUploadStatus::failed && (item.captionRefused || item.retryable);
    Gtk::Widget* outer = overlay;
    if (tappable) {
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_relief(Gtk::RELIEF_NONE);
        button->add(*overlay);
        const std::string localId = item.localId;
        const bool caption = item.captionRefused;
        button->signal_clicked().connect([this, position, localId, caption] {
            if (caption) editCaption(position);
            else queue_->retry(caseId_, localId);
        });
        a11y::setDescription(*button, caption ? "Edits the caption" : "Retries the upload");
        outer = button;
    }
    outer->set_name(caseUploadTileKey(position));
    a11y::setName(*outer, label);
    return outer;
}

void CaseUploadProgressCard::editCaption(int position) {
    if (!batch_ || position < 0 || position >= static_cast<int>(batch_->items.size())) return;
    const CasePhotoUpload item = batch_->items[static_cast<std::size_t>(position)];
    using Result = std::optional<std::string>;
    platform::DialogOptions options;
    options.title = "Photo " + std::to_string(position + 1) + " caption";
    auto closed = platform::showDialog<Result>(
        *this,
        [item](std::shared_ptr<platform::DialogHandle<Result>> handle) -> Gtk::Widget* {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            if (item.refusal) box->pack_start(*textLabel(*item.refusal), Gtk::PACK_SHRINK);
            box->pack_start(*textLabel("Caption"), Gtk::PACK_SHRINK);
            auto* field = Gtk::make_managed<Gtk::TextView>();
            field->set_name("case-upload-caption-field");
            field->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
            field->set_size_request(-1, 60);
            field->get_buffer()->set_text(item.photo.caption.value_or(""));
            a11y::setName(*field, "Caption");
            box->pack_start(*field, Gtk::PACK_SHRINK);
            auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            std::weak_ptr<platform::DialogHandle<Result>> weak = handle;
            actions->pack_start(*textButton("Cancel", "case-upload-caption-cancel", [weak] {
                if (auto h = weak.lock()) h->dismiss();
            }), Gtk::PACK_SHRINK);
            actions->pack_start(*textButton("Upload without caption", "case-upload-caption-clear", [weak] {
                if (auto h = weak.lock()) h->close(Result{});
            }), Gtk::PACK_SHRINK);
            actions->pack_end(*textButton("Upload", "case-upload-caption-send", [weak, field] {
                if (auto h = weak.lock()) h->close(Result(field->get_buffer()->get_text()));
            }, MButtonVariant::primary), Gtk::PACK_SHRINK);
            box->pack_start(*actions, Gtk::PACK_SHRINK);
            box->show_all();
            return box;
        },
        options);
    auto alive = lifetime_.token();
    const std::string localId = item.localId;
    closed.then([this, alive, localId](std::optional<Result> result) {
              if (!result || !alive) return;
              queue_->retryWithCaption(caseId_, localId, *result);
          })
        .ignore();
}

void CaseUploadProgressCard::confirmRemoval() {
    if (!batch_) return;
    std::vector<std::string> failed;
    for (const auto& i : batch_->items)
        if (i.status == CasePhotoUploadStatus::failed) failed.push_back(i.localId);
    if (failed.empty()) return;
    platform::ConfirmationOptions o;
    o.title = failed.size() == 1 ? "Remove this photo?" : "Remove these photos?";
    o.message = "They did not upload, so nobody else has seen them. The case keeps the photos that did.";
    o.confirmLabel = "Remove";
    o.cancelLabel = "Keep";
    o.destructive = true;
    auto answer = platform::showConfirmationDialog(*this, o);
    auto alive = lifetime_.token();
    answer.then([this, alive, failed](bool yes) {
              if (!yes || !alive) return;
              for (const auto& id : failed) queue_->removeFailed(caseId_, id);
          })
        .ignore();
}

// ---------------------------------------------------------------------------
// Recovery card.

CaseUploadRecoveryCard::CaseUploadRecoveryCard(platform::ProviderContainer& container, std::string caseId,
                                               std::set<std::int64_t> uploadedDisplayOrders, bool detailsLoaded)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      container_(container),
      caseId_(std::move(caseId)),
      uploaded_(std::move(uploadedDisplayOrders)),
      detailsLoaded_(detailsLoaded) {
    set_name("case-upload-recovery");
    set_no_show_all(true);
    const std::string id = caseId_;
    platform::ProviderBinding::watch(*this, container, caseUploadQueueProvider, [this, id](const CaseUploadBatches& all) {
        const bool has = all.find(id) != nullptr;
        if (has == hasBatch_) return;
        hasBatch_ = has;
        rebuild();
    });
    auto alive = lifetime_.token();
    auto uid = platform::readFuture(container, currentUIDAsyncProvider);
    uid.then([this, alive](std::string memberId) -> platform::Future<std::optional<CaseUploadRecord>> {
           if (!alive || memberId.empty())
               return platform::Future<std::optional<CaseUploadRecord>>::ready(std::nullopt);
           memberId_ = memberId;
           auto store = platform::read(container_, caseDraftStoreProvider);
           auto purging = store->purgeExpiredUploadRecords();
           storeHeldUntil(store, std::move(purging)).ignore();
           auto loading = store->loadUploadRecord(memberId, caseId_);
           return storeHeldUntil(store, std::move(loading));
       })
        .then([this, alive](std::optional<CaseUploadRecord> record) {
            if (!alive) return;
            record_ = std::move(record);
            rebuild();
        })
        .ignore();
    rebuild();
}

CaseUploadRecoveryCard::~CaseUploadRecoveryCard() { lifetime_.end(); }

void CaseUploadRecoveryCard::setInputs(std::set<std::int64_t> uploadedDisplayOrders, bool detailsLoaded) {
    uploaded_ = std::move(uploadedDisplayOrders);
    detailsLoaded_ = detailsLoaded;
    rebuild();
}

void CaseUploadRecoveryCard::rebuild() {
    clear(*this);
    auto frame = [this] {
        get_style_context()->add_class("case-upload-error");
        show_all_children();
        Gtk::Box::show();
    };
    if (message_) {
        pack_start(*textLabel(*message_, "case-upload-recovery-message"), Gtk::PACK_SHRINK);
        frame();
        return;
    }
    if (!record_ || hasBatch_ || !detailsLoaded_) {
        hide();
        return;
    }
    const std::vector<int> missing = missingRecordedPhotos(*record_, uploaded_);
    if (missing.empty()) {
        hide();
        // Every recorded photo is on the server: the record goes after this frame.
        auto alive = lifetime_.token();
        const CaseUploadRecord held = *record_;
        auto& loop = platform::EventLoop::current();
        loop.addPostFrameCallback([this, alive, held] {
            if (alive && record_ == held) forget();
        });
        loop.requestFrame();
        return;
    }
    const int n = static_cast<int>(missing.size());
    auto* heading = textLabel(caseUploadRecoveryHeading(n), "case-upload-recovery-heading");
    a11y::setLiveRegion(*heading);
    pack_start(*heading, Gtk::PACK_SHRINK);
    pack_start(*textLabel(caseUploadRecoveryText(missing, static_cast<int>(record_->photos.size())),
                          "case-upload-recovery-text"),
               Gtk::PACK_SHRINK);
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto enabled = [this](std::function<void()> f) { return busy_ ? std::function<void()>{} : f; };
    actions->pack_start(*textButton(n == 1 ? "Upload it" : "Upload them", "case-upload-recovery-resend",
                                    enabled([this] { resend(); }), MButtonVariant::primary, std::string("cloud_upload")),
                        Gtk::PACK_SHRINK);
    actions->pack_start(*textButton("Leave them off", "case-upload-recovery-dismiss", enabled([this] { forget(); })),
                        Gtk::PACK_SHRINK);
    pack_start(*actions, Gtk::PACK_SHRINK);
    frame();
}

void CaseUploadRecoveryCard::resend() {
    if (!record_ || busy_) return;
    busy_ = true;
    const std::vector<int> missing = missingRecordedPhotos(*record_, uploaded_);
    rebuild();
    auto queue = platform::notifier(container_, caseUploadQueueProvider);
    auto alive = lifetime_.token();
    queue->resumeFromRecord(missing, *record_, memberId_)
        .then([this, alive](int gone) {
            if (!alive) return;
            busy_ = false;
            record_.reset();
            if (gone > 0) message_ = caseUploadRecoveryGoneMessage(gone);
            rebuild();
        })
        .ignore();
}

void CaseUploadRecoveryCard::forget() {
    const bool held = record_.has_value();
    record_.reset();
    rebuild();
    if (!held || memberId_.empty()) return;
    // The record expires with the next purge.
    platform::bestEffort("upload record clearing", [&] {
        auto store = platform::read(container_, caseDraftStoreProvider);
        auto clearing = store->clearUploadRecord(memberId_, caseId_);
        storeHeldUntil(store, std::move(clearing)).ignore();
    });
}

// ---------------------------------------------------------------------------
// Resume banner.

CaseResumeBanner::CaseResumeBanner(const CaseDraft& draft, std::function<void()> onResume,
                                   std::function<void()> onStartOver)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
    set_name("case-resume-banner");
    pack_start(*Gtk::make_managed<MIcon>("history", 24), Gtk::PACK_SHRINK);
    const std::string text = caseResumeText(draft, platform::LoopClock(platform::EventLoop::current()).now());
    pack_start(*textLabel(text, "case-resume-text"), Gtk::PACK_EXPAND_WIDGET);
    auto* startOver = textButton("Start over", "case-resume-start-over", std::move(onStartOver));
    auto* resume = textButton("Resume", "case-resume-resume", std::move(onResume), MButtonVariant::primary);
    for (auto* b : {startOver, resume}) {
        b->set_size_request(48, 48);
        pack_start(*b, Gtk::PACK_SHRINK);
    }
    a11y::setRole(*this, ATK_ROLE_PANEL);
    a11y::setName(*this, text);
    a11y::setLiveRegion(*this);
    show_all();
}

std::string CaseResumeBanner::summary(const CaseDraft& draft) { return caseResumeSummary(draft); }

// ---------------------------------------------------------------------------
// The failure notice.

namespace {

class RootSnackbarNotices final : public CaseUploadNotices {
public:
    explicit RootSnackbarNotices(std::function<void(const std::string&)> open) : open_(std::move(open)) {}
    void announceFailures(const std::string& caseId, int failed) override {
        platform::SnackbarHost* host = platform::SnackbarHost::root();
        if (!host) return;
        platform::SnackbarOptions o;
        o.message = caseUploadFailureText(failed);
        o.duration = std::chrono::seconds(8);
        o.persistent = true;
        o.actionLabel = "Open";
        CaseDetailPageRoute route;
        route.caseId = caseId;
        o.onAction = [open = open_, location = route.location()] {
            if (open) open(location);
        };
        host->showSnackbar(std::move(o));
    }

private:
    std::function<void(const std::string&)> open_;
};

}  // namespace

std::shared_ptr<CaseUploadNotices> rootSnackbarCaseUploadNotices(std::function<void(const std::string& location)> open) {
    return std::make_shared<RootSnackbarNotices>(std::move(open));
}

}  // namespace quorvane
