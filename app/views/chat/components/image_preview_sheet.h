#pragma once
// The full-screen preview of a picked image, on black: the image fitted to
// the panel, the room's name in a chip, and round buttons to close it or to
// take the image (or, in the send variant, to send it). No cropping here.
#include <gtkmm/box.h>

#include <functional>

#include "app/models/photo/picked_file.h"
#include "platform/async/future.h"

namespace quorvane {

class ImagePreviewSheet : public Gtk::Box {
public:
    struct Params {
        PickedFile image;
        // Shown as "Chat" when empty.
        std::string chatName;
        std::function<void(PickedFile)> onImageEdited;
        // Closes the sheet; `confirmed` when the image was taken or sent.
        std::function<void(bool confirmed)> onClose;
        // The send variant: the confirm button sends, after the next frame.
        std::function<void()> onSend;
        int screenHeight = 900;
    };
    explicit ImagePreviewSheet(Params params);
    // False when the image does not decode (an error icon stands there).
    bool decoded() const { return decoded_; }
    const std::string& chipText() const { return chipText_; }

private:
    Params params_;
    bool decoded_ = false;
    std::string chipText_;
};

// Opens the preview; true when the member confirmed (the image was handed
// to `onImageEdited` or sent), false when closed or dismissed.
platform::Future<bool> showImagePreview(Gtk::Widget& context, PickedFile image, std::string chatName,
                                        std::function<void(PickedFile)> onImageEdited,
                                        std::function<void()> onSend = nullptr);

}  // namespace quorvane
