#pragma once
// A development page that shows one room through MessagesListView until
// the room page arrives: the member's most recent room (or a given one)
// with plain text rows, "Load older", and an entry that sends through the
// pending sends.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

#include "app/models/chat/chat_records.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace quorvane {

class MessagesListView;

class ChatRoomDevPage : public Gtk::Box {
public:
    ChatRoomDevPage(platform::ProviderContainer* container, std::optional<std::string> chatId = std::nullopt);
    ~ChatRoomDevPage() override;

    const std::optional<std::string>& chatId() const { return chatId_; }
    MessagesListView* list() const { return list_; }
    // Sends the entry's text.
    void send();

protected:
    void on_map() override;

private:
    void start(platform::ProviderContainer& container);
    void open(const std::string& chatId);
    void refresh();
    Gtk::Widget* messageRow(const Message& message);

    platform::ProviderContainer* container_ = nullptr;
    std::optional<std::string> chatId_;
    Gtk::Label title_;
    Gtk::Label status_;
    Gtk::Button older_;
    Gtk::Entry entry_;
    Gtk::Button send_;
    MessagesListView* list_ = nullptr;
    std::vector<platform::ProviderSubscription> watching_;
    bool started_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
