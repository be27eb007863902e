#pragma once
// The messages tab: the member's rooms as tiles, newest activity first. A
// narrow page lists them and opens a room on its own page; from 840 wide
// the list ("Unread", "Earlier") stands beside the selected room.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/models/chat/chat_records.h"
#include "app/models/user/user_model.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/time/date_time.h"

namespace platform {
class ProviderContainer;
class PullToRefresh;
}  // namespace platform

namespace quorvane {

class MessagesPage;

// From this width the page shows two panes.
inline constexpr int kChatsTwoPaneWidth = 840;

// Every user of the loaded list, then the display cache, then the current
// user; a later record without photo keeps the earlier one's photo.
std::map<std::string, UserModel> mergeChatUserDirectory(const std::vector<UserModel>& allUsers,
                                                        const std::optional<UserModel>& currentUser,
                                                        const std::map<std::string, UserModel>& displayCache);

// The room's last-message line.
class LastMessageWidget : public Gtk::Box {
public:
    LastMessageWidget(std::optional<Message> message, bool isOwnMessage, std::optional<UserModel> sender,
                      const std::string& currentUserId);
    // "You: ", "Ana: " or "".
    static std::string getSenderName(const std::optional<Message>& message, const std::optional<UserModel>& sender,
                                     const std::string& currentUserId);
    std::string text() const { return text_; }

private:
    std::string text_;
};

class ChatTile : public MTappable {
public:
    struct Params {
        std::string chatId;
        std::string title;
        std::function<void()> onTap;
        Gtk::Widget* subtitle = nullptr;  // managed
        std::string subtitleText;
        std::optional<PhotoModel> photo;
        std::vector<std::string> photoUrls;
        std::optional<platform::DateTime> lastMessageTime;
        bool isSelected = false;
        bool unread = false;
    };
    explicit ChatTile(Params params);
    const Params& params() const { return params_; }
    // The avatar's letter when there is no photo.
    static std::string initialOf(const std::string& title);

private:
    Params params_;
};

class ChatsPage : public Gtk::Box {
public:
    ChatsPage();
    ~ChatsPage() override;

    // "loading", "error", "empty", "narrow" or "wide".
    std::string shownState() const { return state_; }
    const std::optional<std::string>& selectedChatId() const { return selected_; }
    void select(const std::string& chatId);
    std::vector<ChatTile*> tiles() const;
    // Section headers in order (wide layout only).
    std::vector<std::string> headers() const { return headers_; }
    // The rooms listed under "Unread", in order (wide layout only).
    const std::vector<std::string>& unreadListed() const { return unreadListed_; }
    MessagesPage* threadPage() const { return thread_; }
    void createNewChat();
    // The room list's pull-to-refresh; none while no list is shown.
    platform::PullToRefresh* pullToRefresh() const { return pull_; }

protected:
    void on_map() override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void refresh();
    void queueRefresh();
    Gtk::Widget* listOf(const std::vector<Chat>& chats, bool twoPane);
    Gtk::Widget* tileFor(const Chat& chat, const std::map<std::string, UserModel>& directory, bool twoPane);
    void open(const std::string& chatId, bool twoPane);
    void showThread();
    // The room list's poll; a pull while one runs waits for that one.
    platform::Future<void> pollList();

    platform::ProviderContainer* container_ = nullptr;
    bool started_ = false;
    bool queued_ = false;
    int width_ = 0;
    std::string state_ = "loading";
    std::optional<std::string> selected_;
    std::optional<std::string> threadFor_;
    std::vector<std::string> headers_;
    std::vector<std::string> unreadListed_;
    // The room opened while it was unread stays under "Unread" until another
    // room is opened, so it does not jump away under the member's pointer.
    std::optional<std::string> keptUnread_;
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box* threadHolder_ = nullptr;
    MessagesPage* thread_ = nullptr;
    platform::PullToRefresh* pull_ = nullptr;
    std::optional<platform::Future<void>> poll_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
