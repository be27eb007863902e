#pragma once
// A room's details: its name, the way into its shared photos and its
// members, with editing, leaving and, for its admin, deleting; and the
// grid of the photos shared in a room.
#include <gtkmm/box.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/chat/chat_records.h"
#include "app/models/user/user_model.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// The listed members: the room's loaded members (never the signed-in
// member), the admin first, the others in the room's order.
std::vector<UserModel> chatDetailsMembers(const Chat& room, const std::vector<UserModel>& loaded,
                                          const std::string& currentUserId);
// The photo grid's columns for a window width: how often 120 fits, at least one.
int chatMediaColumns(int windowWidth);

class ChatDetailsPage : public Gtk::Box {
public:
    static constexpr const char* kErrorText = "Something went wrong. Please try again.";

    ChatDetailsPage(platform::ProviderContainer& container, std::string chatId,
                    std::optional<std::vector<Message>> messages);
    ~ChatDetailsPage() override;

    // "loading" or "room".
    std::string shownState() const { return state_; }
    std::vector<std::string> memberNames() const { return memberNames_; }
    bool isAdmin() const { return admin_; }
    platform::Future<void> leave();
    platform::Future<void> remove();
    void openMedia();
    void openEdit();

private:
    void refresh();
    void leaveToChats();

    platform::ProviderContainer& container_;
    std::string chatId_;
    std::optional<std::vector<Message>> messages_;
    std::string state_ = "loading";
    std::vector<std::string> memberNames_;
    bool admin_ = false;
    bool left_ = false;
    bool deleting_ = false;
    platform::WidgetLifetime lifetime_;
};

class ChatMediaPage : public Gtk::Box {
public:
    ChatMediaPage(std::string chatId, std::vector<Message> messages);
    ~ChatMediaPage() override;
    std::size_t photoCount() const { return photos_.size(); }
    int columns() const { return columns_; }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void rebuildGrid(int columns);
    std::string chatId_;
    std::vector<PhotoModel> photos_;
    int columns_ = 0;
    Gtk::Box* body_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
