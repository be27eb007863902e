#pragma once
// The one text composer: chat rooms (chat mode: text, one photo, one shared
// post), the assistant page (assistant mode: a question, stop, a pinned
// case) and a space's input bar (space mode: a text post, a shared case, a
// poll). No key sends: Enter always breaks the line, the send control
// sends. The field grows from one line to five, then scrolls.
//
// A host builds it with the container and its mode's values and places it
// at the bottom of its page, e.g. for a space:
//   UnifiedMessageInput::Params p;
//   p.mode = UnifiedInputMode::space;
//   p.spaceId = spaceId;
//   auto* composer = Gtk::make_managed<UnifiedMessageInput>(container, p);
// and focuses it with composer->focusField().
#include <gtkmm/box.h>
#include <gtkmm/textbuffer.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/photo/picked_file.h"
#include "app/models/postable/postable.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
class Image;
class Label;
class ScrolledWindow;
class Spinner;
class Stack;
class TextView;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class ComposerAssistant;

enum class UnifiedInputMode { chat, space, veska };

struct ChatComposerDrafts;

class UnifiedMessageInput : public Gtk::Box {
public:
    struct Params {
        UnifiedInputMode mode = UnifiedInputMode::chat;
        // Chat mode: the room, and its name on the photo preview.
        std::optional<std::string> chatId;
        std::optional<std::string> chatName;
        // Chat mode: the field gained focus, a send was queued, the
        // assistant button was pressed.
        std::function<void()> onChatActivity;
        // Space mode: where posts, shared cases and polls go.
        std::optional<std::string> spaceId;
        // Assistant mode: the field gained focus, a question was sent.
        std::function<void()> onVeskaActivity;
        // Chat mode: the assistant button in the box.
        bool showAssistantButton = false;
    };

    static constexpr int kSpaceTextLimit = 2000;
    static constexpr int kMaxLines = 5;
    static constexpr const char* kSpacePostFailed = "Failed to create post. Please try again.";
    static constexpr const char* kShareCaseFailed = "Failed to share this case. Please try again.";
    static constexpr const char* kPhotoNotHere = "Photos can be attached in chat rooms only.";
    static constexpr const char* kAttachedPostHint = "Attached. Add a message, then send.";

    UnifiedMessageInput(platform::ProviderContainer& container, Params params);
    ~UnifiedMessageInput() override;

    void focusField();
    Gtk::TextView* textView() const { return text_; }
    Gtk::Button* sendButton() const { return send_; }
    Gtk::Button* attachButton() const { return attach_; }
    Gtk::Button* assistantButton() const { return assistant_; }
    std::string text() const;
    void setText(const std::string& text);
    const std::optional<std::string>& errorText() const { return error_; }
    bool sending() const { return sending_; }
    bool canSend() const;
    std::string placeholder() const;
    std::string sendButtonLabel() const;
    const std::optional<PickedFile>& attachedPhoto() const { return photo_; }
    const PostablePtr& attachedPost() const { return post_; }
    // The lines the field shows before it scrolls.
    int visibleLines() const;

    // The send control's action.
    platform::Future<void> onSend();
    // Takes a picked or dropped photo (chat mode; refused elsewhere) and,
    // unless `preview` is off, opens its preview.
    void attachImage(PickedFile file, bool preview = true);
    void attachPost(PostablePtr post);
    void removePhoto();
    void removePost();
    // The attach control's action, by mode.
    platform::Future<void> showMediaPicker();
    // Space mode: publishes `post` into the space as its reference text.
    platform::Future<void> sharePostableInSpace(PostablePtr post);
    // The assistant button's action.
    platform::Future<void> onAIAssistant();

private:
    void build();
    void refresh();
    void setError(std::optional<std::string> text);
    void onTextChange();
    void onFocusIn();
    platform::Future<void> sendChatMessage();
    platform::Future<void> createSpacePost();
    void sendVeskaMessage();
    platform::Future<void> showChatMediaPicker();
    platform::Future<void> showSpacePostTypePicker();
    platform::Future<void> showVeskaCasePicker();
    void rebuildChips();
    void limitInsert(Gtk::TextBuffer::iterator& at, const Glib::ustring& text, int bytes);

    platform::ProviderContainer& container_;
    Params params_;
    std::shared_ptr<ComposerAssistant> assistantApi_;
    Glib::RefPtr<Gtk::TextBuffer> buffer_;
    bool sending_ = false;
    std::optional<std::string> error_;
    std::optional<PickedFile> photo_;
    PostablePtr post_;
    bool limiting_ = false;
    std::optional<std::string> chipsKey_;

    Gtk::Box* chips_ = nullptr;
    Gtk::Box* box_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    Gtk::TextView* text_ = nullptr;
    // The session's unsent room texts (chat mode with a room).
    std::shared_ptr<ChatComposerDrafts> drafts_;
    Gtk::Label* hint_ = nullptr;
    Gtk::Button* attach_ = nullptr;
    Gtk::Button* assistant_ = nullptr;
    Gtk::Button* send_ = nullptr;
    Gtk::Stack* sendFace_ = nullptr;
    Gtk::Spinner* spinner_ = nullptr;
    Gtk::Label* errorLabel_ = nullptr;
    int lineHeight_ = 18;
    sigc::connection changed_;
    sigc::connection inserting_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
