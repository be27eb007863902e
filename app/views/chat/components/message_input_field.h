#pragma once
// The composer row the group room form shows: an attach button, the text
// box and the send button. It sends nothing itself: the send button calls
// the host, and an image (once confirmed in its preview) or a shared case
// or article is handed to the host through callbacks.
#include <gtkmm/box.h>
#include <gtkmm/textbuffer.h>

#include <functional>
#include <optional>
#include <string>

#include "app/models/photo/picked_file.h"
#include "app/models/postable/postable.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
class TextView;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class MessageInputField : public Gtk::Box {
public:
    struct Params {
        std::function<void()> onSend;
        std::string chatName;
        std::function<void(PickedFile)> onImageSelected;
        std::function<void(PostablePtr)> onPostableSelected;
        // The host's text; the field takes the one it is built with.
        Glib::RefPtr<Gtk::TextBuffer> textController;
        bool hasAttachment = false;
    };
    MessageInputField(platform::ProviderContainer& container, Params params);
    ~MessageInputField() override;

    // Text that is not only blanks, a held image, or the host's attachment.
    bool userCanSendMessage() const;
    const std::optional<PickedFile>& imageFile() const { return imageFile_; }
    void setHasAttachment(bool on);
    // The image flow: the preview, and the image held and handed on only
    // once the member confirms it.
    platform::Future<void> attachImage(PickedFile file);
    // Opens the media source picker and acts on the choice.
    platform::Future<void> openAttachMenu();

    Gtk::TextView* textView() const { return text_; }
    Gtk::Button* sendButton() const { return send_; }
    Gtk::Button* attachButton() const { return attach_; }

private:
    void updateImageFile(PickedFile file);
    void refresh();

    platform::ProviderContainer& container_;
    Params params_;
    Glib::RefPtr<Gtk::TextBuffer> buffer_;
    std::optional<PickedFile> imageFile_;
    Gtk::TextView* text_ = nullptr;
    Gtk::Button* send_ = nullptr;
    Gtk::Button* attach_ = nullptr;
    sigc::connection changed_;
    platform::WidgetLifetime lifetime_;
};

// "Add at least one person to send this message to." in the error colour,
// announced as it appears.
class RecipientHint : public Gtk::Box {
public:
    static constexpr const char* kText = "Add at least one person to send this message to.";
    RecipientHint();
};

}  // namespace quorvane
