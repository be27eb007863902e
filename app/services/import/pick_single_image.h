#pragma once
// One image from a source the member chose: a file source gives at most
// one of its files; the system image picker's gallery opens the desktop's
// file chooser filtered to images (the picked file is handed on as it is:
// the picker's quality has no meaning here); there is no camera.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/models/photo/picked_file.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace Gtk {
class Widget;
}

namespace quorvane {

enum class ImagePickSourceKind { gallery, camera, file, other };

struct ImagePickSource {
    ImagePickSourceKind kind = ImagePickSourceKind::gallery;
    // For `file`: asked for at most `maxImages` files.
    std::function<platform::Future<std::vector<PickedFile>>(int maxImages)> pickFiles{};
};

inline constexpr int kPickedImageQuality = 75;

// The desktop's picker: a native file chooser over the window of `context`.
class SystemImagePicker {
public:
    virtual ~SystemImagePicker() = default;
    // None when cancelled. `quality` is what the caller asked; the file is
    // not re-encoded for it.
    virtual platform::Future<std::optional<PickedFile>> pickImage(Gtk::Widget& context, ImagePickSourceKind kind,
                                                                  int quality);
};
extern const platform::Provider<std::shared_ptr<SystemImagePicker>> systemImagePickerProvider;

platform::Future<std::optional<PickedFile>> pickSingleImageFrom(Gtk::Widget& context, ImagePickSource source);

}  // namespace quorvane
