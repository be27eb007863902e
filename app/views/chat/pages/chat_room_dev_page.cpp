#include "app/views/chat/pages/chat_room_dev_page.h"

#include <atkmm/object.h>

#include "app/providers/user/current_uid_provider.h"
#include "app/utils/uuid_text.h"
#include "app/views/chat/components/messages_list_view.h"
#include "app/views/chat/controller/chat_controller.h"
#include "app/views/chat/controller/pending_messages.h"
#include "app/views/chat/providers/chat_composite_providers.h"
#include "app/views/chat/providers/chat_older_messages.h"
#include "app/views/chat/providers/message_order.h"
#include "platform/async/event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

std::string devRowStatus(const Message& m) {
    if (m.status == MessageStatus::sending) return "  (Sending...)";
    if (m.status == MessageStatus::failed) return "  (Not sent)";
    return "";
}

}  // namespace

ChatRoomDevPage::ChatRoomDevPage(platform::ProviderContainer* container, std::optional<std::string> chatId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), container_(container), chatId_(std::move(chatId)) {
    set_name("chat-room-dev-page");
    set_border_width(12);
    title_.set_text("Chat room");
    title_.set_halign(Gtk::ALIGN_START);
    title_.get_style_context()->add_class("title");
    pack_start(title_, Gtk::PACK_SHRINK);
    older_.set_label("Load older");
    older_.set_name("chat-room-dev-load-older");
    older_.set_halign(Gtk::ALIGN_CENTER);
    older_.set_no_show_all(true);
    pack_start(older_, Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    list_ = Gtk::make_managed<MessagesListView>([this](const Message& m) { return messageRow(m); });
    list_->set_vexpand(true);
    pack_start(*list_, Gtk::PACK_EXPAND_WIDGET);
    status_.set_halign(Gtk::ALIGN_START);
    status_.set_name("chat-room-dev-status");
    pack_start(status_, Gtk::PACK_SHRINK);
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    entry_.set_placeholder_text("Write a message");
    entry_.set_hexpand(true);
    entry_.get_accessible()->set_name("Message");
    send_.set_label("Send");
    bar->pack_start(entry_, Gtk::PACK_EXPAND_WIDGET);
    bar->pack_start(send_, Gtk::PACK_SHRINK);
    pack_start(*bar, Gtk::PACK_SHRINK);
    send_.signal_clicked().connect([this, alive] {
        if (alive) send();
    });
    entry_.signal_activate().connect([this, alive] {
        if (alive) send();
    });
    older_.signal_clicked().connect([this, alive] {
        if (!alive || !container_ || !chatId_) return;
        platform::notifier(*container_, chatOlderMessagesProvider(*chatId_))->loadOlder().ignore();
    });
    show_all();
}

ChatRoomDevPage::~ChatRoomDevPage() {
    lifetime_.end();
    for (auto& s : watching_) s.close();
}

void ChatRoomDevPage::on_map() {
    Gtk::Box::on_map();
    if (started_) return;
    if (!container_) container_ = platform::ProviderScope::of(*this);
    if (container_) start(*container_);
}

void ChatRoomDevPage::start(platform::ProviderContainer& container) {
    started_ = true;
    if (chatId_) {
        open(*chatId_);
        return;
    }
    // The member's most recent room, once the room list has it.
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container, chatListProvider, [this, alive](const std::vector<Chat>& chats) {
        if (!alive || chatId_ || chats.empty()) return;
        const std::string first = chats.front().id;
        platform::EventLoop::current().post([this, alive, first] {
            if (alive && !chatId_) open(first);
        });
    });
    status_.set_text("Loading rooms...");
}

void ChatRoomDevPage::open(const std::string& chatId) {
    chatId_ = chatId;
    title_.set_text("Room " + chatId);
    auto& c = *container_;
    auto alive = lifetime_.token();
    auto changed = [this, alive](const auto*, const auto&) {
        if (alive) refresh();
    };
    watching_.push_back(platform::listen(c, unifiedChatCompositeProvider(chatId), changed));
    watching_.push_back(platform::listen(c, chatLiveMessagesProvider(chatId), changed));
    watching_.push_back(platform::listen(c, chatOlderMessagesProvider(chatId), changed));
    watching_.push_back(platform::listen(c, chatPendingMessagesProvider(chatId), changed));
    refresh();
}

void ChatRoomDevPage::refresh() {
    if (!container_ || !chatId_) return;
    auto& c = *container_;
    const auto composite = platform::read(c, unifiedChatCompositeProvider(*chatId_));
    const ChatComposite* page = composite.valueOrNull();
    if (!page) {
        status_.set_text(composite.hasError() ? "Couldn't load this room." : "Loading...");
        older_.hide();
        return;
    }
    if (!page->chatRoom.roomName.value_or("").empty()) title_.set_text(*page->chatRoom.roomName);
    const ChatOlderMessagesState older = platform::read(c, chatOlderMessagesProvider(*chatId_));
    std::vector<Message> shown;
    for (Message& m : mergeChatMessages(page->messages, platform::read(c, chatLiveMessagesProvider(*chatId_)),
                                        older.messages, platform::read(c, chatPendingMessagesProvider(*chatId_))))
        if (!older.deletedIds.count(m.id)) shown.push_back(std::move(m));
    list_->setMessages(std::move(shown));
    older_.set_visible(chatHasOlderMessages(page->messages, older));
    older_.set_sensitive(!older.isLoading);
    status_.set_text(older.failed ? "Couldn't load older messages." : "");
}

Gtk::Widget* ChatRoomDevPage::messageRow(const Message& m) {
    const std::optional<std::string> me = container_ ? platform::read(*container_, currentUIDProvider) : std::nullopt;
    const std::string who = me && *me == m.creatorId ? "You" : "Them";
    std::string text = m.messageType == MessageType::text ? m.message : "[" + std::string(m.messageType.name()) + "]";
    auto* row = Gtk::make_managed<Gtk::Label>(who + ": " + text + devRowStatus(m));
    row->set_name("chat-room-dev-message");
    row->set_halign(who == "You" ? Gtk::ALIGN_END : Gtk::ALIGN_START);
    row->set_line_wrap(true);
    row->set_selectable(false);
    row->set_margin_start(8);
    row->set_margin_end(8);
    return row;
}

void ChatRoomDevPage::send() {
    if (!container_ || !chatId_) return;
    const std::string text = entry_.get_text();
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return;
    const std::optional<std::string> me = platform::read(*container_, currentUIDProvider);
    if (!me) return;
    Message m;
    m.id = newUuidText();
    m.chatId = *chatId_;
    m.creatorId = *me;
    m.message = text;
    m.messageType = MessageType::text;
    m.createdAt = platform::DateTime::fromWallTime(platform::EventLoop::current().wallNow(), true);
    m.status = MessageStatus::sending;
    entry_.set_text("");
    sendPendingMessage(*container_, m).ignore();
}

}  // namespace quorvane
