#include "app/views/cases/components/photo_card.h"

#include <gtkmm/bin.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "app/utils/semantic_labels.h"
#include "app/views/cases/components/photo_tile.h"
#include "app/views/cases/procedure/photo_metadata_form.h"
#include "app/views/photo/before_after_slider.h"
#include "app/views/photo/staged_photo_annotator.h"
#include "app/views/photo/uploader_controller.h"
#include "app/views/screen_crop/screen_crop_flow.h"
#include "app/views/screen_crop/screen_crop_switch.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/shared/image_view.h"
#include "platform/image/display_decode.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

// As tall as its width over the ratio, never taller than the cap.
class PhotoAspectBox : public Gtk::Bin {
public:
    PhotoAspectBox(double ratio, std::optional<double> maxHeight) : ratio_(ratio), maxHeight_(maxHeight) {
        set_hexpand(true);
    }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = 48;
        natural = 320;
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        double h = width / std::max(0.01, ratio_);
        if (maxHeight_) h = std::min(h, *maxHeight_);
        minimum = natural = static_cast<int>(std::lround(h));
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        get_preferred_height_for_width_vfunc(320, minimum, natural);
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        if (Gtk::Widget* child = get_child(); child && child->get_visible()) child->size_allocate(allocation);
    }

private:
    double ratio_;
    std::optional<double> maxHeight_;
};

Gtk::Button* cardIconButton(const char* icon, const std::string& tooltip, const std::string& key) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    b->add(*image);
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_tooltip_text(tooltip);
    a11y::setName(*b, tooltip);
    if (!key.empty()) b->set_name(key);
    return b;
}

Gtk::Widget* cardInlineIcon(const char* icon, int size) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_MENU);
    image->set_pixel_size(size);
    return image;
}

}  // namespace

std::string statLineShown(const std::string& line) {
    // The sparkle icon in front stands for the summary's own sparkle, which
    // the bundled fonts cannot draw.
    static const std::string sparkle = "\u2728 ";
    return line.rfind(sparkle, 0) == 0 ? line.substr(sparkle.size()) : line;
}

PhotoCard::PhotoCard(platform::ProviderContainer& container, Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10), container_(container), params_(std::move(params)) {
    ensurePhotoComponentStyles();
    get_style_context()->add_class("photo-card");
    set_vexpand(false);
    pack_start(imageArea_, Gtk::PACK_SHRINK);

    auto* annotateRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    annotateRow->pack_start(*cardInlineIcon("document-edit-symbolic", 16), Gtk::PACK_SHRINK);
    annotateRow->pack_start(*Gtk::make_managed<Gtk::Label>("Annotate"), Gtk::PACK_SHRINK);
    annotate_.add(*annotateRow);
    annotate_.set_halign(Gtk::ALIGN_START);
    a11y::setName(annotate_, "Annotate");
    annotate_.signal_clicked().connect([this] {
        openStagedPhotoAnnotator(*this, container_, params_.index, params_.existingPhotoCount).ignore();
    });
    pack_start(annotate_, Gtk::PACK_SHRINK);

    const std::string path = params_.file->path;
    const PhotoDraft initial = platform::read(container_, uploaderControllerProvider).draftFor(path);
    CdtStageDropdown::Params stage;
    stage.code = params_.procedureCode;
    if (initial.procedureStage) stage.initialStage = CdtProcedureStage{*initial.procedureStage, "", 0};
    stage.labelText = "Stage for this photo";
    auto weak = std::weak_ptr<UploaderController>(platform::notifier(container_, uploaderControllerProvider));
    stage.onChanged = [weak, path](const std::optional<CdtProcedureStage>& chosen) {
        // The choice never clears a stage.
        if (!chosen) return;
        if (auto c = weak.lock()) c->setStage(path, chosen->stageKey);
    };
    stage_ = Gtk::make_managed<CdtStageDropdown>(std::move(stage));
    pack_start(*stage_, Gtk::PACK_SHRINK);

    InputField::Params caption;
    caption.label = "Caption";
    caption.hint = "Optional caption for this photo";
    caption.keyboardType = KeyboardType::multiline;
    caption.minLines = 1;
    caption.maxLines = 2;
    caption.maxLength = 1000;
    caption.prefixIcon = "notes";
    caption.onChanged = [weak, path](const std::string& text) {
        if (auto c = weak.lock()) c->setCaption(path, text);
    };
    caption_ = Gtk::make_managed<InputField>(std::move(caption));
    if (initial.caption) caption_->setText(*initial.caption);
    pack_start(*caption_, Gtk::PACK_SHRINK);

    actions_.set_halign(Gtk::ALIGN_END);
    pack_start(actions_, Gtk::PACK_SHRINK);

    auto alive = lifetime_.token();
    watchSub_ = platform::listen(
        container_,
        uploaderControllerProvider.select([path](const UploaderState& s) {
            return Watched{s.draftFor(path), static_cast<int>(s.files.size()), s.rotatingPaths.count(path) > 0};
        }),
        [this, alive](const Watched*, const Watched& next) {
            if (!alive) return;
            watched_ = next;
            refresh();
        },
        true);
    cropSub_ = platform::listen(
        container_, screenCropEnabledProvider,
        [this, alive](const bool*, const bool& on) {
            if (!alive) return;
            cropOffered_ = on;
            buildActions();
        },
        true);
    show_all();
    load();
    refresh();
}

PhotoCard::~PhotoCard() {
    lifetime_.end();
    watchSub_.close();
    cropSub_.close();
}

void PhotoCard::load() {
    readStagedPhotoBytes(params_.file, lifetime_, [this](PhotoBytes bytes) {
        loaded_ = bytes;
        // The ratio from the header alone; an unreadable header keeps 4:3.
        if (auto header = platform::image::readDisplayHeader(*bytes)) {
            double w = header->width, h = header->height;
            const double ratio = h > 0 ? w / h : 0;
            if (std::isfinite(ratio) && ratio > 0) aspect_ = ratio;
        }
        refresh();
    });
}

void PhotoCard::update(int index, bool isCover, int existingPhotoCount) {
    if (index == params_.index && isCover == params_.isCover && existingPhotoCount == params_.existingPhotoCount)
        return;
    params_.index = index;
    params_.isCover = isCover;
    params_.existingPhotoCount = existingPhotoCount;
    refresh();
}

std::string PhotoCard::photoLabel() const {
    return casePhotoSemanticLabel(watched_.draft.caption, params_.existingPhotoCount + params_.index,
                                  params_.existingPhotoCount + watched_.fileCount);
}

void PhotoCard::refresh() {
    const std::string n = std::to_string(params_.index);
    set_name("photo-card-" + n);
    if (params_.isCover)
        get_style_context()->add_class("cover");
    else
        get_style_context()->remove_class("cover");
    annotate_.set_name("photo-card-annotate-" + n);
    stage_->set_name("photo-card-stage-" + n);
    caption_->set_name("photo-card-caption-" + n);
    buildImageArea();
    buildActions();
}

void PhotoCard::buildImageArea() {
    const EnhanceStatus status = watched_.draft.enhanceStatus;
    std::optional<EnhancePreviewResult> preview;
    std::optional<std::string> stat;
    if (status == EnhanceStatus::enhanced) {
        preview = platform::notifier(container_, uploaderControllerProvider)->previewFor(params_.file->path);
        if (preview) stat = statLine(*preview);
    }
    std::string state;
    if (!loaded_)
        state = "loading";
    else if (status == EnhanceStatus::enhancing)
        state = "enhancing";
    else if (status == EnhanceStatus::enhanced && preview && stat)
        state = "slider";
    else if (status == EnhanceStatus::failed)
        state = "failed";
    else
        state = "plain";
    const std::string label = photoLabel();
    const std::string signature = state + "|" + std::to_string(aspect_) + "|" + std::to_string(params_.index) + "|" +
                                  label + "|" + (stat ? *stat : "");
    if (signature == builtFor_) return;
    builtFor_ = signature;
    imageState_ = state;
    for (Gtk::Widget* c : imageArea_.get_children()) imageArea_.remove(*c);
    picture_ = nullptr;

    const double ratio = state == "loading" ? 4.0 / 3.0 : aspect_;
    Gtk::Widget* image = nullptr;
    if (state == "slider") {
        auto* slider = Gtk::make_managed<BeforeAfterSlider>(*loaded_, preview->imageBytes, aspect_, 12);
        slider->set_name("photo-card-slider-" + std::to_string(params_.index));
        image = slider;
    } else {
        picture_ = Gtk::make_managed<StagedPhotoPicture>(PictureFit::contain, false, 12);
        if (loaded_) picture_->setBytes(loaded_);
        if (state == "enhancing") {
            auto* overlay = Gtk::make_managed<Gtk::Overlay>();
            overlay->add(*picture_);
            auto* veil = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            veil->get_style_context()->add_class("photo-card-veil");
            veil->set_name("photo-card-veil-" + std::to_string(params_.index));
            auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            column->set_valign(Gtk::ALIGN_CENTER);
            column->set_halign(Gtk::ALIGN_CENTER);
            column->set_vexpand(true);
            column->get_style_context()->add_class("enhance-violet");
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->set_size_request(24, 24);
            spinner->start();
            column->pack_start(*spinner, Gtk::PACK_SHRINK);
            auto* text = Gtk::make_managed<Gtk::Label>();
            text->set_markup("<b>Enhancing…</b>");
            text->set_name("photo-card-enhancing-" + std::to_string(params_.index));
            column->pack_start(*text, Gtk::PACK_SHRINK);
            veil->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
            overlay->add_overlay(*veil);
            image = overlay;
        } else {
            image = picture_;
        }
    }
    auto* box = Gtk::make_managed<PhotoAspectBox>(ratio, params_.maxImageHeight);
    box->add(*image);
    Gtk::Widget* shown = box;
    if (params_.maxImageHeight) {
        auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        frame->get_style_context()->add_class("photo-card-frame");
        frame->set_name("photo-card-image-frame-" + std::to_string(params_.index));
        box->set_valign(Gtk::ALIGN_CENTER);
        frame->pack_start(*box, Gtk::PACK_SHRINK);
        shown = frame;
    }
    a11y::setRole(*shown, ATK_ROLE_IMAGE);
    a11y::setName(*shown, label);
    imageArea_.pack_start(*shown, Gtk::PACK_SHRINK);

    if (state == "slider") {
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        line->get_style_context()->add_class("enhance-violet");
        line->pack_start(*cardInlineIcon("starred-symbolic", 14), Gtk::PACK_SHRINK);
        auto* text = Gtk::make_managed<Gtk::Label>(statLineShown(*stat) + " · drag to compare");
        text->set_name("photo-card-stat-" + std::to_string(params_.index));
        text->set_xalign(0);
        text->set_line_wrap(true);
        line->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        imageArea_.pack_start(*line, Gtk::PACK_SHRINK);
    } else if (state == "failed") {
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        line->pack_start(*cardInlineIcon("dialog-information-symbolic", 14), Gtk::PACK_SHRINK);
        auto* text = Gtk::make_managed<Gtk::Label>(kFailedText);
        text->set_name("photo-card-failed-" + std::to_string(params_.index));
        line->pack_start(*text, Gtk::PACK_SHRINK);
        auto* dot = Gtk::make_managed<Gtk::Label>(" · ");
        a11y::exclude(*dot);
        line->pack_start(*dot, Gtk::PACK_SHRINK);
        auto* retry = Gtk::make_managed<Gtk::Button>("Retry");
        retry->set_relief(Gtk::RELIEF_NONE);
        retry->set_name("photo-card-retry-" + std::to_string(params_.index));
        const std::string path = params_.file->path;
        auto weak = std::weak_ptr<UploaderController>(platform::notifier(container_, uploaderControllerProvider));
        retry->signal_clicked().connect([weak, path] {
            if (auto c = weak.lock()) c->retryEnhancePreview(path);
        });
        line->pack_start(*retry, Gtk::PACK_SHRINK);
        imageArea_.pack_start(*line, Gtk::PACK_SHRINK);
    }
    imageArea_.show_all();
}

void PhotoCard::buildActions() {
    for (Gtk::Widget* c : actions_.get_children()) actions_.remove(*c);
    const std::string n = std::to_string(params_.index);
    if (params_.isCover) {
        auto* badge = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        badge->get_style_context()->add_class("photo-card-cover-badge");
        badge->set_name("photo-card-cover-badge-" + n);
        badge->set_valign(Gtk::ALIGN_CENTER);
        badge->pack_start(*cardInlineIcon("starred-symbolic", 16), Gtk::PACK_SHRINK);
        badge->pack_start(*Gtk::make_managed<Gtk::Label>("Cover"), Gtk::PACK_SHRINK);
        actions_.pack_start(*badge, Gtk::PACK_SHRINK);
    } else {
        auto* make = Gtk::make_managed<Gtk::Button>();
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        row->pack_start(*cardInlineIcon("non-starred-symbolic", 16), Gtk::PACK_SHRINK);
        row->pack_start(*Gtk::make_managed<Gtk::Label>("Make cover"), Gtk::PACK_SHRINK);
        make->add(*row);
        make->set_relief(Gtk::RELIEF_NONE);
        make->set_name("photo-card-make-cover-" + n);
        a11y::setName(*make, "Make cover");
        auto weak = std::weak_ptr<UploaderController>(platform::notifier(container_, uploaderControllerProvider));
        make->signal_clicked().connect([this, weak] {
            if (auto c = weak.lock()) c->setPrimaryFileIndex(params_.index);
        });
        actions_.pack_start(*make, Gtk::PACK_SHRINK);
    }
    auto* viewButton = cardIconButton("view-fullscreen-symbolic", "View", "photo-card-view-" + n);
    viewButton->signal_clicked().connect([this] { view(); });
    actions_.pack_start(*viewButton, Gtk::PACK_SHRINK);

    Gtk::Button* rotate = nullptr;
    if (watched_.rotating) {
        rotate = Gtk::make_managed<Gtk::Button>();
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(16, 16);
        spinner->start();
        rotate->add(*spinner);
        rotate->set_relief(Gtk::RELIEF_NONE);
        rotate->set_tooltip_text("Rotate right");
        a11y::setName(*rotate, "Rotate right");
        rotate->set_name("photo-card-rotate-" + n);
    } else {
        rotate = cardIconButton("object-rotate-right-symbolic", "Rotate right", "photo-card-rotate-" + n);
    }
    auto weak = std::weak_ptr<UploaderController>(platform::notifier(container_, uploaderControllerProvider));
    // Taps during a rotation add to it.
    rotate->signal_clicked().connect([this, weak] {
        if (auto c = weak.lock()) c->rotateImage(params_.index).ignore();
    });
    actions_.pack_start(*rotate, Gtk::PACK_SHRINK);

    if (cropOffered_) {
        auto* crop = cardIconButton("scanner-symbolic", "Crop to screen", "photo-card-screen-crop-" + n);
        crop->signal_clicked().connect([this] { cropToScreen(); });
        actions_.pack_start(*crop, Gtk::PACK_SHRINK);
    }
    auto* removeButton = cardIconButton("user-trash-symbolic", "Remove", "photo-card-remove-" + n);
    removeButton->get_style_context()->add_class("photo-card-remove");
    removeButton->signal_clicked().connect([this] { remove(); });
    actions_.pack_start(*removeButton, Gtk::PACK_SHRINK);
    actions_.show_all();
}

void PhotoCard::view() {
    platform::Router* router = platform::routerOf(*this);
    if (!router) return;
    ImageView::Params p;
    p.localFile = params_.file->path;
    p.accessibilityLabel = photoLabel();
    platform::PageRoute page;
    page.name = "staged-photo-view";
    page.builder = [p](platform::RouteContext&) -> Gtk::Widget* { return Gtk::make_managed<ImageView>(p); };
    router->pushPage(std::move(page)).ignore();
}

void PhotoCard::cropToScreen() {
    cropStagedPhotoToScreen(*this, container_, params_.file->path).ignore();
}

void PhotoCard::remove() { removeStagedPhotoWithUndo(*this, container_, params_.file); }

platform::SnackbarHost* photoSnackbarHost(Gtk::Widget& context) {
    if (platform::SnackbarHost* host = platform::SnackbarHost::of(context)) return host;
    return platform::SnackbarHost::root();
}

void removeStagedPhotoWithUndo(Gtk::Widget& context, platform::ProviderContainer& container, StagedFile file) {
    auto controller = platform::notifier(container, uploaderControllerProvider);
    platform::SnackbarHost* host = photoSnackbarHost(context);
    if (host) host->reference();
    std::weak_ptr<UploaderController> weak = controller;
    // After this turn: the removal rebuilds the container, which may destroy
    // the widget whose button is still being handled.
    platform::EventLoop::current().post([weak, host, file] {
        auto c = weak.lock();
        if (!c) {
            if (host) host->unreference();
            return;
        }
        const UploaderState state = c->state();
        const int index = state.indexOfPath(file->path);
        std::optional<std::string> variant;
        if (auto it = state.displayVariants.find(file->path); it != state.displayVariants.end()) variant = it->second;
        std::optional<PhotoDraft> draft;
        if (auto it = state.photoDrafts.find(file->path); it != state.photoDrafts.end()) draft = it->second;
        const int cover = state.primaryFileIndex;
        StagedFile staged = index >= 0 ? state.files[static_cast<std::size_t>(index)] : file;
        c->removeFile(staged);
        if (index < 0) {
            if (host) host->unreference();
            return;
        }
        if (!host) {
            c->forgetRemoved(staged);
            return;
        }
        host->hideCurrentSnackbar();
        platform::SnackbarOptions o;
        o.message = PhotoCard::kRemovedText;
        o.actionLabel = "Undo";
        o.duration = std::chrono::seconds(5);
        o.onAction = [weak, staged, variant, draft, index, cover] {
            if (auto again = weak.lock()) again->restoreFile(staged, variant, draft, index, cover);
        };
        auto shown = host->showSnackbar(std::move(o));
        host->unreference();
        shown->closed()
            .then([weak, staged](platform::SnackbarClosedReason reason) {
                if (reason == platform::SnackbarClosedReason::action) return;
                if (auto again = weak.lock()) again->forgetRemoved(staged);
            })
            .ignore();
    });
}

}  // namespace quorvane
