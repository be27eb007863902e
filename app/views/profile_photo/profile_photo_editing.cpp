#include "app/views/profile_photo/profile_photo_editing.h"

#include <atk/atk.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <fstream>
#include <iterator>
#include <unistd.h>

#include "app/services/import/google_photo.h"
#include "app/services/import/pick_single_image.h"
#include "app/views/shared/images/cached_image.h"
#include "platform/async/errors.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/widget_watch.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

namespace {

constexpr const char* kGoogleCropTitle = "Use your Google photo";

void nameFor(Gtk::Widget& widget, const std::string& name) {
    atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(widget.gobj())), name.c_str());
}

Gtk::Button* chooserEntry(const char* key, const char* icon, const char* text) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(key);
    button->set_relief(Gtk::RELIEF_NONE);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->pack_start(*Gtk::make_managed<Gtk::Image>(icon, Gtk::ICON_SIZE_BUTTON), Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    button->add(*row);
    nameFor(*button, text);
    return button;
}

platform::Future<AvatarBytes> readFileBytes(PickedFile file) {
    try {
        return platform::makeReadyFuture(file.readBytes());
    } catch (...) {
        return platform::Future<AvatarBytes>::failed(std::current_exception());
    }
}

}  // namespace

std::string googlePhotoFailureText(std::exception_ptr error) {
    if (const auto* e = platform::errorAs<StoredGooglePhotoException>(error)) {
        switch (e->error()) {
            case StoredGooglePhotoError::noPicture:
                return "We could not find a Google photo for your account. Sign in with Google again, or choose a "
                       "photo from your device.";
            case StoredGooglePhotoError::unusable:
                return "Your Google photo could not be used. Choose a photo from your device instead.";
            case StoredGooglePhotoError::rateLimited:
                return "Too many attempts. Try again in a minute.";
            case StoredGooglePhotoError::failed:
                break;
        }
    }
    return "Could not get your Google photo. Check your connection and try again.";
}

platform::Future<std::optional<PickedFile>> cropProfilePhoto(Gtk::Widget& context, PickedFile file) {
    auto showing = showAvatarCropDialog(context, readFileBytes(file));
    AvatarCropOutcome outcome = co_await std::move(showing);
    if (auto* cropped = std::get_if<AvatarCropped>(&outcome)) co_return cropped->file;
    if (std::holds_alternative<AvatarCropFailed>(outcome)) co_return file;
    co_return std::nullopt;
}

platform::Future<void> deliverPickedProfileImage(Gtk::Widget& context, ProfilePhotoCropper cropper,
                                                 PickedImageAction onImagePicked, std::optional<PickedFile> file) {
    if (!file || !cropper) {
        if (onImagePicked) onImagePicked(std::move(file));
        co_return;
    }
    platform::WidgetWatch screen(context);
    if (!screen.mounted()) co_return;
    auto cropping = cropper(context, *file);
    std::optional<PickedFile> cropped = co_await std::move(cropping);
    if (cropped && onImagePicked) onImagePicked(std::move(cropped));
}

platform::Future<AvatarCropOutcome> cropGooglePhoto(Gtk::Widget& context, platform::Future<AvatarBytes> source) {
    return showAvatarCropDialog(context, std::move(source), kGoogleCropTitle);
}

platform::Future<void> showUploadImageDialog(Gtk::Widget& context, UploadImageDialogParams params) {
    enum Choice { gallery = 1, google = 2, remove = 3 };
    platform::WidgetWatch screen(context);
    platform::DialogBuilder<int> build = [params](std::shared_ptr<platform::DialogHandle<int>> handle) -> Gtk::Widget* {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        column->set_name("upload_image_dialog");
        std::weak_ptr<platform::DialogHandle<int>> weak = handle;
        auto entry = [&](const char* key, const char* icon, const char* text, int choice) {
            Gtk::Button* button = chooserEntry(key, icon, text);
            button->signal_clicked().connect([weak, choice] {
                if (auto h = weak.lock()) h->close(choice);
            });
            column->pack_start(*button, Gtk::PACK_SHRINK);
            return button;
        };
        // No camera capture on the desktop.
        entry("upload_image_gallery", "folder-pictures-symbolic", "Gallery", gallery);
        if (params.onUseGooglePhoto) entry("use_google_photo_option", "avatar-default-symbolic", "Use my Google photo", google);
        if (params.showDelete) {
            Gtk::Button* del = entry("upload_image_delete", "user-trash-symbolic", "Delete Image", remove);
            del->get_style_context()->add_class("destructive-action");
            del->get_style_context()->add_class("danger");
        }
        return column;
    };
    auto showing = platform::showDialog<int>(context, std::move(build), platform::DialogOptions{kUploadImageDialogTitle});
    std::optional<int> choice = co_await std::move(showing);
    if (!choice) co_return;
    if (*choice == google && params.onUseGooglePhoto) {
        params.onUseGooglePhoto();
    } else if (*choice == remove && params.onDelete) {
        params.onDelete();
    } else if (*choice == gallery) {
        Gtk::Widget* still = screen.get();
        if (!still) co_return;
        platform::ProviderContainer* container = platform::ProviderScope::of(*still);
        std::shared_ptr<SystemImagePicker> picker =
            container ? platform::read(*container, systemImagePickerProvider) : std::make_shared<SystemImagePicker>();
        auto picking = picker->pickImage(*still, ImagePickSourceKind::gallery, params.imageQuality);
        std::optional<PickedFile> file = co_await std::move(picking);
        if (file && params.onImagePicked) params.onImagePicked(std::move(file));
    }
}

// ---------------------------------------------------------------------------

ProfileImageEditView::ProfileImageEditView(ProfileImageEditParams params) : params_(std::move(params)) {
    set_name("profile_image_edit_view");
    set_relief(Gtk::RELIEF_NONE);
    get_style_context()->add_class("profile-image-edit");
    const int side = static_cast<int>(params_.radius * 2);
    set_size_request(side, side);
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_START);
    const bool hasPicture = params_.imageFile || params_.photo || (params_.imageUrl && !params_.imageUrl->empty());
    if (hasPicture) {
        CachedImageParams image;
        image.radius = params_.radius;
        image.shape = ImageShape::circle;
        image.tier = ImageTier::original;
        if (params_.imageFile) {
            shown_ = "file";
            try {
                image.bytes = params_.imageFile->readBytes();
            } catch (...) {
                image.brokenImageFallback = true;
            }
        } else {
            shown_ = "photo";
            image.photo = params_.photo;
            image.imageUrl = params_.imageUrl;
        }
        image.semanticLabel = "Profile photo";
        auto* stack = Gtk::make_managed<Gtk::Overlay>();
        stack->set_halign(Gtk::ALIGN_CENTER);
        stack->set_valign(Gtk::ALIGN_CENTER);
        auto* picture = Gtk::make_managed<CachedImage>(image);
        picture->set_name("profile_image_picture");
        // The picture's box is the round view's, whatever its pixels.
        picture->set_size_request(side, side);
        picture->set_halign(Gtk::ALIGN_CENTER);
        picture->set_valign(Gtk::ALIGN_CENTER);
        stack->add(*picture);
        auto* badge = Gtk::make_managed<Gtk::Image>("camera-photo-symbolic", Gtk::ICON_SIZE_MENU);
        badge->set_name("profile_image_camera_badge");
        badge->get_style_context()->add_class("profile-image-badge");
        badge->set_halign(Gtk::ALIGN_END);
        badge->set_valign(Gtk::ALIGN_END);
        stack->add_overlay(*badge);
        add(*stack);
    } else {
        shown_ = "empty";
        auto* empty = Gtk::make_managed<Gtk::Image>("contact-new-symbolic", Gtk::ICON_SIZE_DIALOG);
        empty->set_name("profile_image_empty");
        empty->get_style_context()->add_class("profile-image-empty");
        empty->set_size_request(side, side);
        add(*empty);
    }
    nameFor(*this, "Change profile photo");
    signal_clicked().connect([this] { open(); });
    show_all();
}

ProfileImageEditView::~ProfileImageEditView() = default;

void ProfileImageEditView::open() {
    UploadImageDialogParams dialog;
    dialog.showDelete = params_.showDelete;
    dialog.onDelete = params_.onDelete;
    dialog.onUseGooglePhoto = params_.onUseGooglePhoto;
    if (params_.cropper) {
        dialog.onImagePicked = lifetime_.guard([this](std::optional<PickedFile> file) {
            deliverPickedProfileImage(*this, params_.cropper, params_.onImagePicked, std::move(file)).ignore();
        });
    } else {
        dialog.onImagePicked = params_.onImagePicked;
    }
    showUploadImageDialog(*this, std::move(dialog)).ignore();
}

// ---------------------------------------------------------------------------

OwnProfilePhotoEditView::OwnProfilePhotoEditView(std::optional<PhotoModel> photo, std::optional<PickedFile> imageFile,
                                                 PickedImageAction onImagePicked)
    : photo_(std::move(photo)), imageFile_(std::move(imageFile)), onImagePicked_(std::move(onImagePicked)) {
    set_name("own_profile_photo_edit_view");
    signal_realize().connect([this] {
        if (get_data("quorvane-google-watched")) return;
        set_data("quorvane-google-watched", this);
        if (!platform::ProviderScope::of(*this)) return;
        platform::ProviderBinding::watch(*this, googlePhotoAvailableProvider, [this](const platform::AsyncValue<bool>& v) {
            const bool available = v.valueOrNull() && *v.valueOrNull();
            if (available == googleAvailable_) return;
            googleAvailable_ = available;
            rebuild();
        });
    });
    rebuild();
}

OwnProfilePhotoEditView::~OwnProfilePhotoEditView() = default;

void OwnProfilePhotoEditView::rebuild() {
    if (view_) {
        remove();
        delete view_;
        view_ = nullptr;
    }
    ProfileImageEditParams params;
    params.imageFile = imageFile_;
    params.photo = photo_;
    params.onImagePicked = onImagePicked_;
    params.radius = 52;
    params.cropper = cropProfilePhoto;
    if (googleAvailable_) params.onUseGooglePhoto = lifetime_.guard([this] { useGooglePhoto().ignore(); });
    view_ = Gtk::make_managed<ProfileImageEditView>(std::move(params));
    add(*view_);
    view_->show();
}

platform::Future<void> OwnProfilePhotoEditView::useGooglePhoto() {
    auto alive = lifetime_.token();
    platform::SnackbarHost* messenger = platform::SnackbarHost::of(*this);
    platform::WidgetWatch messengerWatch;
    if (messenger) messengerWatch = platform::WidgetWatch(*messenger);
    platform::ProviderContainer* container = platform::ProviderScope::of(*this);
    if (!container) co_return;
    std::shared_ptr<StoredGooglePhotoService> service = platform::read(*container, storedGooglePhotoServiceProvider);
    auto cropping = cropGooglePhoto(*this, service->preview());
    AvatarCropOutcome outcome = co_await std::move(cropping);
    if (auto* cropped = std::get_if<AvatarCropped>(&outcome)) {
        if (alive && onImagePicked_) {
            onImagePicked_(cropped->file);
        } else {
            ::unlink(cropped->file.path.c_str());
        }
    } else if (auto* failed = std::get_if<AvatarCropFailed>(&outcome)) {
        if (messenger && messengerWatch.get())
            messenger->showSnackbar({.message = googlePhotoFailureText(failed->error)});
    }
}

ImportGooglePhotoButton::ImportGooglePhotoButton() {
    set_name("import_google_photo_button");
    set_size_request(0, 0);
    // Keeps the import service alive while shown; its picker is not here.
    signal_realize().connect([this] {
        if (platform::ProviderContainer* container = platform::ProviderScope::of(*this))
            platform::ProviderBinding::watch(*this, *container, googlePhotoImportServiceProvider,
                                             [](const std::shared_ptr<GooglePhotoImportService>&) {});
    });
}

}  // namespace quorvane
