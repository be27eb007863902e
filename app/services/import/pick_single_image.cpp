#include "app/services/import/pick_single_image.h"

#include <gtkmm/filechoosernative.h>
#include <gtkmm/window.h>

#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

platform::Future<std::optional<PickedFile>> SystemImagePicker::pickImage(Gtk::Widget& context, ImagePickSourceKind kind,
                                                                         int) {
    // No camera capture on the desktop.
    if (kind != ImagePickSourceKind::gallery) return platform::makeReadyFuture(std::optional<PickedFile>());
    auto chooser = Gtk::FileChooserNative::create("Choose a photo", Gtk::FILE_CHOOSER_ACTION_OPEN, "Open", "Cancel");
    if (auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel())) chooser->set_transient_for(*window);
    chooser->set_modal(true);
    chooser->set_select_multiple(false);
    auto images = Gtk::FileFilter::create();
    images->set_name("Images");
    for (const char* type : {"image/jpeg", "image/png", "image/webp", "image/heic", "image/heif", "image/gif",
                             "image/tiff", "image/bmp"})
        images->add_mime_type(type);
    chooser->add_filter(images);
    auto promise = std::make_shared<platform::Promise<std::optional<PickedFile>>>();
    chooser->signal_response().connect([chooser, promise](int response) {
        std::optional<PickedFile> picked;
        if (response == GTK_RESPONSE_ACCEPT) {
            const std::string path = chooser->get_filename();
            if (!path.empty()) picked = PickedFile::onDisk(path);
        }
        chooser->hide();
        promise->setValue(std::move(picked));
    });
    chooser->show();
    return promise->future();
}

const platform::Provider<std::shared_ptr<SystemImagePicker>> systemImagePickerProvider(
    "systemImagePickerProvider", [](platform::Ref) { return std::make_shared<SystemImagePicker>(); });

platform::Future<std::optional<PickedFile>> pickSingleImageFrom(Gtk::Widget& context, ImagePickSource source) {
    switch (source.kind) {
        case ImagePickSourceKind::file: {
            if (!source.pickFiles) break;
            auto picked = source.pickFiles(1);
            return picked.then([](const std::vector<PickedFile>& files) {
                return files.empty() ? std::optional<PickedFile>() : std::optional<PickedFile>(files.front());
            });
        }
        case ImagePickSourceKind::gallery:
        case ImagePickSourceKind::camera: {
            platform::ProviderContainer* container = platform::ProviderScope::of(context);
            std::shared_ptr<SystemImagePicker> picker =
                container ? platform::read(*container, systemImagePickerProvider) : std::make_shared<SystemImagePicker>();
            return picker->pickImage(context, source.kind, kPickedImageQuality);
        }
        case ImagePickSourceKind::other:
            break;
    }
    return platform::makeReadyFuture(std::optional<PickedFile>());
}

}  // namespace quorvane
