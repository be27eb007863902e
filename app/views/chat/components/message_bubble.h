#pragma once
// One message of a conversation as a bubble: its content by kind (text,
// photo, shared post, assistant answer, deleted line), a caption, the
// sender's avatar and name in group rooms, and under the member's own
// messages the delivery state with the actions of a failed send. Own
// messages stand on the right, others on the left.
#include <gtkmm/bin.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/chat/chat_records.h"
#include "app/models/user/user_model.h"
#include "app/views/chat/components/bubble_text.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace quorvane {

class AIMessageBox;

// Caps its child's width and places it at the start or the end.
class BubbleWidthCap : public Gtk::Bin {
public:
    BubbleWidthCap(int maxWidth, bool atEnd);
    void setMaxWidth(int maxWidth);
    int maxWidth() const { return maxWidth_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    int childWidth(int available) const;
    int maxWidth_;
    bool atEnd_;
};

// What the bubble of a text or caption may take of the window's width:
// 65 %, never more than 320.
int bubbleTextMaxWidth(int windowWidth);

// A shared post's id is the message's text; only a plain id is asked for.
bool looksLikePostId(const std::string& text);
// "Case unavailable", "Couldn't load this case" by the post's kind word.
std::string unavailablePostTitle(const std::optional<std::string>& kind);
std::string loadFailedPostTitle(const std::optional<std::string>& kind);

// "You deleted this message" or "deleted by author".
class DeletedMessageBox : public Gtk::Box {
public:
    explicit DeletedMessageBox(bool isMe);
    static std::string textFor(bool isMe) { return isMe ? "You deleted this message" : "deleted by author"; }
};

// The delivery state under an own message; a failed one offers the retry
// (a click) and its actions (right click, the menu key).
class MessageStatusIndicator : public Gtk::Box {
public:
    static constexpr const char* kFailedKey = "failed-message-retry";
    static constexpr const char* kFailedLabel = "Message failed to send. Tap to try again.";
    static constexpr const char* kCopied = "Message copied";

    explicit MessageStatusIndicator(Message message);
    ~MessageStatusIndicator() override;
    const Message& message() const { return message_; }
    // Another message of the same delivery state.
    void setMessage(Message message) { message_ = std::move(message); }

    platform::Future<void> retry();
    platform::Future<void> showFailedActions();
    // What the actions sheet lists, in order.
    static std::vector<std::string> failedActionLabels(const Message& message);

private:
    Message message_;
    platform::WidgetLifetime lifetime_;
};

class MessageBubble : public Gtk::Box {
public:
    struct Params {
        Message message;
        bool isOwn = false;
        // The room's kind; a group shows the sender of others' messages.
        ChatType chatType = ChatType::oneToOne;
        // The sender is no longer among the room's members.
        bool senderLeft = false;
        // The room's loaded members.
        std::vector<UserModel> members;
        // Assistant answers: Retry, Think harder, the meta line, the states.
        std::function<void()> regenerate;
        std::function<void()> regenerateDeeper;
        std::optional<std::string> meta;
        bool typing = false;
        bool streaming = false;
        // An answer already shown once is drawn again without its fade.
        bool answerFadesIn = true;
        // The widest the member's own bubble may be; 0: no cap.
        int maxOwnWidth = 0;
        // The sizes of texts the room's list has laid out; none: each text
        // is laid out on its own.
        std::shared_ptr<BubbleTextSizes> textSizes;
    };

    static constexpr const char* kEmptyText = "[Empty message]";
    static constexpr const char* kDeleteTitle = "Delete";
    static constexpr const char* kDeleteText = "Are you sure you want to delete this message?";

    explicit MessageBubble(Params params);
    ~MessageBubble() override;
    // The answer's new values, shown in place.
    void update(Params params);
    // A text bubble of the same side and room shows `params` in place
    // (true); other changes need a bubble of their own (false).
    bool showInPlace(const Params& params);
    // Bubbles of one kind can show each other's messages in place: a list
    // recycles a row only for a message of the same kind.
    static int rowKind(const Params& params);

    AIMessageBox* answerBox() const { return answer_; }
    const Params& params() const { return params_; }
    MessageStatusIndicator* status() const { return status_; }
    // What assistive tools read for the bubble.
    std::string accessibleText() const;

    // Own messages: asks, then deletes the message.
    platform::Future<void> confirmDelete();

    static std::string statusText(MessageStatus status);

protected:
    bool on_key_press_event(GdkEventKey* event) override;

private:
    void build();
    Gtk::Widget* content();
    Gtk::Widget* withSender(Gtk::Widget* inner);
    void openActions();

    Params params_;
    AIMessageBox* answer_ = nullptr;
    BubbleWidthCap* cap_ = nullptr;
    Gtk::Label* text_ = nullptr;
    MessageStatusIndicator* status_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
