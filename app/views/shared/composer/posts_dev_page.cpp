#include "app/views/shared/composer/posts_dev_page.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/models/postable/text_post_model.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/views/chat/controller/chat_controller.h"
#include "app/views/chat/controller/pending_messages.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/shared/composer/unified_message_input.h"
#include "app/views/shared/tiles/postable_tile.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/async/event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

constexpr std::size_t kPostsDevTiles = 8;
constexpr int kPostsDevTileWidth = 520;

Gtk::Label* postsDevHeading(const char* text) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->get_style_context()->add_class("title-4");
    return l;
}

}  // namespace

PostsDevPage::PostsDevPage(platform::ProviderContainer* container) : container_(container) {
    set_name("posts-dev-page");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    column_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column_->set_border_width(16);
    column_->pack_start(*postsDevHeading("Posts"), Gtk::PACK_SHRINK);
    tiles_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    tiles_->set_name("posts-dev-tiles");
    column_->pack_start(*tiles_, Gtk::PACK_SHRINK);
    chatBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    chatBox_->set_name("posts-dev-chat");
    column_->pack_start(*postsDevHeading("Chat composer"), Gtk::PACK_SHRINK);
    chatStatus_ = Gtk::make_managed<Gtk::Label>("Loading rooms...");
    chatStatus_->set_name("posts-dev-chat-status");
    chatStatus_->set_xalign(0);
    a11y::setLiveRegion(*chatStatus_);
    chatBox_->pack_start(*chatStatus_, Gtk::PACK_SHRINK);
    column_->pack_start(*chatBox_, Gtk::PACK_SHRINK);
    add(*column_);
    show_all();
}

PostsDevPage::~PostsDevPage() { lifetime_.end(); }

std::string PostsDevPage::chatStatus() const { return chatStatus_->get_text(); }

void PostsDevPage::on_map() {
    Gtk::ScrolledWindow::on_map();
    if (started_) return;
    if (!container_) container_ = platform::ProviderScope::of(*this);
    if (container_) start(*container_);
}

void PostsDevPage::start(platform::ProviderContainer& container) {
    started_ = true;
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(
        *this, container, postableControllerProvider, [this, alive, &container](const platform::AsyncValue<PostableState>& v) {
            if (!alive) return;
            const PostableState* state = v.valueOrNull();
            if (!state) return;
            for (Gtk::Widget* c : tiles_->get_children()) delete c;
            std::string me;
            if (auto uid = platform::read(container, currentUIDProvider)) me = *uid;
            std::size_t shown = 0;
            for (const PostablePtr& post : state->postables) {
                if (shown == kPostsDevTiles) break;
                Gtk::Widget* tile = nullptr;
                if (auto* text = dynamic_cast<const TextPostModel*>(post.get())) {
                    // A post that points to another is the chat's embedded box, not a tile.
                    if (text->content().rfind("REF:", 0) == 0) continue;
                    tile = Gtk::make_managed<TextPostTile>(*text, me, TextPostTile::Options{});
                } else if (post->postKind() == PostKind::cases || post->postKind() == PostKind::articles) {
                    tile = Gtk::make_managed<PostableTile>(post, me);
                }
                if (!tile) continue;
                // A feed column's width.
                tile->set_size_request(kPostsDevTileWidth, -1);
                tile->set_halign(Gtk::ALIGN_START);
                tiles_->pack_start(*tile, Gtk::PACK_SHRINK);
                ++shown;
            }
            tiles_->show_all();
        });

    column_->pack_start(*postsDevHeading("Space composer"), Gtk::PACK_SHRINK);
    UnifiedMessageInput::Params space;
    space.mode = UnifiedInputMode::space;
    space.spaceId = kSpaceId;
    space_ = Gtk::make_managed<UnifiedMessageInput>(container, space);
    space_->set_name("posts-dev-space-composer");
    column_->pack_start(*space_, Gtk::PACK_SHRINK);

    column_->pack_start(*postsDevHeading("Assistant composer"), Gtk::PACK_SHRINK);
    UnifiedMessageInput::Params veska;
    veska.mode = UnifiedInputMode::veska;
    auto* assistant = Gtk::make_managed<UnifiedMessageInput>(container, veska);
    assistant->set_name("posts-dev-veska-composer");
    column_->pack_start(*assistant, Gtk::PACK_SHRINK);
    column_->show_all();

    // The member's most recent room, once the room list has it.
    platform::ProviderBinding::watch(*this, container, chatListProvider, [this, alive](const std::vector<Chat>& chats) {
        if (!alive || chatId_ || chats.empty()) return;
        const std::string id = chats.front().id;
        const std::string name = chats.front().roomName.value_or("");
        platform::EventLoop::current().post([this, alive, id, name] {
            if (alive && !chatId_) openRoom(id, name);
        });
    });
}

void PostsDevPage::openRoom(const std::string& id, const std::string& name) {
    chatId_ = id;
    UnifiedMessageInput::Params chat;
    chat.mode = UnifiedInputMode::chat;
    chat.chatId = id;
    chat.chatName = name;
    chat.showAssistantButton = true;
    chat_ = Gtk::make_managed<UnifiedMessageInput>(*container_, chat);
    chat_->set_name("posts-dev-chat-composer");
    chatBox_->pack_start(*chat_, Gtk::PACK_SHRINK);
    chat_->show_all();
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, *container_, chatPendingMessagesProvider(id),
                                     [this, alive, name](const std::vector<Message>& pending) {
                                         if (!alive) return;
                                         int sending = 0;
                                         int failed = 0;
                                         for (const Message& m : pending) {
                                             sending += m.status == MessageStatus::sending;
                                             failed += m.status == MessageStatus::failed;
                                         }
                                         chatStatus_->set_text((name.empty() ? std::string("Room") : name) +
                                                               ": sending " + std::to_string(sending) + ", failed " +
                                                               std::to_string(failed));
                                     });
}

}  // namespace quorvane
