#include "app/views/photo/edit_image_view.h"

#include <atk/atk.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/frame.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/platform_shims.h"
#include "app/utils/semantic_labels.h"
#include "app/views/photo/filter_page.h"
#include "app/views/photo/staged_file_image.h"
#include "app/views/photo/staged_photo_annotator.h"
#include "app/views/photo/uploader_controller.h"
#include "app/widgets/shared/shared_screens.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

// A broken-image icon and the text on a faint error-coloured ground.
Gtk::Widget* editImageErrorView(const std::string&) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->set_name("edit-image-error");
    box->set_valign(Gtk::ALIGN_FILL);
    auto css = Gtk::CssProvider::create();
    css->load_from_data("box { background-color: alpha(@error_color, 0.08); }");
    box->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("image-missing", Gtk::ICON_SIZE_DIALOG);
    icon->set_valign(Gtk::ALIGN_END);
    icon->set_vexpand(true);
    auto* text = Gtk::make_managed<Gtk::Label>(kEditImageLoadFailedText);
    text->set_valign(Gtk::ALIGN_START);
    text->set_vexpand(true);
    box->pack_start(*icon, Gtk::PACK_EXPAND_WIDGET);
    box->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    return box;
}

}  // namespace

EditImageButton::EditImageButton(std::function<void()> onTap, const std::string& iconName, const std::string& label)
    : onTap_(std::move(onTap)) {
    set_relief(Gtk::RELIEF_NONE);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(iconName, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    column->pack_start(*icon, Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
    add(*column);
    signal_clicked().connect([this] {
        if (onTap_) onTap_();
    });
}

EditImageView::EditImageView(platform::ProviderContainer& container, int index, std::optional<int> existingPhotoCount)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(&container), index_(index),
      existingPhotoCount_(existingPhotoCount) {
    set_name("edit-image-view");
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container, uploaderControllerProvider,
                                     [this, alive](const UploaderState& state) {
                                         if (alive) showState(state);
                                     });
}

EditImageView::~EditImageView() {
    lifetime_.end();
    unregisterFilterPageRouter(this);
}

void EditImageView::showState(const UploaderState& state) {
    const bool inRange = index_ >= 0 && index_ < static_cast<int>(state.files.size());
    const std::string path = inRange ? state.files[static_cast<std::size_t>(index_)]->path : std::string();
    // Built again only when what the page shows changed.
    if (body_->get_children().size() > 0 && loadingShown_ == state.isLoading && path == shownPath_) return;
    for (Gtk::Widget* c : body_->get_children()) body_->remove(*c);
    image_ = nullptr;
    loadingShown_ = state.isLoading;
    shownPath_ = path;
    if (state.isLoading) {
        body_->pack_start(*Gtk::make_managed<LoadingScreen>(), Gtk::PACK_EXPAND_WIDGET);
        body_->show_all();
        return;
    }
    auto* bar = Gtk::make_managed<Gtk::Label>(kEditImageTitle);
    bar->set_name("edit-image-title");
    bar->get_style_context()->add_class("app-bar");
    bar->get_style_context()->add_class("text-title-large");
    bar->set_xalign(0);
    bar->set_margin_start(16);
    bar->set_margin_top(12);
    bar->set_margin_bottom(12);
    body_->pack_start(*bar, Gtk::PACK_SHRINK);

    auto* card = Gtk::make_managed<Gtk::Frame>();
    card->set_name("edit-image-card");
    card->get_style_context()->add_class("card");
    card->set_margin_start(16);
    card->set_margin_end(16);
    if (inRange) {
        const StagedFile& file = state.files[static_cast<std::size_t>(index_)];
        const bool labelled = existingPhotoCount_.has_value();
        image_ = Gtk::make_managed<StagedFileImage>(*file, StagedImageFit::contain, labelled, &editImageErrorView);
        card->add(*image_);
        cardLabel_.clear();
        if (labelled) {
            cardLabel_ = casePhotoSemanticLabel(state.draftFor(file->path).caption, *existingPhotoCount_ + index_,
                                                *existingPhotoCount_ + static_cast<int>(state.files.size()));
            if (AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(card->gobj()))) {
                atk_object_set_role(a, ATK_ROLE_IMAGE);
                atk_object_set_name(a, cardLabel_.c_str());
            }
        }
    } else {
        card->add(*editImageErrorView({}));
    }
    body_->pack_start(*card, Gtk::PACK_EXPAND_WIDGET);

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    row->set_homogeneous(true);
    row->set_margin_top(12);
    row->set_margin_bottom(12);
    // The crop control is for platforms with a native crop editor; the
    // desktop has none.
    if (!isDesktopPlatform()) {
        auto* crop = Gtk::make_managed<EditImageButton>(
            [this] {
                SentryService::instance().captureUIEvent("CropImageButtonPressed");
                platform::notifier(*container_, uploaderControllerProvider)->cropImage(index_).ignore();
            },
            "edit-cut-symbolic", "Crop");
        crop->set_name("edit-image-crop");
        row->pack_start(*crop, Gtk::PACK_EXPAND_WIDGET);
    }
    auto* annotate =
        Gtk::make_managed<EditImageButton>([this] { this->annotate(); }, "document-edit-symbolic", "Annotate");
    annotate->set_name("edit-image-annotate");
    row->pack_start(*annotate, Gtk::PACK_EXPAND_WIDGET);
    auto* filter = Gtk::make_managed<EditImageButton>([this] { this->filter(); }, "image-x-generic-symbolic", "Filter");
    filter->set_name("edit-image-filter");
    row->pack_start(*filter, Gtk::PACK_EXPAND_WIDGET);
    body_->pack_start(*row, Gtk::PACK_SHRINK);
    body_->show_all();
}

void EditImageView::annotate() {
    openStagedPhotoAnnotator(*this, *container_, index_, existingPhotoCount_).ignore();
}

void EditImageView::filter() {
    SentryService::instance().captureUIEvent("ApplyFilterImageButtonPressed");
    registerFilterPageRouter(this, platform::routerOf(*this));
    platform::notifier(*container_, uploaderControllerProvider)->applyFilter(index_).ignore();
}

}  // namespace quorvane
