#include "app/views/cases/create/case_photo_strip.h"

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include "app/services/screen_crop/screen_crop_engine.h"
#include "app/utils/platform_shims.h"
#include "app/views/cases/components/photo_tile.h"
#include "app/views/cases/create/case_photo_picker.h"
#include "app/views/cases/create/media_source_sheet.h"
#include "app/views/galleries/photo_detail_sheet.h"
#include "app/views/photo/photo_drop_scope.h"
#include "app/views/photo/uploader_controller.h"
#include "app/views/screen_crop/screen_crop_flow.h"
#include "app/views/screen_crop/screen_crop_switch.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/state/providers.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

void ensureStripStyles() {
    static bool done = false;
    if (done) return;
    done = platform::addStylesAboveTheme(
        ".case-photo-strip { border-radius: 12px; border: 1px solid alpha(@theme_fg_color, 0.2);"
        " transition: all 120ms ease-out; padding: 4px; }"
        ".case-photo-strip.dragging { border: 2px solid @theme_selected_bg_color;"
        " background-color: alpha(@theme_selected_bg_color, 0.06); }"
        ".strip-action-tile { border-radius: 12px; min-width: 104px; min-height: 104px; padding: 0; }"
        ".strip-action-tile.emphasised { background-image: none; background-color: @theme_selected_bg_color;"
        " color: @theme_selected_fg_color; }"
        ".strip-action-tile.emphasised label, .strip-action-tile.emphasised image { color: @theme_selected_fg_color; }"
        ".strip-small-button { min-width: 48px; min-height: 48px; padding: 0; border-radius: 10px; }"
        ".strip-drop-hint.dragging { color: @theme_selected_bg_color; }"
        ".photo-area-heading { font-weight: bold; }");
}

Gtk::Button* actionTile(const char* icon, const std::string& label, const std::string& announced,
                        const std::string& key, bool emphasised) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->get_style_context()->add_class("strip-action-tile");
    if (emphasised) b->get_style_context()->add_class("emphasised");
    b->set_size_request(104, 104);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    column->set_valign(Gtk::ALIGN_CENTER);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    column->pack_start(*image, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(label);
    column->pack_start(*text, Gtk::PACK_SHRINK);
    b->add(*column);
    b->set_name(key);
    a11y::setName(*b, announced);
    return b;
}

Gtk::Button* smallButton(const char* icon, const std::string& tooltip, const std::string& key) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->get_style_context()->add_class("strip-small-button");
    b->set_size_request(48, 48);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    b->add(*image);
    b->set_tooltip_text(tooltip);
    a11y::setName(*b, tooltip);
    b->set_name(key);
    return b;
}

}  // namespace

Gtk::Widget* noPhiPickerHint(bool wrap) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    row->set_name("no-phi-picker-hint");
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("view-conceal-symbolic", Gtk::ICON_SIZE_MENU);
    icon->set_pixel_size(14);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>("Don't include names, faces or ID numbers.");
    text->set_xalign(0);
    text->get_style_context()->add_class("dim-label");
    if (wrap) text->set_line_wrap(true);
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    return row;
}

CasePhotoStrip::CasePhotoStrip(platform::ProviderContainer& container, std::optional<CdtCode> procedureCode)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), container_(container), code_(std::move(procedureCode)) {
    ensureStripStyles();
    ensurePhotoComponentStyles();
    set_name("case-photo-strip-area");
    set_hexpand(true);

    auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    title_.set_name("case-photo-strip-count");
    title_.set_xalign(0);
    title_.get_style_context()->add_class("photo-area-heading");
    a11y::setRole(title_, ATK_ROLE_HEADING);
    titleRow->pack_start(title_, Gtk::PACK_SHRINK);
    reorderHint_.set_text(isDesktopPlatform() ? "Drag to reorder" : "Long-press to reorder");
    reorderHint_.set_name("case-photo-strip-reorder-hint");
    reorderHint_.set_ellipsize(Pango::ELLIPSIZE_END);
    reorderHint_.set_xalign(1);
    reorderHint_.get_style_context()->add_class("dim-label");
    reorderHint_.set_no_show_all(true);
    titleRow->pack_end(reorderHint_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*titleRow, Gtk::PACK_SHRINK);
    pack_start(*noPhiPickerHint(false), Gtk::PACK_SHRINK);

    strip_.set_name("case-photo-strip");
    strip_.get_style_context()->add_class("case-photo-strip");
    strip_.set_size_request(-1, kStripHeight);
    scroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    scroll_.set_hexpand(true);
    platform::ReorderableItems::Options options;
    options.layout = platform::ReorderLayout::row;
    options.spacing = 8;
    options.squareCells = false;
    items_ = Gtk::make_managed<platform::ReorderableItems>(options);
    items_->set_valign(Gtk::ALIGN_CENTER);
    items_->setMoveHandler([this](int from, int to) {
        platform::notifier(container_, uploaderControllerProvider)->reorderFile(from, to);
    });
    scroll_.add(*items_);
    strip_.pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(strip_, Gtk::PACK_SHRINK);

    auto alive = lifetime_.token();
    stateSub_ = platform::listen(
        container_, uploaderControllerProvider,
        [this, alive](const UploaderState*, const UploaderState& next) {
            if (alive) show(next);
        },
        true);
    show_all();
}

CasePhotoStrip::~CasePhotoStrip() {
    lifetime_.end();
    stateSub_.close();
    release();
}

void CasePhotoStrip::on_map() {
    Gtk::Box::on_map();
    bind();
}

void CasePhotoStrip::on_unmap() {
    release();
    Gtk::Box::on_unmap();
}

void CasePhotoStrip::bind() {
    auto scope = PhotoDropScope::maybeOf(*this);
    if (scope == scope_) return;
    release();
    scope_ = scope;
    if (!scope_) return;
    auto alive = lifetime_.token();
    detach_ = scope_->attach([this, alive](const std::vector<DroppedItem>& items) {
        if (alive) onDrop(items).ignore();
    });
    stopListening_ = scope_->listenDragging([this, alive](bool on) {
        if (alive) setDragging(on);
    });
    setDragging(scope_->dragging());
}

void CasePhotoStrip::release() {
    if (stopListening_) stopListening_();
    if (detach_) detach_();
    stopListening_ = nullptr;
    detach_ = nullptr;
    scope_.reset();
    if (lifetime_.alive()) setDragging(false);
}

void CasePhotoStrip::setDragging(bool on) {
    if (on == dragging_) return;
    dragging_ = on;
    if (on)
        strip_.get_style_context()->add_class("dragging");
    else
        strip_.get_style_context()->remove_class("dragging");
    if (dropHint_) {
        dropHint_->set_text(on ? "Drop photos to add" : "Or drag photos here");
        if (on)
            dropHint_->get_style_context()->add_class("dragging");
        else
            dropHint_->get_style_context()->remove_class("dragging");
    }
}

void CasePhotoStrip::buildHeader(int count) {
    const int kind = count == 0 ? 0 : 1;
    if (kind == headerFor_) return;
    headerFor_ = kind;
    dropHint_ = nullptr;
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    header->set_name("case-photo-strip-actions");
    if (count == 0) {
        auto* add = actionTile("list-add-symbolic", "Add photos", "Add photos from your library",
                               "case-photo-strip-add", true);
        add->signal_clicked().connect([this] { addFromLibrary().ignore(); });
        header->pack_start(*add, Gtk::PACK_SHRINK);
        auto* more = actionTile("view-more-horizontal-symbolic", "More",
                                "More photo sources: monitor or film, and files", "case-photo-strip-more", false);
        more->signal_clicked().connect([this] { openMore().ignore(); });
        header->pack_start(*more, Gtk::PACK_SHRINK);
        if (isDesktopPlatform()) {
            dropHint_ = Gtk::make_managed<Gtk::Label>(dragging_ ? "Drop photos to add" : "Or drag photos here");
            dropHint_->set_name("case-photo-strip-drop-hint");
            dropHint_->get_style_context()->add_class("strip-drop-hint");
            if (dragging_) dropHint_->get_style_context()->add_class("dragging");
            dropHint_->set_size_request(180, -1);
            dropHint_->set_line_wrap(true);
            header->pack_start(*dropHint_, Gtk::PACK_SHRINK);
        }
    } else {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        column->set_size_request(48, 104);
        auto* add = smallButton("list-add-symbolic", "Add photos from your library", "case-photo-strip-add");
        add->signal_clicked().connect([this] { addFromLibrary().ignore(); });
        column->pack_start(*add, Gtk::PACK_SHRINK);
        auto* more = smallButton("view-more-horizontal-symbolic",
                                 "More photo sources: camera, monitor or film, and files", "case-photo-strip-more");
        more->signal_clicked().connect([this] { openMore().ignore(); });
        column->pack_end(*more, Gtk::PACK_SHRINK);
        header->pack_start(*column, Gtk::PACK_SHRINK);
    }
    header->show_all();
    items_->setHeader(header);
}

void CasePhotoStrip::show(const UploaderState& state) {
    const int count = static_cast<int>(state.files.size());
    title_.set_text(count == 0 ? "Photos" : "Photos (" + std::to_string(count) + ")");
    if (count >= 2)
        reorderHint_.show();
    else
        reorderHint_.hide();
    buildHeader(count);
    std::vector<std::string> keys;
    for (const auto& f : state.files) keys.push_back(f->path);
    items_->setItems(keys, [this, &state](const std::string& path, int index) -> Gtk::Widget* {
        PhotoTile::Params p;
        p.file = state.files[static_cast<std::size_t>(index)];
        p.index = index;
        p.isCover = index == state.primaryFileIndex;
        p.procedureCode = code_;
        // The sheet opens on the place the photo has at the tap.
        p.onTap = [this, path] {
            const int at = platform::read(container_, uploaderControllerProvider).indexOfPath(path);
            if (at >= 0) showPhotoDetailSheet(*this, container_, code_, at).ignore();
        };
        auto* tile = Gtk::make_managed<PhotoTile>(container_, std::move(p));
        tile->set_size_request(kTileSide, kTileSide);
        return tile;
    });
    // Kept tiles learn their new place and cover flag.
    for (int i = 0; i < count; ++i)
        if (auto* tile = dynamic_cast<PhotoTile*>(items_->itemWidget(state.files[static_cast<std::size_t>(i)]->path)))
            tile->update(i, i == state.primaryFileIndex, 0);
}

platform::Future<void> CasePhotoStrip::stage(std::vector<PickedFile> files) {
    auto alive = lifetime_.token();
    auto staging = stagePickedPhotos(*this, container_, std::move(files), true, alive);
    co_await std::move(staging);
}

platform::Future<void> CasePhotoStrip::addFromLibrary() {
    auto alive = lifetime_.token();
    auto picker = platform::read(container_, casePhotoPickerProvider);
    auto picking = picker->pickGallery();
    auto files = co_await std::move(picking);
    if (!alive) co_return;
    auto staging = stage(std::move(files));
    co_await std::move(staging);
}

platform::Future<void> CasePhotoStrip::openMore() {
    auto alive = lifetime_.token();
    const bool cropOn = platform::read(container_, screenCropEnabledProvider);
    auto opening = showMediaSourceSheet(*this, container_, cropOn);
    auto choice = co_await std::move(opening);
    if (!alive || !choice) co_return;
    auto after = afterSheet(std::move(*choice));
    co_await std::move(after);
}

platform::Future<void> CasePhotoStrip::afterSheet(MediaSourceChoice choice) {
    auto alive = lifetime_.token();
    auto picker = platform::read(container_, casePhotoPickerProvider);
    switch (choice.kind) {
        case MediaSourceChoice::Kind::fileSource: {
            auto picking = choice.source->pickImages();
            auto files = co_await std::move(picking);
            if (!alive) co_return;
            auto staging = stage(std::move(files));
            co_await std::move(staging);
            co_return;
        }
        case MediaSourceChoice::Kind::library: {
            auto adding = addFromLibrary();
            co_await std::move(adding);
            co_return;
        }
        case MediaSourceChoice::Kind::camera:
        case MediaSourceChoice::Kind::screenCapture: {
            auto taking = picker->pickCamera();
            auto photo = co_await std::move(taking);
            if (!alive || !photo) co_return;
            const bool explicitRequest = choice.kind == MediaSourceChoice::Kind::screenCapture;
            PickedFile file = *photo;
            if (explicitRequest || (platform::read(container_, screenCropEnabledProvider) && screenCropCanDetect)) {
                auto offering = offerScreenCropBeforeStaging(*this, container_, *photo, explicitRequest);
                file = co_await std::move(offering);
                if (!alive) co_return;
            }
            auto staging = stage({file});
            co_await std::move(staging);
            co_return;
        }
    }
}

platform::Future<void> CasePhotoStrip::onDrop(std::vector<DroppedItem> items) {
    auto alive = lifetime_.token();
    auto staging = stageDroppedPhotos(*this, container_, std::move(items), memory_, true, alive);
    co_await std::move(staging);
}

}  // namespace quorvane
