#include "app/views/image_uploader/image_uploader_view.h"

#include <gtkmm/image.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/user_message.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/platform_shims.h"
#include "app/utils/semantic_labels.h"
#include "app/views/cases/components/photo_card.h"
#include "app/views/cases/components/photo_tile.h"
#include "app/views/cases/create/case_photo_picker.h"
#include "app/views/cases/create/case_photo_strip.h"
#include "app/views/cases/create/media_source_sheet.h"
#include "app/views/galleries/photo_detail_sheet.h"
#include "app/views/photo/photo_drop_scope.h"
#include "app/views/photo/staged_file_image.h"
#include "app/views/photo/uploader_controller.h"
#include "app/views/screen_crop/screen_crop_switch.h"
#include "app/views/shared/images/cached_image.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/small_views.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/shared/image_view.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "platform/ui/chip_row.h"
#include "platform/ui/file_drop.h"
#include "platform/ui/popover_menu.h"
#include "platform/ui/reorderable_items.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

void ensureUploaderStyles() {
    static bool done = false;
    if (done) return;
    done = platform::addStylesAboveTheme(
        ".image-box { padding: 0; border-radius: 8px; border: none; min-width: 0; min-height: 0; }"
        ".image-box.cover { border: 2px solid @theme_selected_bg_color; }"
        ".image-box-stage { background-color: @theme_selected_bg_color; border-radius: 6px; padding: 2px; }"
        ".image-box-stage image { color: white; }"
        ".image-box-failed { background-color: alpha(@error_color, 0.08); }"
        ".image-box-failed label { color: @error_color; font-size: 8pt; }"
        ".image-box-failed image { color: @error_color; }"
        ".uploader-drop-zone { border-radius: 12px; border: 1.2px solid alpha(@theme_fg_color, 0.5);"
        " background-color: alpha(@theme_fg_color, 0.05); transition: all 120ms ease-out; padding: 16px; }"
        ".uploader-drop-zone.dragging { border: 2px solid @theme_selected_bg_color;"
        " background-color: alpha(@theme_selected_bg_color, 0.08); }"
        ".uploader-drop-zone.dragging label, .uploader-drop-zone.dragging image {"
        " color: @theme_selected_bg_color; font-weight: 500; }");
}

const char* optionId(ImageOption o) {
    switch (o) {
        case ImageOption::view: return "view";
        case ImageOption::edit: return "edit";
        case ImageOption::markPrimary: return "markPrimary";
        case ImageOption::remove: return "delete";
    }
    return "";
}

Gtk::Widget* failedToLoadTile(const std::string&) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    box->set_name("image-box-failed");
    box->get_style_context()->add_class("image-box-failed");
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_vexpand(true);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("image-missing-symbolic", Gtk::ICON_SIZE_BUTTON);
    icon->set_pixel_size(24);
    column->pack_start(*icon, Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<Gtk::Label>("Failed to load"), Gtk::PACK_SHRINK);
    box->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    return box;
}

}  // namespace

ImageBox::ImageBox(Params params) : params_(std::move(params)) {
    ensureUploaderStyles();
    get_style_context()->add_class("image-box");
    if (params_.isCover) get_style_context()->add_class("cover");
    set_relief(Gtk::RELIEF_NONE);
    set_size_request(kSide, kSide);
    set_tooltip_text("Photo options");
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    if (params_.stored) {
        CachedImageParams image;
        image.photo = *params_.stored;
        image.tier = ImageTier::medium;
        image.shape = ImageShape::rectangle;
        image.radius = kSide / 2.0;
        image.cornerRadius = 8;
        image.brokenImageFallback = true;
        image.semanticLabel = params_.label;
        overlay->add(*Gtk::make_managed<CachedImage>(image));
        if (params_.isCaseLayout && params_.stored->procedureStage) {
            auto* badge = Gtk::make_managed<Gtk::Box>();
            badge->get_style_context()->add_class("image-box-stage");
            auto* tag = Gtk::make_managed<Gtk::Image>();
            tag->set_from_icon_name("bookmark-new-symbolic", Gtk::ICON_SIZE_MENU);
            tag->set_pixel_size(12);
            badge->add(*tag);
            badge->set_halign(Gtk::ALIGN_START);
            badge->set_valign(Gtk::ALIGN_END);
            badge->set_margin_start(4);
            badge->set_margin_bottom(4);
            a11y::setName(*badge, "Procedure stage tagged");
            overlay->add_overlay(*badge);
        }
    } else if (params_.staged) {
        stagedImage_ = Gtk::make_managed<StagedFileImage>(*params_.staged, StagedImageFit::cover, false, &failedToLoadTile);
        overlay->add(*stagedImage_);
    }
    add(*overlay);
    a11y::setName(*this, params_.label);
    show_all();
}

std::vector<ImageOption> ImageBox::options() const {
    std::vector<ImageOption> out{ImageOption::view};
    if (params_.staged && !isDesktopPlatform()) out.push_back(ImageOption::edit);
    if (!params_.isCover) out.push_back(ImageOption::markPrimary);
    out.push_back(ImageOption::remove);
    return out;
}

ImageUploaderView::ImageUploaderView(platform::ProviderContainer& container, Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), params_(std::move(params)) {
    ensureUploaderStyles();
    ensurePhotoComponentStyles();
    set_name(params_.isCaseLayout ? "image-uploader-case" : "image-uploader-article");
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    count_.set_name("image-uploader-count");
    count_.set_xalign(0);
    header->pack_start(count_, Gtk::PACK_EXPAND_WIDGET);
    if (!params_.isCaseLayout) {
        auto* tap = Gtk::make_managed<Gtk::Label>("Tap on image for options");
        tap->get_style_context()->add_class("dim-label");
        header->pack_end(*tap, Gtk::PACK_SHRINK);
    }
    pack_start(*header, Gtk::PACK_SHRINK);
    if (params_.isCaseLayout) pack_start(*Gtk::make_managed<ImagingHint>(container_), Gtk::PACK_SHRINK);
    auto* phi = noPhiPickerHint(true);
    phi->set_margin_bottom(12);
    pack_start(*phi, Gtk::PACK_SHRINK);
    pack_start(body_, Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    stateSub_ = platform::listen(
        container_, uploaderControllerProvider,
        [this, alive](const UploaderState*, const UploaderState& next) {
            if (!alive) return;
            show(next);
            if (params_.onStateChanged) params_.onStateChanged(next);
        },
        true);
    show_all();
}

ImageUploaderView::~ImageUploaderView() {
    lifetime_.end();
    stateSub_.close();
    release();
}

void ImageUploaderView::setExistingPhotos(std::vector<PhotoModel> photos) {
    params_.existingPhotos = std::move(photos);
    layoutShape_.clear();
    show(platform::read(container_, uploaderControllerProvider));
}

int ImageUploaderView::storedCoverIndex() const {
    for (std::size_t i = 0; i < params_.existingPhotos.size(); ++i)
        if (params_.existingPhotos[i].isPrimary) return static_cast<int>(i);
    return -1;
}

ImageBox* ImageUploaderView::storedBox(int index, int stagedCount) {
    const PhotoModel& photo = params_.existingPhotos[static_cast<std::size_t>(index)];
    const int stored = static_cast<int>(params_.existingPhotos.size());
    ImageBox::Params p;
    p.stored = photo;
    p.index = index;
    p.isCover = photo.isPrimary;
    p.isCaseLayout = params_.isCaseLayout;
    p.label = params_.isCaseLayout ? casePhotoSemanticLabel(photo.caption, index, stored + stagedCount)
                                   : "Photo " + std::to_string(index + 1) + " of " + std::to_string(stored);
    auto* box = Gtk::make_managed<ImageBox>(std::move(p));
    box->set_name("image-box-stored-" + std::to_string(index));
    box->signal_clicked().connect([this, box] { chooseOption(*box, ImageOption::view); });
    return box;
}

ImageBox* ImageUploaderView::stagedBox(const UploaderState& state, int index) {
    ImageBox::Params p;
    p.staged = state.files[static_cast<std::size_t>(index)];
    p.index = index;
    p.isCover = storedCoverIndex() < 0 && index == state.primaryFileIndex;
    p.label = "Photo " + std::to_string(params_.existingPhotos.size() + index + 1) + " of " +
              std::to_string(params_.existingPhotos.size() + state.files.size());
    auto* box = Gtk::make_managed<ImageBox>(std::move(p));
    box->set_name("image-box-staged-" + std::to_string(index));
    box->signal_clicked().connect([this, box] { chooseOption(*box, ImageOption::view); });
    return box;
}

void ImageUploaderView::show(const UploaderState& state) {
    count_.set_text("Images (" + std::to_string(params_.existingPhotos.size() + state.files.size()) + ")");
    if (params_.isCaseLayout)
        buildCase(state);
    else
        buildArticle(state);
}

void ImageUploaderView::buildArticle(const UploaderState& state) {
    for (Gtk::Widget* c : body_.get_children()) body_.remove(*c);
    auto* wrap = Gtk::make_managed<platform::ChipRow>(8, 8);
    wrap->set_name("image-uploader-grid");
    const int staged = static_cast<int>(state.files.size());
    for (int i = 0; i < static_cast<int>(params_.existingPhotos.size()); ++i) wrap->append(*storedBox(i, staged));
    for (int i = 0; i < staged; ++i) wrap->append(*stagedBox(state, i));
    auto* add = Gtk::make_managed<AddImageBox>([this] { openPicker().ignore(); });
    add->set_name("image-uploader-add");
    wrap->append(*add);
    body_.pack_start(*wrap, Gtk::PACK_SHRINK);
    body_.show_all();
}

void ImageUploaderView::buildCase(const UploaderState& state) {
    const int staged = static_cast<int>(state.files.size());
    const int stored = static_cast<int>(params_.existingPhotos.size());
    const std::string shape = std::to_string(stored) + "|" + (staged == 0 ? "0" : staged == 1 ? "1" : "n") + "|" +
                              std::to_string(staged) + "|" + std::to_string(state.primaryFileIndex);
    const int storedCover = storedCoverIndex();
    if (shape != layoutShape_) {
        // Kept across rebuilds: the single card (by path) and the grid.
        StagedFile single = staged == 1 ? state.files.front() : nullptr;
        Gtk::Widget* keptCard = nullptr;
        if (single && cardHolder_ && cardPath_ == single->path && !cardHolder_->get_children().empty()) {
            keptCard = cardHolder_->get_children().front();
            keptCard->reference();
            cardHolder_->remove(*keptCard);
        }
        if (grid_ && staged >= 2) {
            grid_->reference();
            if (auto* parent = grid_->get_parent()) static_cast<Gtk::Container*>(parent)->remove(*grid_);
        } else {
            grid_ = nullptr;
        }
        for (Gtk::Widget* c : body_.get_children()) body_.remove(*c);
        cardHolder_ = nullptr;
        cardPath_.clear();
        dropZone_ = nullptr;
        if (stored > 0) {
            auto* wrap = Gtk::make_managed<platform::ChipRow>(8, 8);
            wrap->set_name("image-uploader-stored");
            for (int i = 0; i < stored; ++i) wrap->append(*storedBox(i, staged));
            body_.pack_start(*wrap, Gtk::PACK_SHRINK);
        }
        if (staged == 1) {
            cardHolder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            cardPath_ = single->path;
            cardHolder_->set_name("image-uploader-card-" + single->path);
            if (keptCard) {
                cardHolder_->pack_start(*keptCard, Gtk::PACK_SHRINK);
                keptCard->unreference();
            } else {
                PhotoCard::Params p;
                p.file = single;
                p.index = 0;
                p.isCover = storedCover < 0 && state.primaryFileIndex == 0;
                p.existingPhotoCount = stored;
                p.procedureCode = params_.cdtCode;
                cardHolder_->pack_start(*Gtk::make_managed<PhotoCard>(container_, std::move(p)), Gtk::PACK_SHRINK);
            }
            body_.pack_start(*cardHolder_, Gtk::PACK_SHRINK);
        } else if (keptCard) {
            keptCard->unreference();
        }
        if (staged >= 2) {
            if (!grid_) {
                platform::ReorderableItems::Options options;
                options.layout = platform::ReorderLayout::wrapGrid;
                options.columns = 3;
                options.spacing = 8;
                grid_ = Gtk::make_managed<platform::ReorderableItems>(options);
                grid_->set_name("image-uploader-staged-grid");
                grid_->setMoveHandler([this](int from, int to) {
                    platform::notifier(container_, uploaderControllerProvider)->reorderFile(from, to);
                });
                grid_->set_margin_bottom(12);
                body_.pack_start(*grid_, Gtk::PACK_SHRINK);
            } else {
                body_.pack_start(*grid_, Gtk::PACK_SHRINK);
                grid_->unreference();
            }
            auto* hint = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
            hint->set_name("photo-grid-hint");
            auto* icon = Gtk::make_managed<Gtk::Image>();
            icon->set_from_icon_name("input-touchpad-symbolic", Gtk::ICON_SIZE_MENU);
            icon->set_pixel_size(16);
            hint->pack_start(*icon, Gtk::PACK_SHRINK);
            auto* text = Gtk::make_managed<Gtk::Label>(
                "Tap a photo to tag its stage (pre-op, post-op...) and add a caption. Tap the pen to annotate.");
            text->set_xalign(0);
            text->set_line_wrap(true);
            text->get_style_context()->add_class("dim-label");
            hint->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
            body_.pack_start(*hint, Gtk::PACK_SHRINK);
        }
        if (isDesktopPlatform()) body_.pack_start(*buildDropZone(stored + staged > 0), Gtk::PACK_SHRINK);
        auto alive = lifetime_.token();
        body_.pack_start(*Gtk::make_managed<CloudSourceButtons>(
                             container_,
                             [this, alive](std::shared_ptr<CloudFileSource> source) {
                                 auto picking = source->pickImages();
                                 std::move(picking)
                                     .then([this, alive](std::vector<PickedFile> files) {
                                         if (alive)
                                             stagePickedPhotos(*this, container_, std::move(files), true, alive).ignore();
                                     })
                                     .ignore();
                             }),
                         Gtk::PACK_SHRINK);
        body_.show_all();
        layoutShape_ = shape;
    }
    if (cardHolder_)
        for (Gtk::Widget* c : cardHolder_->get_children())
            if (auto* card = dynamic_cast<PhotoCard*>(c)) card->update(0, storedCover < 0 && state.primaryFileIndex == 0, stored);
    if (grid_ && staged >= 2) {
        std::vector<std::string> keys;
        for (const auto& f : state.files) keys.push_back(f->path);
        grid_->setItems(keys, [this, &state, stored, storedCover](const std::string& path, int index) -> Gtk::Widget* {
            PhotoTile::Params p;
            p.file = state.files[static_cast<std::size_t>(index)];
            p.index = index;
            p.existingPhotoCount = stored;
            p.isCover = storedCover < 0 && index == state.primaryFileIndex;
            p.procedureCode = params_.cdtCode;
            p.onTap = [this, path] {
                const int at = platform::read(container_, uploaderControllerProvider).indexOfPath(path);
                if (at >= 0)
                    showPhotoDetailSheet(*this, container_, params_.cdtCode, at,
                                         static_cast<int>(params_.existingPhotos.size()))
                        .ignore();
            };
            return Gtk::make_managed<PhotoTile>(container_, std::move(p));
        });
        for (int i = 0; i < staged; ++i)
            if (auto* tile = dynamic_cast<PhotoTile*>(grid_->itemWidget(state.files[static_cast<std::size_t>(i)]->path)))
                tile->update(i, storedCover < 0 && i == state.primaryFileIndex, stored);
    }
}

Gtk::Widget* ImageUploaderView::buildDropZone(bool any) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_name("image-uploader-drop-zone");
    dropZone_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    dropZone_->get_style_context()->add_class("uploader-drop-zone");
    if (dragging_) dropZone_->get_style_context()->add_class("dragging");
    dropZone_->set_hexpand(true);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(dragging_ ? "document-save-symbolic" : "document-send-symbolic", Gtk::ICON_SIZE_DND);
    icon->set_pixel_size(28);
    dropZone_->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(dragging_ ? "Drop photos to add"
                                               : any ? "Drag more photos here, or click to add"
                                                     : "Drag photos here, or click to browse");
    text->set_name("image-uploader-drop-text");
    if (!dragging_) text->get_style_context()->add_class("dim-label");
    dropZone_->pack_start(*text, Gtk::PACK_SHRINK);
    button->add(*dropZone_);
    a11y::setName(*button, text->get_text());
    button->signal_clicked().connect([this] { openPicker().ignore(); });
    return button;
}

void ImageUploaderView::on_map() {
    Gtk::Box::on_map();
    bind();
}

void ImageUploaderView::on_unmap() {
    release();
    Gtk::Box::on_unmap();
}

void ImageUploaderView::bind() {
    auto scope = PhotoDropScope::maybeOf(*this);
    if (scope && scope == scope_) return;
    release();
    scope_ = scope;
    auto alive = lifetime_.token();
    if (!scope_) {
        // No page scope: the column is a drop target of its own.
        platform::FileDropCallbacks callbacks;
        callbacks.onEnter = [this, alive] {
            if (alive) setDragging(true);
        };
        callbacks.onLeave = [this, alive] {
            if (alive) setDragging(false);
        };
        callbacks.onDrop = [this, alive](const std::vector<std::string>& paths) {
            if (!alive) return;
            setDragging(false);
            stageDropped(droppedItemsFromPaths(paths)).ignore();
        };
        ownTarget_ = std::make_unique<platform::FileDropTarget>(*this, std::move(callbacks));
        return;
    }
    detach_ = scope_->attach([this, alive](const std::vector<DroppedItem>& items) {
        if (alive) stageDropped(items).ignore();
    });
    stopListening_ = scope_->listenDragging([this, alive](bool on) {
        if (alive) setDragging(on);
    });
    setDragging(scope_->dragging());
}

void ImageUploaderView::release() {
    ownTarget_.reset();
    if (stopListening_) stopListening_();
    if (detach_) detach_();
    stopListening_ = nullptr;
    detach_ = nullptr;
    scope_.reset();
    if (lifetime_.alive()) setDragging(false);
}

void ImageUploaderView::setDragging(bool on) {
    if (on == dragging_) return;
    dragging_ = on;
    if (params_.isCaseLayout && lifetime_.alive()) {
        layoutShape_.clear();
        show(platform::read(container_, uploaderControllerProvider));
    }
}

platform::Future<void> ImageUploaderView::stageDropped(std::vector<DroppedItem> items) {
    auto alive = lifetime_.token();
    auto staging = stageDroppedPhotos(*this, container_, std::move(items), memory_, params_.isCaseLayout, alive);
    co_await std::move(staging);
}

platform::Future<void> ImageUploaderView::openPicker() {
    auto alive = lifetime_.token();
    const bool cropOn = params_.isCaseLayout && platform::read(container_, screenCropEnabledProvider);
    auto opening = showMediaSourceSheet(*this, container_, cropOn);
    auto choice = co_await std::move(opening);
    if (!alive || !choice) co_return;
    std::vector<PickedFile> files;
    if (choice->kind == MediaSourceChoice::Kind::library) {
        auto picking = platform::read(container_, casePhotoPickerProvider)->pickGallery();
        files = co_await std::move(picking);
    } else if (choice->kind == MediaSourceChoice::Kind::fileSource && choice->source) {
        auto picking = choice->source->pickImages();
        files = co_await std::move(picking);
    }
    if (!alive || files.empty()) co_return;
    auto staging = stagePickedPhotos(*this, container_, std::move(files), params_.isCaseLayout, alive);
    co_await std::move(staging);
}

void ImageUploaderView::chooseOption(ImageBox& box, ImageOption option) {
    (void)option;
    std::vector<platform::MenuItem> items;
    for (ImageOption o : box.options()) {
        platform::MenuItem item;
        item.id = optionId(o);
        item.label = o == ImageOption::view          ? "View"
                     : o == ImageOption::edit        ? "Edit"
                     : o == ImageOption::markPrimary ? "Mark as Primary"
                                                     : "Delete";
        item.destructive = o == ImageOption::remove;
        items.push_back(item);
    }
    const ImageBox::Params params = box.params();
    auto alive = lifetime_.token();
    auto picking = platform::showPopoverMenu(box, std::move(items));
    std::move(picking)
        .then([this, alive, params](std::optional<std::string> picked) {
            if (!alive || !picked) return;
            if (*picked == "view") {
                if (platform::Router* router = platform::routerOf(*this)) {
                    ImageView::Params p;
                    if (params.stored) p.photo = *params.stored;
                    if (params.staged) p.localFile = params.staged->path;
                    p.accessibilityLabel = params.label;
                    platform::PageRoute page;
                    page.name = "uploader-photo-view";
                    page.builder = [p](platform::RouteContext&) -> Gtk::Widget* {
                        return Gtk::make_managed<ImageView>(p);
                    };
                    router->pushPage(std::move(page)).ignore();
                }
            } else if (*picked == "markPrimary") {
                if (params.stored)
                    markStoredAsPrimary(*params.stored).ignore();
                else
                    platform::notifier(container_, uploaderControllerProvider)->setPrimaryFileIndex(params.index);
            } else if (*picked == "delete") {
                SentryService::instance().captureUIEvent("DeleteImageButtonPressed");
                if (params.stored) {
                    deleteStored(*params.stored).ignore();
                } else if (params.staged) {
                    StagedFile file = params.staged;
                    auto weak = std::weak_ptr<UploaderController>(
                        platform::notifier(container_, uploaderControllerProvider));
                    // After this turn: the removal rebuilds this view.
                    platform::EventLoop::current().post([weak, file] {
                        if (auto c = weak.lock()) c->removeFile(file);
                    });
                }
            }
        })
        .ignore();
}

platform::Future<void> ImageUploaderView::markStoredAsPrimary(PhotoModel photo) {
    auto alive = lifetime_.token();
    auto changed = params_.onExistingPhotoChanged;
    PhotoModel marked = photo;
    marked.isPrimary = true;
    if (changed) changed(marked);
    try {
        auto repository = platform::read(container_, galleryRepositoryProvider);
        auto marking = repository->markPhotoAsPrimary(photo.id);
        auto answer = co_await std::move(marking);
        PhotoModel confirmed = photo;
        confirmed.isPrimary = answer.isPrimary;
        if (changed) changed(confirmed);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        logUiError(error, "ImageUploader.setPrimary");
        PhotoModel back = photo;
        back.isPrimary = false;
        if (changed) changed(back);
        if (alive) {
            if (auto* host = photoSnackbarHost(*this)) {
                platform::SnackbarOptions o;
                o.message = userMessageFor(error, kSetPrimaryFailedText);
                o.colorRole = "danger";
                host->showSnackbar(std::move(o));
            }
        }
    }
}

platform::Future<void> ImageUploaderView::deleteStored(PhotoModel photo) {
    auto alive = lifetime_.token();
    CDialog dialog;
    dialog.title = "Remove this photo?";
    dialog.content = "It will be deleted from the case when you save.";
    dialog.type = DialogType::deleteConfirmation;
    dialog.confirmLabel = "Remove";
    auto asking = dialog.show(*this);
    auto confirmed = co_await std::move(asking);
    if (!alive || !confirmed) co_return;
    if (params_.onRemoveExistingPhoto) params_.onRemoveExistingPhoto(photo);
}

}  // namespace quorvane
