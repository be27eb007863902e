#include "app/views/chat/pages/messages_page.h"

#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <set>

#include "app/config/router/records/chats.h"
#include "app/core/errors/user_message.h"
#include "app/models/enums/chat_display.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/chat/components/chat_typing_indicator.h"
#include "app/views/chat/components/message_bubble.h"
#include "app/views/chat/components/messages_list_view.h"
#include "app/views/chat/controller/pending_messages.h"
#include "app/views/chat/controller/unread_messages_controller.h"
#include "app/views/chat/providers/chat_composite_providers.h"
#include "app/views/chat/providers/chat_members.h"
#include "app/views/chat/providers/chat_older_messages.h"
#include "app/views/chat/providers/message_order.h"
#include "app/views/launcher/floating_launcher.h"
#include "app/views/shared/composer/unified_message_input.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_states.h"
#include "platform/async/event_loop.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/virtual_list.h"

namespace quorvane {

namespace {

constexpr const char* kPageCss =
    ".chat-room-bar { border-bottom: 1px solid @outline_variant; padding: 6px 12px; }\n"
    ".chat-room-title { font-weight: bold; font-size: 16px; }\n"
    ".chat-room-subtitle { font-size: 12px; color: @on_surface_variant; }\n"
    ".chat-skeleton-bar { background-color: alpha(@on_surface, 0.10); border-radius: 6px; }\n"
    ".chat-skeleton-bubble { background-color: alpha(@on_surface, 0.05); border-radius: 16px; padding: 10px; }\n"
    ".chat-skeleton-composer { background-color: alpha(@on_surface, 0.05); border-radius: 24px; padding: 14px; }\n";

std::string firstNameOf(const std::string& text) { return text.substr(0, text.find(' ')); }

ChatRoomView viewOf(const Chat& room) { return ChatRoomView{room.memberUIDs, room.roomName}; }

std::vector<ChatMemberName> namesOf(const std::vector<UserModel>& members) {
    std::vector<ChatMemberName> names;
    for (const UserModel& m : members)
        if (m.id) names.push_back({*m.id, m.displayName()});
    return names;
}

std::set<std::string> idsOf(const std::vector<Message>& messages) {
    std::set<std::string> ids;
    for (const Message& m : messages) ids.insert(m.id);
    return ids;
}

Gtk::Widget* skeleton(int windowWidth) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_name("chat-room-skeleton");
    column->set_border_width(16);
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    for (int i = 0; i < 8; ++i) {
        const bool own = i % 3 == 0;
        const int width = std::clamp(static_cast<int>(windowWidth * (own ? 0.5 : 0.6)), 100, 280);
        auto* bubble = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
        bubble->get_style_context()->add_class("chat-skeleton-bubble");
        bubble->set_size_request(width, -1);
        bubble->set_halign(own ? Gtk::ALIGN_END : Gtk::ALIGN_START);
        for (double share : {1.0, 0.6}) {
            auto* bar = Gtk::make_managed<Gtk::Box>();
            bar->get_style_context()->add_class("chat-skeleton-bar");
            bar->set_size_request(static_cast<int>((width - 20) * share), 12);
            bar->set_halign(Gtk::ALIGN_START);
            bubble->pack_start(*bar, Gtk::PACK_SHRINK);
        }
        list->pack_start(*bubble, Gtk::PACK_SHRINK);
    }
    column->pack_start(*list, Gtk::PACK_EXPAND_WIDGET);
    auto* composer = Gtk::make_managed<Gtk::Label>("Loading...");
    composer->get_style_context()->add_class("chat-skeleton-composer");
    column->pack_end(*composer, Gtk::PACK_SHRINK);
    a11y::setName(*column, "Loading messages");
    return column;
}

}  // namespace

// ---------------------------------------------------------------------------

void WidthLimit::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    if (const Gtk::Widget* c = get_child(); c && c->get_visible()) {
        c->get_preferred_width(minimum, natural);
        minimum = std::min(minimum, maxWidth_);
        natural = std::min(natural, maxWidth_);
    }
}

void WidthLimit::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = 0;
    if (const Gtk::Widget* c = get_child(); c && c->get_visible())
        c->get_preferred_height_for_width(std::min(width, maxWidth_), minimum, natural);
}

void WidthLimit::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    if (const Gtk::Widget* c = get_child(); c && c->get_visible()) c->get_preferred_height(minimum, natural);
}

void WidthLimit::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    Gtk::Widget* c = get_child();
    if (!c || !c->get_visible()) return;
    Gtk::Allocation a = allocation;
    const int w = std::min(allocation.get_width(), maxWidth_);
    a.set_x(allocation.get_x() + (allocation.get_width() - w) / 2);
    a.set_width(w);
    c->size_allocate(a);
}

// ---------------------------------------------------------------------------

std::string messagesPageTitle(const std::optional<Chat>& room, const platform::AsyncValue<std::vector<UserModel>>& members,
                              const std::string& me) {
    const std::string name = room && room->roomName ? *room->roomName : "";
    const std::vector<UserModel>* loaded = members.valueOrNull();
    if (!loaded) {
        if (members.hasError()) return name.empty() ? "Chat" : name;
        return name.empty() ? "Loading..." : name;
    }
    if (!room) return "Chat";
    if (room->memberUIDs.size() > 2) {
        if (!name.empty()) return name;
        std::string joined;
        for (const UserModel& m : *loaded) {
            if (!m.id || *m.id == me) continue;
            if (!joined.empty()) joined += ", ";
            joined += firstNameOf(m.displayName());
        }
        return joined.empty() ? "Group Chat" : joined;
    }
    for (const UserModel& m : *loaded)
        if (m.id && *m.id != me) return m.displayName();
    return "Chat";
}

// ---------------------------------------------------------------------------

MessagesViewV3::MessagesViewV3(std::string chatId, bool standalone)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), chatId_(std::move(chatId)), standalone_(standalone) {
    installScreenStyleOnce("chat-room-page", kPageCss);
    // Its key: found by the same text in tests and by assistive tools.
    a11y::setKey(*this, "messages-view");
    auto alive = lifetime_.token();
    // The bar.
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    bar->set_name("chat-room-bar");
    bar->get_style_context()->add_class("chat-room-bar");
    if (standalone_) {
        back_ = Gtk::make_managed<MIconButton>(MIconButton::Params{"arrow_back", "Back", [this, alive] {
                                                                       if (!alive) return;
                                                                       if (platform::Router* r = platform::routerOf(*this))
                                                                           r->pop();
                                                                   }});
        back_->set_name("chat-room-back");
        a11y::setName(*back_, "Back");
        bar->pack_start(*back_, Gtk::PACK_SHRINK);
    }
    auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    titles->set_valign(Gtk::ALIGN_CENTER);
    title_.set_name("chat-room-title");
    title_.set_xalign(0);
    title_.set_ellipsize(Pango::ELLIPSIZE_END);
    title_.get_style_context()->add_class("chat-room-title");
    a11y::setRole(title_, ATK_ROLE_HEADING);
    subtitle_.set_name("chat-room-subtitle");
    subtitle_.set_xalign(0);
    subtitle_.set_ellipsize(Pango::ELLIPSIZE_END);
    subtitle_.get_style_context()->add_class("chat-room-subtitle");
    subtitle_.set_no_show_all(true);
    titles->pack_start(title_, Gtk::PACK_SHRINK);
    titles->pack_start(subtitle_, Gtk::PACK_SHRINK);
    bar->pack_start(*titles, Gtk::PACK_EXPAND_WIDGET);
    details_ = Gtk::make_managed<MIconButton>(MIconButton::Params{"info_outline", "Chat details", [this, alive] {
                                                                      if (alive) openDetails();
                                                                  }});
    details_->set_name("chat-room-details");
    a11y::setName(*details_, "Chat details");
    details_->set_sensitive(false);
    bar->pack_end(*details_, Gtk::PACK_SHRINK);
    pack_start(*bar, Gtk::PACK_SHRINK);

    // The body, at most 800 wide.
    body_.set_name("chat-room-body");
    body_.set_vexpand(true);
    body_.add(*skeleton(1440), "skeleton");
    errorBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    body_.add(*errorBox_, "error");
    body_.add(conversation_, "conversation");
    auto* limit = Gtk::make_managed<WidthLimit>(800);
    limit->add(body_);
    limit->set_vexpand(true);
    pack_start(*limit, Gtk::PACK_EXPAND_WIDGET);
    title_.set_text("Loading...");
    show_all();
    body_.set_visible_child("skeleton");
}

MessagesViewV3::~MessagesViewV3() {
    lifetime_.end();
    if (errorSnack_) errorSnack_->close();
}

std::string MessagesViewV3::shownBody() const {
    const std::string name = body_.get_visible_child_name();
    if (name == "conversation") return listOrEmpty_.get_visible_child_name() == "empty" ? "empty" : "conversation";
    return name;
}

std::string MessagesViewV3::olderRow() const { return olderShown_; }

void MessagesViewV3::on_map() {
    Gtk::Box::on_map();
    if (started_) return;
    if (platform::ProviderContainer* c = platform::ProviderScope::of(*this)) start(*c);
}

void MessagesViewV3::start(platform::ProviderContainer& c) {
    started_ = true;
    container_ = &c;
    me_ = platform::read(c, currentUIDProvider).value_or("");
    buildConversation();
    auto alive = lifetime_.token();
    auto changed = [this, alive](const auto*, const auto&) {
        if (!alive || refreshQueued_) return;
        // Several providers change in one step: one redraw after them.
        refreshQueued_ = true;
        platform::EventLoop::current().post([this, alive] {
            if (!alive) return;
            refreshQueued_ = false;
            refresh();
        });
    };
    using platform::ProviderBinding;
    ProviderBinding::keep(*this, platform::listen(c, unifiedChatCompositeProvider(chatId_),
                                                  [this, alive, changed](const auto* prev, const auto& next) {
                                                      if (!alive) return;
                                                      onCompositeChanged(prev, next);
                                                      changed(prev, next);
                                                  }));
    ProviderBinding::keep(*this, platform::listen(c, unifiedChatMetadataProvider(chatId_), changed));
    ProviderBinding::keep(*this, platform::listen(c, chatImagePhotosPrefetchProvider(chatId_), changed));
    ProviderBinding::keep(*this, platform::listen(c, chatMembersProvider(chatId_), changed));
    ProviderBinding::keep(*this, platform::listen(c, chatMemberPhotosProvider(chatId_),
                                                  [](const auto*, const auto& next) {
                                                      if (next.hasError())
                                                          g_message("[MessagesViewV3] Photo load failed: %s",
                                                                    userMessageFor(next.error()).c_str());
                                                  }));
    ProviderBinding::keep(*this, platform::listen(c, chatOlderMessagesProvider(chatId_), changed));
    ProviderBinding::keep(*this, platform::listen(c, chatLiveMessagesProvider(chatId_), changed));
    ProviderBinding::keep(*this, platform::listen(c, chatPendingMessagesProvider(chatId_), changed));
    ProviderBinding::keep(*this, platform::listen(c, chatMessageUpdatesProvider,
                                                  [this, alive](const auto* prev, const auto& next) {
                                                      if (alive) onLiveChanged(prev, next);
                                                  }));
    refresh();
    platform::addPostFrameCallback([this, alive] {
        if (alive) markRead();
    });
}

void MessagesViewV3::buildConversation() {
    auto alive = lifetime_.token();
    conversation_.set_name("chat-room-conversation");
    olderBox_.set_name("chat-older-row");
    olderBox_.set_halign(Gtk::ALIGN_CENTER);
    olderBox_.set_no_show_all(true);
    conversation_.pack_start(olderBox_, Gtk::PACK_SHRINK);
    list_ = Gtk::make_managed<MessagesListView>([this](const Message& m) { return bubbleFor(m); }, "Messages");
    list_->set_vexpand(true);
    list_->setItemKind([this](const Message& m) {
        MessageBubble::Params p;
        p.message = m;
        p.isOwn = m.creatorId == me_;
        const std::optional<Chat> r = room();
        p.chatType = r && r->roomType ? *r->roomType : ChatType(ChatType::oneToOne);
        return MessageBubble::rowKind(p);
    });
    list_->setItemUpdater([this](Gtk::Widget& drawn, const Message& m) {
        auto* bubble = dynamic_cast<MessageBubble*>(&drawn);
        return bubble && bubble->showInPlace(bubbleParams(m));
    });
    list_->setOnNearStart([this, alive] {
        if (!alive || !container_ || olderShown_ != "loading") return;
        platform::notifier(*container_, chatOlderMessagesProvider(chatId_))->loadOlder().ignore();
    });
    listOrEmpty_.add(*list_, "list");
    MEmptyState::Params e;
    e.title = "No messages yet";
    e.message = "Start the conversation with a message.";
    e.icon = "chat_bubble_outline";
    e.actionLabel = "Write a message";
    e.actionKey = "chat-room-write";
    e.onAction = [this, alive] {
        if (alive && composer_) composer_->focusField();
    };
    auto* empty = Gtk::make_managed<MEmptyState>(e);
    empty->set_name("chat-room-empty");
    empty->set_valign(Gtk::ALIGN_CENTER);
    auto* emptyScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    emptyScroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    emptyScroll->add(*empty);
    listOrEmpty_.add(*emptyScroll, "empty");
    listOrEmpty_.set_vexpand(true);
    conversation_.pack_start(listOrEmpty_, Gtk::PACK_EXPAND_WIDGET);
    auto* typing = Gtk::make_managed<ChatTypingIndicator>(chatId_, me_);
    conversation_.pack_start(*typing, Gtk::PACK_SHRINK);
    typing->start(*container_);
    UnifiedMessageInput::Params p;
    p.mode = UnifiedInputMode::chat;
    p.chatId = chatId_;
    p.chatName = room() && room()->roomName ? *room()->roomName : "";
    p.showAssistantButton = true;
    p.onChatActivity = [this, alive] {
        if (alive) scrollToNewest();
    };
    composer_ = Gtk::make_managed<UnifiedMessageInput>(*container_, p);
    composer_->set_margin_start(8);
    composer_->set_margin_end(8);
    composer_->set_margin_bottom(8);
    conversation_.pack_start(*composer_, Gtk::PACK_SHRINK);
    conversation_.show_all();
    // The newest message stays above the floating launcher's button.
    list_->signal_size_allocate().connect([this, alive](Gtk::Allocation&) {
        if (!alive || !list_) return;
        const int space = FloatingLauncher::clearanceBelow(*list_);
        if (space == list_->endSpace()) return;
        // Not inside the allocation that told the size.
        Glib::signal_idle().connect_once([this, alive, space] {
            if (alive && list_) list_->setEndSpace(space);
        });
    });
}

std::optional<Chat> MessagesViewV3::room() const {
    if (!container_) return std::nullopt;
    const auto composite = platform::read(*container_, unifiedChatCompositeProvider(chatId_));
    std::optional<Chat> listed = platform::read(*container_, unifiedChatMetadataProvider(chatId_));
    const ChatComposite* v = composite.valueOrNull();
    if (!v) return listed;
    Chat room = v->chatRoom;
    // The room list holds the member's own edits (name, members) at once;
    // the composite keeps what the server said when the room was read.
    if (listed) {
        room.roomName = listed->roomName;
        room.memberUIDs = listed->memberUIDs;
        room.adminId = listed->adminId;
    }
    return room;
}

void MessagesViewV3::refresh() {
    if (!container_) return;
    refreshHeader();
    refreshBody();
}

void MessagesViewV3::refreshHeader() {
    auto& c = *container_;
    const std::optional<Chat> r = room();
    const auto members = platform::read(c, chatMembersProvider(chatId_));
    title_.set_text(messagesPageTitle(r, members, me_));
    a11y::setName(title_, title_.get_text());
    const std::vector<UserModel>* loaded = members.valueOrNull();
    if (r && loaded && ChatDisplay::isGroupChat(viewOf(*r))) {
        subtitle_.set_text(ChatDisplay::getMemberNamesText(viewOf(*r), me_, namesOf(*loaded)));
        subtitle_.show();
    } else {
        subtitle_.hide();
    }
    details_->set_sensitive(platform::read(c, unifiedChatCompositeProvider(chatId_)).hasValue());
}

void MessagesViewV3::refreshBody() {
    auto& c = *container_;
    const auto composite = platform::read(c, unifiedChatCompositeProvider(chatId_));
    const ChatComposite* page = composite.valueOrNull();
    if (!page) {
        if (composite.hasError()) {
            for (Gtk::Widget* old : errorBox_->get_children()) errorBox_->remove(*old);
            MErrorState::Params p;
            p.title = "Failed to load messages";
            p.message = userMessageFor(composite.error());
            p.icon = "error_outline";
            auto alive = lifetime_.token();
            p.onRetry = [this, alive] {
                if (alive) retry();
            };
            auto* state = Gtk::make_managed<MErrorState>(p);
            state->set_name("chat-room-error");
            state->set_valign(Gtk::ALIGN_CENTER);
            state->set_vexpand(true);
            errorBox_->pack_start(*state, Gtk::PACK_EXPAND_WIDGET);
            errorBox_->show_all();
            body_.set_visible_child("error");
        } else {
            body_.set_visible_child("skeleton");
        }
        return;
    }
    const ChatOlderMessagesState older = platform::read(c, chatOlderMessagesProvider(chatId_));
    std::vector<Message> merged = mergeChatMessages(page->messages, platform::read(c, chatLiveMessagesProvider(chatId_)),
                                                    older.messages, platform::read(c, chatPendingMessagesProvider(chatId_)));
    std::erase_if(merged, [&](const Message& m) { return older.deletedIds.count(m.id) > 0; });
    const std::string newestBefore = shown_.empty() ? "" : shown_.back().id;
    auto adj = list_->get_vadjustment();
    const bool wasAtEnd = adj->get_value() + adj->get_page_size() >= adj->get_upper() - 48;
    shown_ = merged;
    const bool hasOlder = chatHasOlderMessages(page->messages, older);
    list_->setMessages(merged);
    // A new last message comes into view when it is the member's own, or
    // when the member was reading the end already; once laid out.
    if (!newestBefore.empty() && !merged.empty() && merged.back().id != newestBefore &&
        (merged.back().creatorId == me_ || wasAtEnd)) {
        auto alive = lifetime_.token();
        platform::addPostFrameCallback([this, alive] {
            if (alive) scrollToNewest();
        });
    }
    listOrEmpty_.set_visible_child(merged.empty() ? "empty" : "list");
    // The older row: loads by itself near the top; after a failure only on demand.
    const std::string olderNow = !hasOlder ? "" : (older.failed && !older.isLoading) ? "button" : "loading";
    if (olderNow != olderShown_) {
        olderShown_ = olderNow;
        for (Gtk::Widget* old : olderBox_.get_children()) olderBox_.remove(*old);
        auto alive = lifetime_.token();
        if (olderNow == "loading") {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->set_name("chat-older-spinner");
            spinner->start();
            spinner->set_margin_top(6);
            spinner->set_margin_bottom(6);
            a11y::setName(*spinner, "Loading earlier messages");
            olderBox_.pack_start(*spinner, Gtk::PACK_SHRINK);
        } else if (olderNow == "button") {
            auto* button = Gtk::make_managed<Gtk::Button>("Load earlier messages");
            button->set_name("chat-older-button");
            button->set_relief(Gtk::RELIEF_NONE);
            button->signal_clicked().connect([this, alive] {
                if (alive && container_)
                    platform::notifier(*container_, chatOlderMessagesProvider(chatId_))->loadOlder().ignore();
            });
            olderBox_.pack_start(*button, Gtk::PACK_SHRINK);
        }
        olderBox_.show_all();
        olderBox_.set_visible(!olderNow.empty());
    }
    if (olderNow == "loading" && !older.isLoading) {
        // A list that does not fill the area never scrolls near its start.
        auto alive = lifetime_.token();
        platform::addPostFrameCallback([this, alive] {
            if (!alive || !container_ || olderShown_ != "loading") return;
            auto adj = list_->get_vadjustment();
            if (adj->get_upper() - adj->get_page_size() > 200 && adj->get_value() > 200) return;
            platform::notifier(*container_, chatOlderMessagesProvider(chatId_))->loadOlder().ignore();
        });
    }
    body_.set_visible_child("conversation");
    // A room opened: what the member does next is write.
    if (!composerFocused_ && composer_) {
        composerFocused_ = true;
        composer_->focusField();
    }
}

MessageBubble::Params MessagesViewV3::bubbleParams(const Message& m) const {
    MessageBubble::Params p;
    p.message = m;
    p.isOwn = m.creatorId == me_;
    p.textSizes = textSizes_;
    const std::optional<Chat> r = room();
    p.chatType = r && r->roomType ? *r->roomType : ChatType(ChatType::oneToOne);
    if (r) p.senderLeft = std::find(r->memberUIDs.begin(), r->memberUIDs.end(), m.creatorId) == r->memberUIDs.end();
    if (container_) {
        const auto members = platform::read(*container_, chatMembersProvider(chatId_));
        if (const auto* loaded = members.valueOrNull()) p.members = *loaded;
    }
    return p;
}

Gtk::Widget* MessagesViewV3::bubbleFor(const Message& m) {
    auto* bubble = Gtk::make_managed<MessageBubble>(bubbleParams(m));
    bubble->set_margin_start(12);
    bubble->set_margin_end(12);
    return bubble;
}

void MessagesViewV3::onCompositeChanged(const platform::AsyncValue<ChatComposite>* previous,
                                        const platform::AsyncValue<ChatComposite>& next) {
    if (next.hasError() && !next.hasValue() && (!previous || !previous->hasError())) {
        platform::SnackbarHost* host = platform::SnackbarHost::of(*this);
        if (!host) host = platform::SnackbarHost::root();
        if (host) {
            platform::SnackbarOptions o;
            o.message = kLoadFailedSnack;
            o.persistent = true;
            o.actionLabel = "Retry";
            auto alive = lifetime_.token();
            o.onAction = [this, alive] {
                if (alive) retry();
            };
            errorSnack_ = host->showSnackbar(std::move(o));
        }
    }
    const ChatComposite* before = previous ? previous->valueOrNull() : nullptr;
    const ChatComposite* after = next.valueOrNull();
    if (!before || !after || before->messages == after->messages) return;
    const std::set<std::string> old = idsOf(before->messages);
    for (const Message& m : after->messages)
        if (!old.count(m.id) && m.creatorId != me_) {
            markRead();
            return;
        }
}

void MessagesViewV3::onLiveChanged(const std::map<std::string, std::vector<Message>>* previous,
                                   const std::map<std::string, std::vector<Message>>& next) {
    auto it = next.find(chatId_);
    if (it == next.end() || it->second.empty()) return;
    std::set<std::string> old;
    if (previous)
        if (auto p = previous->find(chatId_); p != previous->end()) old = idsOf(p->second);
    for (const Message& m : it->second)
        if (!old.count(m.id)) {
            markRead();
            return;
        }
}

void MessagesViewV3::markRead() {
    if (!container_) return;
    platform::notifier(*container_, unreadMessagesControllerProvider)->markChatAsRead(chatId_).ignore();
}

void MessagesViewV3::retry() {
    if (errorSnack_) {
        errorSnack_->close();
        errorSnack_.reset();
    }
    if (container_) platform::invalidate(*container_, unifiedChatCompositeProvider(chatId_));
}

void MessagesViewV3::scrollToNewest() {
    if (!list_ || shown_.empty()) return;
    list_->scrollToEnd();
}

void MessagesViewV3::openDetails() {
    if (!container_ || !details_->get_sensitive()) return;
    platform::Router* router = platform::routerOf(*this);
    if (!router) return;
    const ChatOlderMessagesState older = platform::read(*container_, chatOlderMessagesProvider(chatId_));
    std::vector<Message> messages = older.messages;
    const auto composite = platform::read(*container_, unifiedChatCompositeProvider(chatId_));
    if (const ChatComposite* v = composite.valueOrNull())
        messages.insert(messages.end(), v->messages.begin(), v->messages.end());
    ChatDetailsRoute route;
    route.chatId = chatId_;
    route.messages = std::move(messages);
    route.push(*router).ignore();
}

// ---------------------------------------------------------------------------

MessagesPage::MessagesPage(std::string chatId, bool standalone) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("messages-page");
    view_ = Gtk::make_managed<MessagesViewV3>(std::move(chatId), standalone);
    pack_start(*view_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

}  // namespace quorvane
