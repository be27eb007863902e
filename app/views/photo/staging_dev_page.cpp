#include "app/views/photo/staging_dev_page.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stack.h>
#include <gtkmm/stackswitcher.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/views/screen_crop/screen_crop_flow.h"
#include "app/views/screen_crop/screen_crop_switch.h"
#include "app/utils/temporary_files.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/views/cases/create/case_photo_strip.h"
#include "app/views/galleries/gallery_page.h"
#include "app/views/galleries/photo_detail_sheet.h"
#include "app/views/image_uploader/image_uploader_view.h"
#include "app/views/photo/before_after_slider.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/photo/composer_image_drop_target.h"
#include "app/views/photo/dropped_files.h"
#include "app/views/photo/edit_image_view.h"
#include "app/views/photo/photo_drop_scope.h"
#include "app/views/photo/staged_photo_annotator.h"
#include "app/views/photo/uploader_controller.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/route.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

// A photo-sized JPEG with a gradient and a pattern, different per seed, so
// the backend's preview has something to work on.
std::vector<std::uint8_t> stagingSampleJpeg(int seed) {
    constexpr int w = 960, h = 720;
    GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    guchar* px = gdk_pixbuf_get_pixels(p);
    const int stride = gdk_pixbuf_get_rowstride(p);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            guchar* o = px + y * stride + x * 3;
            const bool stripe = ((x / 40) + (y / 40) + seed) % 7 == 0;
            o[0] = static_cast<guchar>(stripe ? 240 : (x * 255 / w + seed * 60) % 256);
            o[1] = static_cast<guchar>((y * 255 / h + seed * 30) % 256);
            o[2] = static_cast<guchar>(stripe ? 40 : 128 + 100 * std::sin((x + y + seed * 50) / 90.0));
        }
    gchar* buffer = nullptr;
    gsize length = 0;
    std::vector<std::uint8_t> out;
    if (gdk_pixbuf_save_to_buffer(p, &buffer, &length, "jpeg", nullptr, "quality", "90", nullptr))
        out.assign(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    g_object_unref(p);
    return out;
}

std::string statusText(const UploaderState& state, const UploaderController& controller, const std::string& path) {
    if (auto preview = controller.previewFor(path))
        if (auto line = statLine(*preview)) return *line;
    switch (state.draftFor(path).enhanceStatus) {
        case EnhanceStatus::idle: return "Not enhanced";
        case EnhanceStatus::enhancing: return "Enhancing…";
        case EnhanceStatus::enhanced: return "Enhanced";
        case EnhanceStatus::unchanged: return "Nothing to improve";
        case EnhanceStatus::failed: return "Preview failed";
        case EnhanceStatus::disabled: return "Previews unavailable";
    }
    return {};
}

Gtk::Button* rowButton(const std::string& label, const std::string& key, std::function<void()> onTap) {
    auto* b = Gtk::make_managed<Gtk::Button>(label);
    b->set_name(key);
    b->signal_clicked().connect(std::move(onTap));
    return b;
}

void showPageNotice(Gtk::Widget& context, const std::string& text) {
    if (auto* host = platform::SnackbarHost::of(context)) {
        platform::SnackbarOptions o;
        o.message = text;
        o.colorRole = "warning";
        host->showSnackbar(std::move(o));
    }
}

}  // namespace

StagingDevPage::StagingDevPage(platform::ProviderContainer* container) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("staging-dev-page");
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    column_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column_->set_border_width(24);
    scroll->add(*column_);
    auto* outer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    sections_ = Gtk::make_managed<Gtk::Stack>();
    sections_->set_name("staging-dev-sections");
    sections_->add(*scroll, "rows", "Controller");
    auto* switcher = Gtk::make_managed<Gtk::StackSwitcher>();
    switcher->set_name("staging-dev-switcher");
    switcher->set_stack(*sections_);
    switcher->set_halign(Gtk::ALIGN_CENTER);
    switcher->set_margin_top(8);
    outer->pack_start(*switcher, Gtk::PACK_SHRINK);
    outer->pack_start(*sections_, Gtk::PACK_EXPAND_WIDGET);
    scope_ = Gtk::make_managed<PhotoDropScope>(*outer);
    pack_start(*scope_, Gtk::PACK_EXPAND_WIDGET);

    auto* add = rowButton("Stage sample photos", "staging-dev-add-samples", [this] { stageSamples(); });
    add->set_halign(Gtk::ALIGN_START);
    column_->pack_start(*add, Gtk::PACK_SHRINK);
    auto* hint = Gtk::make_managed<Gtk::Label>("Drop photos or folders anywhere on this page.");
    hint->set_name("staging-dev-drop-hint");
    hint->set_xalign(0);
    hint->get_style_context()->add_class("dim-label");
    dropHint_ = hint;
    column_->pack_start(*hint, Gtk::PACK_SHRINK);
    rows_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    rows_->set_name("staging-dev-rows");
    column_->pack_start(*rows_, Gtk::PACK_SHRINK);
    column_->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

    auto* entry = Gtk::make_managed<Gtk::Entry>();
    entry->set_placeholder_text("Message (drop one photo here)");
    entry->set_name("staging-dev-composer-field");
    auto* attached = Gtk::make_managed<Gtk::Label>("");
    attached->set_name("staging-dev-composer-attachment");
    attached->set_xalign(0);
    auto* composer = Gtk::make_managed<ComposerImageDropTarget>(*entry, [this, attached](PickedFile file) {
        attachment_ = file.name();
        attached->set_text("Attached: " + attachment_);
    });
    composer->set_size_request(-1, 56);
    column_->pack_start(*composer, Gtk::PACK_SHRINK);
    column_->pack_start(*attached, Gtk::PACK_SHRINK);

    auto alive = lifetime_.token();
    attachOwnDrop();
    // The strip and the uploader views attach their own drop handlers while
    // they are shown; the controller section takes drops again when it is.
    sections_->property_visible_child_name().signal_changed().connect([this, alive] {
        if (alive && sections_->get_visible_child_name() == "rows") attachOwnDrop();
    });
    stopDragging_ = scope_->state()->listenDragging([this, alive](bool dragging) {
        if (!alive) return;
        if (dragging)
            dropHint_->get_style_context()->remove_class("dim-label");
        else
            dropHint_->get_style_context()->add_class("dim-label");
    });
    show_all();
    if (container) start(*container);
}

void StagingDevPage::attachOwnDrop() {
    if (detachDrop_) detachDrop_();
    auto alive = lifetime_.token();
    detachDrop_ = scope_->state()->attach([this, alive](const std::vector<DroppedItem>& items) {
        if (!alive) return;
        auto collected = collectDroppedImagesFromDisk(items);
        collected
            .then([this, alive](DroppedImages images) {
                if (!alive) return;
                const int staged = static_cast<int>(images.staged.size());
                stageDropped(std::move(images.staged), images.found, staged);
            })
            .ignore();
    });
}

StagingDevPage::~StagingDevPage() {
    lifetime_.end();
    casesSub_.close();
    if (detachDrop_) detachDrop_();
    if (stopDragging_) stopDragging_();
}

void StagingDevPage::on_map() {
    Gtk::Box::on_map();
    if (container_) return;
    if (platform::ProviderContainer* c = platform::ProviderScope::of(*this)) start(*c);
}

void StagingDevPage::start(platform::ProviderContainer& container) {
    container_ = &container;
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container, uploaderControllerProvider,
                                     [this, alive](const UploaderState& state) {
                                         if (alive) showState(state);
                                     });
    buildSections();
    followCases();
}

void StagingDevPage::stageSamples() {
    if (!container_) return;
    std::vector<PickedFile> files;
    for (int seed = 0; seed < 2; ++seed) {
        auto saved = saveBytesToTemporaryFile(stagingSampleJpeg(seed), uniqueTemporaryFileName("sample"));
        if (saved) files.push_back(PickedFile::onDisk(saved->path, std::string("image/jpeg"), saved->size));
    }
    platform::notifier(*container_, uploaderControllerProvider)->uploadMedia(true, std::move(files)).ignore();
}

void StagingDevPage::stageDropped(std::vector<PickedFile> files, int found, int staged) {
    if (!container_) return;
    if (found == 0) {
        showPageNotice(*this, "No photos in what was dropped.");
        return;
    }
    if (found > staged) showPageNotice(*this, droppedFilesCappedMessage(staged, found));
    platform::notifier(*container_, uploaderControllerProvider)->uploadMedia(true, std::move(files)).ignore();
}

void StagingDevPage::showState(const UploaderState& state) {
    for (Gtk::Widget* c : rows_->get_children()) rows_->remove(*c);
    auto controller = platform::notifier(*container_, uploaderControllerProvider);
    const bool cropOffered = platform::read(*container_, screenCropEnabledProvider);
    for (std::size_t i = 0; i < state.files.size(); ++i) {
        const int index = static_cast<int>(i);
        const StagedFile& file = state.files[i];
        const std::string n = std::to_string(index);
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row->set_name("staging-dev-row-" + n);
        auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        auto* name = Gtk::make_managed<Gtk::Label>(file->name() + (index == state.primaryFileIndex ? " (cover)" : ""));
        name->set_name("staging-dev-name-" + n);
        name->set_xalign(0);
        auto* status = Gtk::make_managed<Gtk::Label>(statusText(state, *controller, file->path));
        status->set_name("staging-dev-status-" + n);
        status->set_xalign(0);
        status->get_style_context()->add_class("dim-label");
        text->pack_start(*name, Gtk::PACK_SHRINK);
        text->pack_start(*status, Gtk::PACK_SHRINK);
        row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        row->pack_start(*rowButton("Edit", "staging-dev-edit-" + n, [this, index] { editAt(index); }), Gtk::PACK_SHRINK);
        row->pack_start(*rowButton("Annotate", "staging-dev-annotate-" + n,
                                   [this, index] { openStagedPhotoAnnotator(*this, *container_, index).ignore(); }),
                        Gtk::PACK_SHRINK);
        auto* rotate = rowButton("Rotate", "staging-dev-rotate-" + n, [this, index] {
            platform::notifier(*container_, uploaderControllerProvider)->rotateImage(index).ignore();
        });
        rotate->set_sensitive(!state.rotatingPaths.count(file->path));
        row->pack_start(*rotate, Gtk::PACK_SHRINK);
        if (cropOffered) {
            const std::string path = file->path;
            row->pack_start(*rowButton("Crop to screen", "staging-dev-crop-" + n,
                                       [this, path] { cropStagedPhotoToScreen(*this, *container_, path).ignore(); }),
                            Gtk::PACK_SHRINK);
        }
        auto* compare = rowButton("Compare", "staging-dev-compare-" + n, [this, index] { compareAt(index); });
        compare->set_sensitive(controller->previewFor(file->path).has_value());
        row->pack_start(*compare, Gtk::PACK_SHRINK);
        row->pack_start(*rowButton("Remove", "staging-dev-remove-" + n, [this, index] { removeAt(index); }),
                        Gtk::PACK_SHRINK);
        rows_->pack_start(*row, Gtk::PACK_SHRINK);
    }
    rows_->show_all();
}

void StagingDevPage::removeAt(int index) {
    const UploaderState state = platform::read(*container_, uploaderControllerProvider);
    if (index < 0 || index >= static_cast<int>(state.files.size())) return;
    const StagedFile file = state.files[static_cast<std::size_t>(index)];
    std::optional<std::string> variant;
    if (auto it = state.displayVariants.find(file->path); it != state.displayVariants.end()) variant = it->second;
    std::optional<PhotoDraft> draft;
    if (auto it = state.photoDrafts.find(file->path); it != state.photoDrafts.end()) draft = it->second;
    const int cover = state.primaryFileIndex;
    auto controller = platform::notifier(*container_, uploaderControllerProvider);
    controller->removeFile(file);
    auto* host = platform::SnackbarHost::of(*this);
    if (!host) {
        controller->forgetRemoved(file);
        return;
    }
    platform::SnackbarOptions o;
    o.message = "Photo removed";
    o.actionLabel = "Undo";
    std::weak_ptr<UploaderController> weak = controller;
    o.onAction = [weak, file, variant, draft, index, cover] {
        if (auto c = weak.lock()) c->restoreFile(file, variant, draft, index, cover);
    };
    auto shown = host->showSnackbar(std::move(o));
    shown->closed()
        .then([weak, file](platform::SnackbarClosedReason reason) {
            if (reason == platform::SnackbarClosedReason::action) return;
            if (auto c = weak.lock()) c->forgetRemoved(file);
        })
        .ignore();
}

void StagingDevPage::editAt(int index) {
    platform::Router* router = platform::routerOf(*this);
    if (!router || !container_) return;
    platform::PageRoute page;
    page.name = "dev-staging-edit";
    platform::ProviderContainer* c = container_;
    page.builder = [c, index](platform::RouteContext&) -> Gtk::Widget* {
        return Gtk::make_managed<EditImageView>(*c, index);
    };
    router->pushPage(std::move(page)).ignore();
}

void StagingDevPage::compareAt(int index) {
    platform::Router* router = platform::routerOf(*this);
    if (!router || !container_) return;
    const UploaderState state = platform::read(*container_, uploaderControllerProvider);
    if (index < 0 || index >= static_cast<int>(state.files.size())) return;
    const StagedFile file = state.files[static_cast<std::size_t>(index)];
    auto preview = platform::notifier(*container_, uploaderControllerProvider)->previewFor(file->path);
    if (!preview) return;
    std::vector<std::uint8_t> before;
    try {
        before = file->readBytes();
    } catch (...) {
        return;
    }
    platform::PageRoute page;
    page.name = "dev-staging-compare";
    auto after = std::make_shared<std::vector<std::uint8_t>>(preview->imageBytes);
    auto beforeHeld = std::make_shared<std::vector<std::uint8_t>>(std::move(before));
    page.builder = [after, beforeHeld](platform::RouteContext&) -> Gtk::Widget* {
        auto* slider = Gtk::make_managed<BeforeAfterSlider>(*beforeHeld, *after, 4.0 / 3.0, 12);
        slider->set_name("staging-dev-slider");
        slider->set_margin_start(24);
        slider->set_margin_end(24);
        slider->set_margin_top(24);
        slider->set_margin_bottom(24);
        slider->set_hexpand(true);
        slider->set_vexpand(true);
        return slider;
    };
    router->pushPage(std::move(page)).ignore();
}

namespace {

Gtk::Widget* stagingSection(Gtk::Widget& content, const std::string& name) {
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_border_width(24);
    column->set_name("staging-dev-" + name);
    column->pack_start(content, Gtk::PACK_SHRINK);
    scroll->add(*column);
    return scroll;
}

}  // namespace

void StagingDevPage::buildSections() {
    platform::ProviderContainer& c = *container_;
    auto* strip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    strip->pack_start(*Gtk::make_managed<CasePhotoStrip>(c, std::nullopt), Gtk::PACK_SHRINK);
    strip->pack_start(*Gtk::make_managed<ImagingHint>(c), Gtk::PACK_SHRINK);
    sections_->add(*stagingSection(*strip, "strip-section"), "strip", "Strip");

    auto* caseColumn = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    caseLabel_ = Gtk::make_managed<Gtk::Label>("Loading a case of yours…");
    caseLabel_->set_name("staging-dev-case-title");
    caseLabel_->set_xalign(0);
    caseColumn->pack_start(*caseLabel_, Gtk::PACK_SHRINK);
    ImageUploaderView::Params caseParams;
    caseParams.isCaseLayout = true;
    auto alive = lifetime_.token();
    caseParams.onRemoveExistingPhoto = [this, alive](const PhotoModel& photo) {
        if (!alive) return;
        std::erase_if(casePhotos_, [&](const PhotoModel& p) { return p.id == photo.id; });
        showCasePhotos();
    };
    caseParams.onExistingPhotoChanged = [this, alive](const PhotoModel& photo) {
        if (!alive) return;
        for (auto& p : casePhotos_) {
            if (p.id == photo.id)
                p = photo;
            else if (photo.isPrimary)
                p.isPrimary = false;
        }
        showCasePhotos();
    };
    caseUploader_ = Gtk::make_managed<ImageUploaderView>(c, std::move(caseParams));
    caseColumn->pack_start(*caseUploader_, Gtk::PACK_SHRINK);
    sections_->add(*stagingSection(*caseColumn, "uploader-case-section"), "uploader-case", "Uploader: case");

    ImageUploaderView::Params articleParams;
    articleParams.isCaseLayout = false;
    sections_->add(*stagingSection(*Gtk::make_managed<ImageUploaderView>(c, std::move(articleParams)),
                                   "uploader-article-section"),
                   "uploader-article", "Uploader: article");

    auto* gallery = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    auto* open = rowButton("Open the case gallery", "staging-dev-open-gallery", [this] { openGallery(); });
    open->set_halign(Gtk::ALIGN_START);
    gallery->pack_start(*open, Gtk::PACK_SHRINK);
    sections_->add(*stagingSection(*gallery, "gallery-section"), "gallery", "Gallery");
    sections_->show_all();
}

void StagingDevPage::showSection(const std::string& name) {
    if (sections_) sections_->set_visible_child(name);
}

std::string StagingDevPage::section() const { return sections_ ? sections_->get_visible_child_name() : ""; }

void StagingDevPage::followCases() {
    auto alive = lifetime_.token();
    casesSub_ = platform::listen(
        *container_, postableControllerProvider,
        [this, alive](const auto*, const platform::AsyncValue<PostableState>& value) {
            if (!alive || !caseId_.empty() || !value.hasValue()) return;
            const auto& postables = value.value()->postables;
            // The member is read only when there is a case to choose: the
            // controller's rows are shown in containers without a session.
            if (std::none_of(postables.begin(), postables.end(),
                             [](const PostablePtr& p) { return p->postKind() == PostKind::cases; }))
                return;
            const std::optional<std::string> me = platform::read(*container_, currentUIDProvider);
            PostablePtr chosen;
            for (const auto& p : postables) {
                if (p->postKind() != PostKind::cases) continue;
                if (me && p->ownerId() == *me) {
                    chosen = p;
                    break;
                }
            }
            if (!chosen) return;
            caseId_ = chosen->id();
            caseOwned_ = true;
            loadCasePhotos(caseId_, static_cast<const CaseModel&>(*chosen).title());
        },
        true);
}

void StagingDevPage::loadCasePhotos(const std::string& caseId, const std::string& title) {
    auto alive = lifetime_.token();
    auto loading = platform::read(*container_, galleryRepositoryProvider)->getPhotosByParent(caseId);
    std::move(loading)
        .then([this, alive, title](std::vector<PhotoModel> photos) {
            if (!alive) return;
            casePhotos_ = std::move(photos);
            caseTitle_ = title;
            caseLabel_->set_text(title + " (" + std::to_string(casePhotos_.size()) + " stored photos)");
            showCasePhotos();
        })
        .ignore();
}

void StagingDevPage::showCasePhotos() {
    if (caseUploader_) caseUploader_->setExistingPhotos(casePhotos_);
}

void StagingDevPage::openGallery() {
    platform::Router* router = platform::routerOf(*this);
    if (!router || !container_ || caseId_.empty()) return;
    GalleryPage::Params p;
    p.photos = casePhotos_;
    p.title = "Case Gallery";
    p.reorderable = caseOwned_;
    p.parentId = caseId_;
    p.postKind = PostKind::cases;
    p.highlightedIndex = -1;
    for (std::size_t i = 0; i < casePhotos_.size(); ++i)
        if (casePhotos_[i].isPrimary) p.highlightedIndex = static_cast<int>(i);
    platform::ProviderContainer* c = container_;
    auto alive = lifetime_.token();
    platform::PageRoute page;
    page.name = "dev-staging-gallery";
    page.builder = [c, p](platform::RouteContext&) -> Gtk::Widget* { return Gtk::make_managed<GalleryPage>(*c, p); };
    router->pushPage(std::move(page))
        .then([this, alive](std::any) {
            // The saved order is the controller's now; show it here too.
            if (!alive || caseId_.empty()) return;
            loadCasePhotos(caseId_, caseTitle_);
        })
        .ignore();
}

}  // namespace quorvane
