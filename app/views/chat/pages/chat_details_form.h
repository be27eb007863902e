#pragma once
// The one form through which a member starts a conversation (people from
// their connections or a search of everyone, a name for a group, a first
// message) and edits a room (its name and members). It talks to no server:
// the chat controller does, and the hosting page follows its update status.
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/textbuffer.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/chat/chat_records.h"
#include "app/models/photo/picked_file.h"
#include "app/models/postable/postable.h"
#include "app/models/user/user_model.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/ui/tween.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class MessageInputField;

// A plain tappable row or cell of the chat pages.
class ChatTapRow : public MTappable {
public:
    explicit ChatTapRow(const char* typeName) : MTappable(typeName) {}
};

// A chosen person: the round photo with their first name under it and,
// when removable, a close mark.
class SelectedUserCircle : public MTappable {
public:
    SelectedUserCircle(UserModel user, std::function<void(const UserModel&)> onTap, double radius, bool removable);
    // First name, else last name, else the display name.
    static std::string nameOf(const UserModel& user);
    bool removable() const { return removable_; }

private:
    bool removable_;
};

// A person to choose: their card and a check when chosen.
class SelectedUserTile : public MTappable {
public:
    SelectedUserTile(UserModel user, bool selected, std::function<void(const UserModel&)> onTap);
    bool selected() const { return selected_; }

private:
    bool selected_;
};

class ChatDetailsForm : public Gtk::Box {
public:
    static constexpr const char* kNoConnectionsTitle = "You're not connected with anyone yet";

    ChatDetailsForm(platform::ProviderContainer& container, std::optional<Chat> room, UserModel me,
                    std::vector<UserModel> initialSelection);
    ~ChatDetailsForm() override;

    void onUserTap(const UserModel& user);
    // The composer's send action.
    platform::Future<void> onCreateChat();
    platform::Future<void> createNewChat();
    void updateChatRoom();

    std::optional<MessageType> getMessageType() const;
    std::optional<std::string> getMessage() const;
    std::optional<std::string> getCaption() const;

    const std::vector<UserModel>& selection() const { return selection_; }
    bool editing() const { return room_.has_value(); }
    bool admin() const { return admin_; }
    bool showsRecipientHint() const { return showRecipientHint_ && selection_.empty(); }
    // The candidate list's header ("" when none) and the names it lists.
    std::string listHeader() const { return listHeader_; }
    std::vector<std::string> listedNames() const { return listedNames_; }
    bool showsNoConnections() const { return noConnections_; }
    Gtk::Entry& nameField() { return name_; }
    Gtk::SearchEntry& searchField() { return search_; }
    Glib::RefPtr<Gtk::TextBuffer> messageText() const { return messageText_; }
    MessageInputField* composer() const { return composer_; }
    void stageImage(PickedFile file);
    void stagePost(PostablePtr post);
    void clearStaged();

private:
    void refresh();
    void refreshCandidates();
    void scrollToEnd();
    bool removable(const UserModel& user) const;
    Gtk::Widget* noConnectionsState();
    Gtk::Widget* stagedPreview();
    std::string trimmedName() const;

    platform::ProviderContainer& container_;
    std::optional<Chat> room_;
    UserModel me_;
    std::vector<UserModel> selection_;
    std::vector<UserModel> startingMembers_;
    std::vector<UserModel> addedByMe_;
    std::optional<PickedFile> stagedImage_;
    PostablePtr stagedPost_;
    bool admin_ = false;
    bool showRecipientHint_ = false;
    std::string listHeader_;
    std::vector<std::string> listedNames_;
    bool noConnections_ = false;
    // While the member's connections are being loaded (a first page of a
    // start comes before them).
    bool connectionsLoading_ = false;

    Gtk::Entry name_;
    Gtk::SearchEntry search_;
    Glib::RefPtr<Gtk::TextBuffer> messageText_;
    Gtk::Box hint_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box members_{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::ScrolledWindow membersScroll_;
    Gtk::Box membersRow_{Gtk::ORIENTATION_HORIZONTAL, 12};
    platform::Tween membersScrolling_;
    Gtk::Box candidates_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box staged_{Gtk::ORIENTATION_VERTICAL, 0};
    MessageInputField* composer_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

// "/create-chat": the form for a new conversation, with a member given by
// id once that member is known.
class CreateChatPage : public Gtk::Box {
public:
    CreateChatPage(platform::ProviderContainer& container, std::vector<UserModel> members,
                   std::optional<std::string> uid);
    ~CreateChatPage() override;
    ChatDetailsForm* form() const { return form_; }
    bool busy() const { return busy_.get_visible(); }

private:
    void refresh();
    platform::ProviderContainer& container_;
    std::vector<UserModel> members_;
    std::optional<std::string> uid_;
    Gtk::Overlay* overlay_ = nullptr;
    Gtk::Box busy_{Gtk::ORIENTATION_VERTICAL, 0};
    ChatDetailsForm* form_ = nullptr;
    Gtk::Widget* loading_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

// "/chat/:chatId/edit": the form over one room of the list.
class EditChatPage : public Gtk::Box {
public:
    EditChatPage(platform::ProviderContainer& container, std::string chatId);
    ~EditChatPage() override;
    ChatDetailsForm* form() const { return form_; }

private:
    void refresh();
    platform::ProviderContainer& container_;
    std::string chatId_;
    ChatDetailsForm* form_ = nullptr;
    bool loadingShown_ = false;
    bool closed_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
