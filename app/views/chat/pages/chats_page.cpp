#include "app/views/chat/pages/chats_page.h"

#include <glibmm/markup.h>
#include <glibmm/ustring.h>
#include <gtkmm/grid.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <algorithm>

#include "app/config/router/records/chats.h"
#include "app/models/enums/chat_display.h"
#include "app/models/enums/message_display.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_display_cache.h"
#include "app/providers/user/user_lookups.h"
#include "app/utils/date_utils.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/chat/components/message_bubble.h"
#include "app/views/chat/controller/chat_controller.h"
#include "app/views/chat/controller/unread_messages_controller.h"
#include "app/views/chat/pages/messages_page.h"
#include "app/views/shared/images/cached_image.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/shared_screens.h"
#include "platform/async/event_loop.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/pull_to_refresh.h"

namespace quorvane {

namespace {

constexpr const char* kChatsCss =
    ".chat-tile { padding: 10px 12px; border-bottom: 1px solid alpha(@outline_variant, 0.6); }\n"
    ".chat-tile-selected { background-color: alpha(@primary, 0.08); }\n"
    ".chat-tile-title { font-weight: bold; }\n"
    ".chat-tile-time { font-size: 12px; color: @on_surface_variant; }\n"
    ".chat-tile-sender { font-weight: 600; color: @on_surface_variant; }\n"
    ".chat-tile-preview { color: @on_surface_variant; }\n"
    ".chat-unread-dot { background-color: #7c3aed; border-radius: 4px; }\n"
    ".chat-initial { background-color: alpha(@primary, 0.15); border-radius: 22px; font-weight: bold;"
    " color: @primary; }\n"
    ".chats-section-header { font-size: 11px; font-weight: bold; letter-spacing: 1px; color: @on_surface_variant;"
    " padding: 12px 12px 4px 12px; }\n"
    ".chats-pane-title { font-size: 18px; font-weight: bold; }\n"
    ".chats-no-thread { color: @on_surface_variant; }\n";

std::string tileFirstName(const std::string& text) { return text.substr(0, text.find(' ')); }

std::string trimmedTitle(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool isGroupRoom(const Chat& chat) {
    return (chat.roomType && *chat.roomType == ChatType::group) || chat.memberUIDs.size() > 2;
}

// The photos of a group stacked in the circle: halves, one over two, a grid.
Gtk::Widget* groupImageView(const std::vector<std::string>& urls) {
    auto* grid = Gtk::make_managed<Gtk::Grid>();
    grid->set_name("chat-group-image");
    grid->set_size_request(44, 44);
    const std::size_t n = urls.size();
    for (std::size_t i = 0; i < n; ++i) {
        CachedImageParams p;
        p.imageUrl = urls[i];
        p.shape = ImageShape::rectangle;
        p.cornerRadius = 0;
        p.excludeFromSemantics = true;
        auto* image = Gtk::make_managed<CachedImage>(std::move(p));
        int x = 0, y = 0, w = 1, h = 1;
        if (n == 2) {
            x = static_cast<int>(i);
            h = 2;
        } else if (n == 3) {
            if (i == 0) w = 2;
            else x = static_cast<int>(i) - 1, y = 1;
        } else if (n == 4) {
            x = static_cast<int>(i % 2);
            y = static_cast<int>(i / 2);
        } else {
            w = 2;
            h = 2;
        }
        image->set_size_request(44 / (w == 2 ? 1 : 2), 44 / (h == 2 ? 1 : 2));
        grid->attach(*image, x, y, w, h);
    }
    return grid;
}

}  // namespace

std::map<std::string, UserModel> mergeChatUserDirectory(const std::vector<UserModel>& allUsers,
                                                        const std::optional<UserModel>& currentUser,
                                                        const std::map<std::string, UserModel>& displayCache) {
    std::map<std::string, UserModel> directory;
    auto put = [&](const std::string& id, const UserModel& incoming) {
        auto it = directory.find(id);
        if (it != directory.end() && !incoming.photo && it->second.photo) {
            UserModel kept = incoming;
            kept.photo = it->second.photo;
            it->second = std::move(kept);
            return;
        }
        directory[id] = incoming;
    };
    for (const UserModel& u : allUsers)
        if (u.id) put(*u.id, u);
    for (const auto& [id, u] : displayCache) put(id, u);
    if (currentUser && currentUser->id) put(*currentUser->id, *currentUser);
    return directory;
}

// ---------------------------------------------------------------------------

std::string LastMessageWidget::getSenderName(const std::optional<Message>& message,
                                             const std::optional<UserModel>& sender, const std::string& me) {
    if (message && !me.empty() && message->creatorId == me) return "You: ";
    if (!sender) return "";
    return tileFirstName(sender->displayName()) + ": ";
}

LastMessageWidget::LastMessageWidget(std::optional<Message> message, bool isOwnMessage, std::optional<UserModel> sender,
                                     const std::string& me)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
    set_name("chat-last-message");
    if (!message) {
        text_ = "Tap to chat";
        auto* l = Gtk::make_managed<Gtk::Label>(text_);
        l->set_xalign(0);
        l->get_style_context()->add_class("chat-tile-preview");
        pack_start(*l, Gtk::PACK_SHRINK);
        return;
    }
    if (message->messageType == MessageType::deleted) {
        text_ = DeletedMessageBox::textFor(isOwnMessage);
        pack_start(*Gtk::make_managed<DeletedMessageBox>(isOwnMessage), Gtk::PACK_SHRINK);
        return;
    }
    const std::string senderPart = getSenderName(message, sender, me);
    const std::string preview = MessageDisplay::getPreviewText(message->messageType, message->message);
    text_ = senderPart + preview;
    auto* l = Gtk::make_managed<Gtk::Label>();
    l->set_markup("<span weight=\"600\">" + Glib::Markup::escape_text(senderPart) + "</span>" +
                  Glib::Markup::escape_text(preview));
    l->set_xalign(0);
    l->set_line_wrap(true);
    l->set_lines(2);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    l->get_style_context()->add_class("chat-tile-preview");
    pack_start(*l, Gtk::PACK_EXPAND_WIDGET);
}

// ---------------------------------------------------------------------------

std::string ChatTile::initialOf(const std::string& title) {
    const Glib::ustring t = trimmedTitle(title);
    if (t.empty()) return "U";
    return Glib::ustring(1, t[0]).uppercase();
}

ChatTile::ChatTile(Params params) : MTappable("ChatTile"), params_(std::move(params)) {
    set_name("chat-tile-" + params_.chatId);
    get_style_context()->add_class("chat-tile");
    if (params_.isSelected) get_style_context()->add_class("chat-tile-selected");
    set_can_focus(true);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* dot = Gtk::make_managed<Gtk::Box>();
    dot->set_size_request(8, 8);
    dot->set_valign(Gtk::ALIGN_CENTER);
    if (params_.unread) {
        dot->set_name("chat-unread-dot");
        dot->get_style_context()->add_class("chat-unread-dot");
    }
    row->pack_start(*dot, Gtk::PACK_SHRINK);
    const std::string title = trimmedTitle(params_.title);
    Gtk::Widget* avatar = nullptr;
    if (params_.photo) {
        CachedImageParams p;
        p.photo = params_.photo;
        p.radius = 22;
        p.tier = ImageTier::thumb;
        p.excludeFromSemantics = true;
        avatar = Gtk::make_managed<CachedImage>(std::move(p));
    } else if (!params_.photoUrls.empty()) {
        avatar = groupImageView(params_.photoUrls);
    } else {
        auto* initial = Gtk::make_managed<Gtk::Label>(initialOf(title));
        initial->set_name("chat-tile-initial");
        initial->get_style_context()->add_class("chat-initial");
        avatar = initial;
    }
    avatar->set_size_request(44, 44);
    avatar->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*avatar, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* first = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* titleLabel = Gtk::make_managed<Gtk::Label>(title);
    titleLabel->set_name("chat-tile-title");
    titleLabel->set_xalign(0);
    titleLabel->set_ellipsize(Pango::ELLIPSIZE_END);
    titleLabel->get_style_context()->add_class("chat-tile-title");
    first->pack_start(*titleLabel, Gtk::PACK_EXPAND_WIDGET);
    std::string timeText;
    if (params_.lastMessageTime) {
        timeText = formatShortDate(*params_.lastMessageTime);
        auto* time = Gtk::make_managed<Gtk::Label>(timeText);
        time->set_name("chat-tile-time");
        time->get_style_context()->add_class("chat-tile-time");
        first->pack_start(*time, Gtk::PACK_SHRINK);
    }
    auto* chevron = Gtk::make_managed<MIcon>("chevron_right", 18);
    a11y::exclude(*chevron);
    first->pack_start(*chevron, Gtk::PACK_SHRINK);
    texts->pack_start(*first, Gtk::PACK_SHRINK);
    if (params_.subtitle) texts->pack_start(*params_.subtitle, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    add(*row);
    a11y::setRole(*this, ATK_ROLE_PUSH_BUTTON);
    std::string name = title.empty() ? "Chat" : title;
    if (params_.unread) name += ", unread";
    if (!params_.subtitleText.empty()) name += ", " + params_.subtitleText;
    if (!timeText.empty()) name += ", " + timeText;
    a11y::setName(*this, name);
    if (params_.isSelected) a11y::setSelection(*this, true, true);
    setOnTap(params_.onTap);
    show_all();
}

// ---------------------------------------------------------------------------

ChatsPage::ChatsPage() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    installScreenStyleOnce("chats-page", kChatsCss);
    set_name("chats-page");
    content_.set_vexpand(true);
    pack_start(content_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

ChatsPage::~ChatsPage() { lifetime_.end(); }

void ChatsPage::on_map() {
    Gtk::Box::on_map();
    if (started_) return;
    platform::ProviderContainer* c = platform::ProviderScope::of(*this);
    if (!c) return;
    started_ = true;
    container_ = c;
    auto alive = lifetime_.token();
    auto changed = [this, alive](const auto*, const auto&) {
        if (alive) queueRefresh();
    };
    using platform::ProviderBinding;
    ProviderBinding::keep(*this, platform::listen(*c, chatsProvider, changed));
    ProviderBinding::keep(*this, platform::listen(*c, chatControllerProvider, changed));
    ProviderBinding::keep(*this, platform::listen(*c, currentUIDProvider, changed));
    ProviderBinding::keep(*this, platform::listen(*c, unreadMessagesControllerProvider, changed));
    ProviderBinding::keep(*this, platform::listen(*c, allUsersControllerProvider, changed));
    ProviderBinding::keep(*this, platform::listen(*c, currentUserProvider, changed));
    ProviderBinding::keep(*this, platform::listen(*c, userDisplayCacheProvider, changed));
    refresh();
}

void ChatsPage::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    const bool wasWide = width_ >= kChatsTwoPaneWidth;
    width_ = allocation.get_width();
    if ((width_ >= kChatsTwoPaneWidth) != wasWide && started_) queueRefresh();
}

void ChatsPage::queueRefresh() {
    if (queued_) return;
    queued_ = true;
    auto alive = lifetime_.token();
    platform::EventLoop::current().post([this, alive] {
        if (!alive) return;
        queued_ = false;
        refresh();
    });
}

void ChatsPage::createNewChat() {
    if (platform::Router* r = platform::routerOf(*this)) CreateChatRoute().push(*r).ignore();
}

void ChatsPage::select(const std::string& chatId) {
    if (selected_ != std::optional<std::string>(chatId)) {
        keptUnread_.reset();
        if (container_ && platform::read(*container_, unreadMessagesControllerProvider).hasChatUnreadMessages(chatId))
            keptUnread_ = chatId;
    }
    selected_ = chatId;
    refresh();
}

std::vector<ChatTile*> ChatsPage::tiles() const {
    std::vector<ChatTile*> out;
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
        if (auto* t = dynamic_cast<ChatTile*>(w)) {
            out.push_back(t);
            return;
        }
        if (dynamic_cast<MessagesPage*>(w)) return;
        if (auto* box = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : box->get_children()) walk(child);
    };
    walk(const_cast<Gtk::Box*>(&content_));
    return out;
}

void ChatsPage::open(const std::string& chatId, bool twoPane) {
    if (twoPane) {
        select(chatId);
        return;
    }
    platform::Router* r = platform::routerOf(*this);
    if (!r) return;
    MessagesPageRoute route;
    route.chatId = chatId;
    route.push(*r).ignore();
}

Gtk::Widget* ChatsPage::tileFor(const Chat& chat, const std::map<std::string, UserModel>& directory, bool twoPane) {
    const std::string me = platform::read(*container_, currentUIDProvider).value_or("");
    const bool own = chat.lastMessage && chat.lastMessage->creatorId == me;
    std::optional<UserModel> sender;
    if (chat.lastMessage)
        if (auto it = directory.find(chat.lastMessage->creatorId); it != directory.end()) sender = it->second;
    ChatTile::Params p;
    p.chatId = chat.id;
    // The title from the room list controller's own record of the room.
    const auto state = platform::read(*container_, chatControllerProvider);
    const Chat* held = nullptr;
    if (const ChatState* s = state.valueOrNull())
        for (const Chat& c : s->chats)
            if (c.id == chat.id) held = &c;
    if (!held) {
        p.title = "Loading...";
    } else {
        const auto users = platform::read(*container_, allUsersControllerProvider);
        std::vector<ChatMemberName> names;
        if (const MemberList* list = users.valueOrNull())
            for (const UserModel& u : *list)
                if (u.id) names.push_back({*u.id, u.displayName()});
        p.title = ChatDisplay::getTitle(ChatRoomView{held->memberUIDs, held->roomName}, me, names);
    }
    if (!isGroupRoom(chat)) {
        for (const std::string& id : chat.memberUIDs) {
            if (id == me) continue;
            auto it = directory.find(id);
            if (it == directory.end()) continue;
            p.photo = it->second.photo;
            break;
        }
    }
    p.lastMessageTime = chat.lastMessage ? std::optional(chat.lastMessage->createdAt) : std::nullopt;
    p.isSelected = selected_ && *selected_ == chat.id;
    p.unread = platform::read(*container_, unreadMessagesControllerProvider).hasChatUnreadMessages(chat.id);
    auto* line = Gtk::make_managed<LastMessageWidget>(chat.lastMessage, own, sender, me);
    p.subtitle = line;
    p.subtitleText = line->text();
    auto alive = lifetime_.token();
    const std::string id = chat.id;
    p.onTap = [this, alive, id, twoPane] {
        if (!alive) return;
        // Opening from inside the tile's own tap: the list is rebuilt after it.
        platform::EventLoop::current().post([this, alive, id, twoPane] {
            if (alive) open(id, twoPane);
        });
    };
    return Gtk::make_managed<ChatTile>(std::move(p));
}

Gtk::Widget* ChatsPage::listOf(const std::vector<Chat>& chats, bool twoPane) {
    std::vector<UserModel> all;
    if (const MemberList* list = platform::read(*container_, allUsersControllerProvider).valueOrNull())
        all = list->members();
    std::map<std::string, UserModel> cache;
    platform::read(*container_, userDisplayCacheProvider).forEach([&](const UserModel& u) {
        if (u.id) cache[*u.id] = u;
    });
    const auto directory = mergeChatUserDirectory(all, platform::read(*container_, currentUserProvider), cache);
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_name("chats-list");
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->set_vexpand(true);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    a11y::setRole(*column, ATK_ROLE_LIST);
    a11y::setName(*column, "Conversations");
    headers_.clear();
    unreadListed_.clear();
    auto header = [&](const std::string& label) {
        auto* h = Gtk::make_managed<Gtk::Label>(Glib::ustring(label).uppercase());
        h->set_name("chats-section-" + label);
        h->set_xalign(0);
        h->get_style_context()->add_class("chats-section-header");
        a11y::setRole(*h, ATK_ROLE_HEADING);
        column->pack_start(*h, Gtk::PACK_SHRINK);
        headers_.push_back(h->get_text());
    };
    if (twoPane) {
        const UnreadMessagesState unread = platform::read(*container_, unreadMessagesControllerProvider);
        std::vector<const Chat*> unreadRooms, readRooms;
        for (const Chat& c : chats) {
            const bool kept = keptUnread_ && *keptUnread_ == c.id && selected_ == keptUnread_;
            (kept || unread.hasChatUnreadMessages(c.id) ? unreadRooms : readRooms).push_back(&c);
        }
        for (const Chat* c : unreadRooms) unreadListed_.push_back(c->id);
        if (!unreadRooms.empty()) {
            header("Unread");
            for (const Chat* c : unreadRooms) column->pack_start(*tileFor(*c, directory, true), Gtk::PACK_SHRINK);
        }
        if (!readRooms.empty()) {
            header("Earlier");
            for (const Chat* c : readRooms) column->pack_start(*tileFor(*c, directory, true), Gtk::PACK_SHRINK);
        }
    } else {
        for (const Chat& c : chats) column->pack_start(*tileFor(c, directory, false), Gtk::PACK_SHRINK);
        // Room under the last tile for the floating button.
        auto* clearance = Gtk::make_managed<Gtk::Box>();
        clearance->set_size_request(-1, 88);
        column->pack_start(*clearance, Gtk::PACK_SHRINK);
    }
    scrolled->add(*column);
    auto alive = lifetime_.token();
    pull_ = Gtk::make_managed<platform::PullToRefresh>(*scrolled, [this, alive] {
        return alive ? pollList() : platform::makeReadyFuture();
    });
    pull_->set_name("chats-pull-to-refresh");
    // A list rebuilt while its poll runs keeps turning until the poll ends.
    if (poll_ && !poll_->isReady()) pull_->refresh().ignore();
    return pull_;
}

platform::Future<void> ChatsPage::pollList() {
    if (poll_ && !poll_->isReady()) return *poll_;
    if (!container_) return platform::makeReadyFuture();
    poll_ = platform::notifier(*container_, chatControllerProvider)->pollForChatListUpdates();
    return *poll_;
}

void ChatsPage::showThread() {
    if (!threadHolder_) return;
    for (Gtk::Widget* old : threadHolder_->get_children()) gtk_widget_destroy(GTK_WIDGET(old->gobj()));
    thread_ = nullptr;
    std::optional<std::string> shown;
    if (selected_)
        for (const Chat& c : platform::read(*container_, chatListProvider))
            if (c.id == *selected_) shown = c.id;
    threadFor_ = shown;
    if (!shown) {
        auto* none = Gtk::make_managed<Gtk::Label>("Select a conversation");
        none->set_name("messages-no-thread");
        none->get_style_context()->add_class("chats-no-thread");
        none->set_vexpand(true);
        threadHolder_->pack_start(*none, Gtk::PACK_EXPAND_WIDGET);
    } else {
        thread_ = Gtk::make_managed<MessagesPage>(*shown, false);
        thread_->set_name(*shown);
        threadHolder_->pack_start(*thread_, Gtk::PACK_EXPAND_WIDGET);
    }
    threadHolder_->show_all();
}

void ChatsPage::refresh() {
    if (!container_) return;
    auto& c = *container_;
    const auto chats = platform::read(c, chatsProvider);
    const std::optional<std::string> me = platform::read(c, currentUIDProvider);
    auto alive = lifetime_.token();
    auto retry = [this, alive] {
        if (alive && container_) platform::invalidate(*container_, chatControllerProvider);
    };
    const bool wide = (width_ > 0 ? width_ : get_allocated_width()) >= kChatsTwoPaneWidth;
    std::string next;
    if (!chats.hasValue() && !chats.hasError()) next = "loading";
    else if (chats.hasError() || !me) next = "error";
    else if (chats.valueOrNull()->empty()) next = "empty";
    else next = wide ? "wide" : "narrow";

    // A room page already in the second pane stays while its room does.
    const bool keepThread = next == "wide" && state_ == "wide" && thread_ && threadFor_ == selected_;
    Gtk::Widget* keptPane = nullptr;
    if (keepThread && threadHolder_) {
        keptPane = threadHolder_;
        keptPane->reference();
        threadHolder_->get_parent()->remove(*threadHolder_);
    }
    for (Gtk::Widget* old : content_.get_children()) gtk_widget_destroy(GTK_WIDGET(old->gobj()));
    pull_ = nullptr;
    if (!keptPane) {
        threadHolder_ = nullptr;
        thread_ = nullptr;
    }
    state_ = next;
    headers_.clear();
    if (next == "loading") {
        auto* state = Gtk::make_managed<LoadingScreen>(std::string("Loading..."));
        state->set_name("chats-loading");
        content_.pack_start(*state, Gtk::PACK_EXPAND_WIDGET);
    } else if (next == "error") {
        MErrorState::Params p;
        p.title = "Couldn't load your messages";
        if (chats.hasError()) p.error = chats.error();
        p.onRetry = retry;
        auto* state = Gtk::make_managed<MErrorState>(p);
        state->set_name("chats-error");
        state->set_valign(Gtk::ALIGN_CENTER);
        content_.pack_start(*state, Gtk::PACK_EXPAND_WIDGET);
    } else if (next == "empty") {
        MEmptyState::Params p;
        p.title = "No conversations yet";
        p.message = "Message a colleague to talk through a case or say hello. Your conversations show up here.";
        p.icon = "forum";
        p.actionLabel = "Send message";
        p.actionKey = "chats-send-message";
        p.onAction = [this, alive] {
            if (alive) createNewChat();
        };
        auto* state = Gtk::make_managed<MEmptyState>(p);
        state->set_name("chats-empty");
        state->set_valign(Gtk::ALIGN_CENTER);
        content_.pack_start(*state, Gtk::PACK_EXPAND_WIDGET);
    } else if (next == "narrow") {
        auto* overlay = Gtk::make_managed<Gtk::Overlay>();
        auto* limit = Gtk::make_managed<WidthLimit>(kChatsTwoPaneWidth);
        limit->add(*listOf(*chats.valueOrNull(), false));
        overlay->add(*limit);
        MButton::Params b;
        b.label = "Send message";
        b.icon = "add_comment";
        b.key = "chats-send-message-fab";
        b.onPressed = [this, alive] {
            if (alive) createNewChat();
        };
        auto* fab = Gtk::make_managed<MButton>(b);
        fab->set_halign(Gtk::ALIGN_END);
        fab->set_valign(Gtk::ALIGN_END);
        fab->set_margin_end(16);
        fab->set_margin_bottom(16);
        overlay->add_overlay(*fab);
        content_.pack_start(*overlay, Gtk::PACK_EXPAND_WIDGET);
    } else {
        auto* panes = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        panes->set_name("messages-two-pane");
        auto* left = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        left->set_size_request(360, -1);
        auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        head->set_border_width(12);
        auto* title = Gtk::make_managed<Gtk::Label>("Messages");
        title->set_xalign(0);
        title->get_style_context()->add_class("chats-pane-title");
        a11y::setRole(*title, ATK_ROLE_HEADING);
        head->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
        auto* newChat = Gtk::make_managed<MIconButton>(MIconButton::Params{"add_comment", "Send message", [this, alive] {
                                                                               if (alive) createNewChat();
                                                                           }});
        newChat->set_name("chats-send-message");
        a11y::setName(*newChat, "Send message");
        head->pack_end(*newChat, Gtk::PACK_SHRINK);
        left->pack_start(*head, Gtk::PACK_SHRINK);
        left->pack_start(*listOf(*chats.valueOrNull(), true), Gtk::PACK_EXPAND_WIDGET);
        panes->pack_start(*left, Gtk::PACK_SHRINK);
        panes->pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL), Gtk::PACK_SHRINK);
        if (keptPane) {
            panes->pack_start(*keptPane, Gtk::PACK_EXPAND_WIDGET);
            keptPane->unreference();
            bool stillListed = false;
            for (const Chat& room : *chats.valueOrNull()) stillListed = stillListed || room.id == threadFor_;
            if (!stillListed) showThread();
        } else {
            threadHolder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            threadHolder_->set_name("messages-thread-pane");
            threadHolder_->set_hexpand(true);
            panes->pack_start(*threadHolder_, Gtk::PACK_EXPAND_WIDGET);
            showThread();
        }
        content_.pack_start(*panes, Gtk::PACK_EXPAND_WIDGET);
    }
    content_.show_all();
}

}  // namespace quorvane
