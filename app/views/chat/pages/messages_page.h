#pragma once
// One chat room: a bar with the room's title (and a group's member names)
// and its details button; the conversation, newest at the bottom, with the
// older history brought in as the member scrolls up; the typing line; and
// the shared composer. Reached on its own route (with a back button) or
// in the chats page's second pane.
#include <gtkmm/bin.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/models/chat/chat_records.h"
#include "app/models/user/user_model.h"
#include "app/views/chat/components/message_bubble.h"
#include "platform/async/lifetime.h"
#include "platform/state/async_value.h"

namespace platform {
class ProviderContainer;
class Snackbar;
class SnackbarController;
}  // namespace platform

namespace quorvane {

class MessagesListView;
class UnifiedMessageInput;

// Centres its child and gives it at most `maxWidth`.
class WidthLimit : public Gtk::Bin {
public:
    explicit WidthLimit(int maxWidth) : maxWidth_(maxWidth) {}

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    int maxWidth_;
};

// The room's title: from the room and its loaded members.
std::string messagesPageTitle(const std::optional<Chat>& room, const platform::AsyncValue<std::vector<UserModel>>& members,
                              const std::string& currentUserId);

class MessagesViewV3 : public Gtk::Box {
public:
    static constexpr const char* kLoadFailedSnack = "We couldn't load this conversation. Please try again.";

    MessagesViewV3(std::string chatId, bool standalone);
    ~MessagesViewV3() override;

    const std::string& chatId() const { return chatId_; }
    std::string title() const { return title_.get_text(); }
    std::string subtitle() const { return subtitle_.get_visible() ? std::string(subtitle_.get_text()) : ""; }
    Gtk::Button* detailsButton() const { return details_; }
    Gtk::Button* backButton() const { return back_; }
    // "skeleton", "error", "conversation" or "empty".
    std::string shownBody() const;
    MessagesListView* list() const { return list_; }
    UnifiedMessageInput* composer() const { return composer_; }
    // The messages shown, oldest first.
    const std::vector<Message>& shownMessages() const { return shown_; }
    // The older row: "" when absent, "loading" or "button".
    std::string olderRow() const;
    void openDetails();

protected:
    void on_map() override;

private:
    void start(platform::ProviderContainer& container);
    void refresh();
    void refreshHeader();
    void refreshBody();
    void buildConversation();
    Gtk::Widget* bubbleFor(const Message& m);
    MessageBubble::Params bubbleParams(const Message& m) const;
    void onCompositeChanged(const platform::AsyncValue<ChatComposite>* previous,
                            const platform::AsyncValue<ChatComposite>& next);
    void onLiveChanged(const std::map<std::string, std::vector<Message>>* previous,
                       const std::map<std::string, std::vector<Message>>& next);
    void markRead();
    void retry();
    void scrollToNewest();
    std::optional<Chat> room() const;

    std::string chatId_;
    bool standalone_;
    platform::ProviderContainer* container_ = nullptr;
    bool started_ = false;
    bool refreshQueued_ = false;
    std::string me_;

    Gtk::Button* back_ = nullptr;
    Gtk::Label title_;
    Gtk::Label subtitle_;
    Gtk::Button* details_ = nullptr;
    Gtk::Stack body_;
    Gtk::Box conversation_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Stack listOrEmpty_;
    Gtk::Box olderBox_{Gtk::ORIENTATION_HORIZONTAL, 0};
    std::string olderShown_;
    // The composer took the focus when the room first showed.
    bool composerFocused_ = false;
    MessagesListView* list_ = nullptr;
    // The sizes of the texts the conversation has laid out.
    std::shared_ptr<BubbleTextSizes> textSizes_ = std::make_shared<BubbleTextSizes>();
    UnifiedMessageInput* composer_ = nullptr;
    Gtk::Box* errorBox_ = nullptr;
    std::vector<Message> shown_;
    std::shared_ptr<platform::SnackbarController> errorSnack_;
    platform::WidgetLifetime lifetime_;
};

class MessagesPage : public Gtk::Box {
public:
    MessagesPage(std::string chatId, bool standalone);
    MessagesViewV3* view() const { return view_; }

private:
    MessagesViewV3* view_ = nullptr;
};

}  // namespace quorvane
