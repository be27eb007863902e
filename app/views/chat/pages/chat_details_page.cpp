#include "app/views/chat/pages/chat_details_page.h"

#include <gtkmm/expander.h>
#include <gtkmm/grid.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "app/config/router/records/chats.h"
#include "app/config/router/records/users.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/chat/controller/chat_controller.h"
#include "app/views/chat/pages/chat_details_form.h"
#include "app/views/chat/pages/messages_page.h"
#include "app/views/shared/images/cached_image.h"
#include "app/views/shared/user/owner_card.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "app/widgets/shared/image_view.h"
#include "app/widgets/shared/shared_screens.h"
#include "app/widgets/shared/state_views.h"
#include "platform/async/event_loop.h"
#include "platform/router/uri.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

constexpr const char* kDetailsCss =
    ".chat-details-bar { border-bottom: 1px solid @outline_variant; padding: 6px 12px; }\n"
    ".chat-details-title { font-weight: bold; font-size: 16px; }\n"
    ".chat-details-name { font-weight: bold; font-size: 20px; padding: 12px; }\n"
    ".chat-details-danger { color: @error; }\n"
    ".chat-details-row { padding: 12px; }\n"
    ".chat-details-admin { font-size: 11px; color: @on_surface_variant; }\n"
    ".chat-media-missing { background-color: alpha(@on_surface, 0.08); }\n";

Gtk::Box* pageBar(const std::string& title, std::function<void()> onBack) {
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    bar->get_style_context()->add_class("chat-details-bar");
    auto* back = Gtk::make_managed<MIconButton>(MIconButton::Params{"arrow_back", "Back", std::move(onBack)});
    back->set_name("chat-details-back");
    a11y::setName(*back, "Back");
    bar->pack_start(*back, Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(title);
    label->set_xalign(0);
    label->get_style_context()->add_class("chat-details-title");
    a11y::setRole(*label, ATK_ROLE_HEADING);
    bar->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    return bar;
}

int detailsWindowWidth(Gtk::Widget& w) {
    if (auto* top = dynamic_cast<Gtk::Window*>(w.get_toplevel())) {
        int width = 0, height = 0;
        top->get_size(width, height);
        if (width > 0) return width;
    }
    return 0;
}

}  // namespace

std::vector<UserModel> chatDetailsMembers(const Chat& room, const std::vector<UserModel>& loaded,
                                          const std::string& me) {
    std::vector<UserModel> listed;
    for (const std::string& id : room.memberUIDs) {
        if (id == me) continue;
        for (const UserModel& u : loaded)
            if (u.id && *u.id == id) {
                listed.push_back(u);
                break;
            }
    }
    if (room.adminId)
        std::stable_partition(listed.begin(), listed.end(),
                              [&](const UserModel& u) { return u.id && *u.id == *room.adminId; });
    return listed;
}

int chatMediaColumns(int windowWidth) { return std::max(1, windowWidth / 120); }

// ---------------------------------------------------------------------------

ChatDetailsPage::ChatDetailsPage(platform::ProviderContainer& container, std::string chatId,
                                 std::optional<std::vector<Message>> messages)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      chatId_(std::move(chatId)),
      messages_(std::move(messages)) {
    installScreenStyleOnce("chat-details-page", kDetailsCss);
    set_name("chat-details-page");
    auto alive = lifetime_.token();
    platform::ProviderBinding::keep(
        *this, platform::listen(container_, chatControllerProvider, [this, alive](const auto* prev, const auto& next) {
            if (!alive) return;
            const ChatState* before = prev ? prev->valueOrNull() : nullptr;
            const ChatState* after = next.valueOrNull();
            const auto was = before ? std::optional(before->updateStatus) : std::nullopt;
            if (after && after->updateStatus == StateStatus::error && was != StateStatus::error) {
                deleting_ = false;
                CDialog d;
                d.title = "Error";
                d.content = kErrorText;
                d.closesWithContext = true;
                d.show(*this).ignore();
            }
            if (after && deleting_ && after->updateStatus == StateStatus::success && was != StateStatus::success) {
                leaveToChats();
                return;
            }
            platform::EventLoop::current().post([this, alive] {
                if (alive) refresh();
            });
        }));
    platform::ProviderBinding::keep(*this, platform::listen(container_, allUsersControllerProvider,
                                                            [this, alive](const auto*, const auto&) {
                                                                if (alive) refresh();
                                                            }));
    refresh();
}

ChatDetailsPage::~ChatDetailsPage() { lifetime_.end(); }

void ChatDetailsPage::leaveToChats() {
    // One move to the chats page, whichever of leave, delete or the room's
    // disappearance comes first.
    if (left_) return;
    left_ = true;
    if (platform::Router* r = platform::routerOf(*this)) r->go("/?tab=messages");
}

void ChatDetailsPage::refresh() {
    const auto state = platform::read(container_, chatControllerProvider);
    const ChatState* s = state.valueOrNull();
    const std::string me = platform::read(container_, currentUIDProvider).value_or("");
    const Chat* room = nullptr;
    if (s)
        for (const Chat& c : s->chats)
            if (c.id == chatId_) room = &c;
    auto alive = lifetime_.token();
    for (Gtk::Widget* old : get_children()) gtk_widget_destroy(GTK_WIDGET(old->gobj()));
    memberNames_.clear();
    const bool busy = s && (s->updateStatus == StateStatus::loading || s->status == StateStatus::loading);
    if (!room || busy) {
        state_ = "loading";
        if (s && !room && !left_ && s->status == StateStatus::success) {
            // The room left the loaded list (left, deleted, or never the
            // member's). A list still loading, as on a start at this page,
            // is not a sign of that.
            platform::EventLoop::current().post([this, alive] {
                if (alive) leaveToChats();
            });
        }
        pack_start(*Gtk::make_managed<LoadingScreen>(std::string("Loading...")), Gtk::PACK_EXPAND_WIDGET);
        show_all();
        return;
    }
    state_ = "room";
    admin_ = room->adminId && *room->adminId == me;
    std::vector<UserModel> loaded;
    if (const MemberList* all = platform::read(container_, allUsersControllerProvider).valueOrNull())
        loaded = all->members();
    const std::vector<UserModel> members = chatDetailsMembers(*room, loaded, me);

    auto* bar = pageBar("Chat Details", [this, alive] {
        if (!alive) return;
        if (platform::Router* r = platform::routerOf(*this)) r->pop();
    });
    auto* edit = Gtk::make_managed<MIconButton>(MIconButton::Params{"edit", "Edit chat", [this, alive] {
                                                                        if (alive) openEdit();
                                                                    }});
    edit->set_name("chat-details-edit");
    a11y::setName(*edit, "Edit chat");
    Gtk::Widget* danger = nullptr;
    if (admin_) {
        danger = Gtk::make_managed<MIconButton>(MIconButton::Params{"delete", "Delete chat", [this, alive] {
                                                                        if (alive) remove().ignore();
                                                                    }});
        danger->set_name("chat-details-delete");
        a11y::setName(*danger, "Delete chat");
    } else {
        danger = Gtk::make_managed<MIconButton>(MIconButton::Params{"exit_to_app", "Leave chat", [this, alive] {
                                                                        if (alive) leave().ignore();
                                                                    }});
        danger->set_name("chat-details-leave");
        a11y::setName(*danger, "Leave chat");
    }
    danger->get_style_context()->add_class("chat-details-danger");
    bar->pack_end(*danger, Gtk::PACK_SHRINK);
    bar->pack_end(*edit, Gtk::PACK_SHRINK);
    pack_start(*bar, Gtk::PACK_SHRINK);

    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_vexpand(true);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    column->set_border_width(12);
    if (room->roomName && room->roomName->find_first_not_of(" \t") != std::string::npos) {
        auto* name = Gtk::make_managed<Gtk::Label>(*room->roomName);
        name->set_name("chat-details-name");
        name->get_style_context()->add_class("chat-details-name");
        column->pack_start(*name, Gtk::PACK_SHRINK);
    }
    auto* photos = Gtk::make_managed<ChatTapRow>("ChatMediaRow");
    photos->set_name("chat-details-photos");
    auto* photosRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    photosRow->get_style_context()->add_class("chat-details-row");
    photosRow->pack_start(*Gtk::make_managed<MIcon>("image", 22), Gtk::PACK_SHRINK);
    auto* photosText = Gtk::make_managed<Gtk::Label>("Shared photos");
    photosText->set_xalign(0);
    photosRow->pack_start(*photosText, Gtk::PACK_EXPAND_WIDGET);
    photosRow->pack_end(*Gtk::make_managed<MIcon>("chevron_right", 20), Gtk::PACK_SHRINK);
    photos->add(*photosRow);
    photos->set_can_focus(true);
    a11y::setRole(*photos, ATK_ROLE_PUSH_BUTTON);
    a11y::setName(*photos, "Shared photos");
    photos->setOnTap([this, alive] {
        if (alive) openMedia();
    });
    column->pack_start(*photos, Gtk::PACK_SHRINK);

    auto* expander = Gtk::make_managed<Gtk::Expander>("Members (" + std::to_string(members.size()) + ")");
    expander->set_name("chat-details-members");
    expander->set_expanded(true);
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    for (const UserModel& u : members) {
        memberNames_.push_back(u.displayName());
        const bool isAdmin = room->adminId && u.id && *u.id == *room->adminId;
        auto* tile = Gtk::make_managed<ChatTapRow>("ChatMemberTile");
        tile->set_name("chat-member-" + u.id.value_or(""));
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        OwnerCard::Params p;
        p.user = u;
        p.uid = u.id;
        p.allowNavigation = false;
        row->pack_start(*Gtk::make_managed<OwnerCard>(p), Gtk::PACK_EXPAND_WIDGET);
        if (isAdmin) {
            auto* mark = Gtk::make_managed<Gtk::Label>("Admin");
            mark->set_name("chat-member-admin");
            mark->get_style_context()->add_class("chat-details-admin");
            row->pack_start(*mark, Gtk::PACK_SHRINK);
        }
        row->pack_start(*Gtk::make_managed<MIcon>("chevron_right", 20), Gtk::PACK_SHRINK);
        tile->add(*row);
        tile->set_can_focus(true);
        a11y::setRole(*tile, ATK_ROLE_PUSH_BUTTON);
        a11y::setName(*tile, isAdmin ? u.displayName() + ", Admin" : u.displayName());
        const std::string uid = u.id.value_or("");
        tile->setOnTap([this, uid] {
            platform::Router* r = platform::routerOf(*this);
            if (!r || uid.empty()) return;
            PublicProfilePageRoute route;
            route.uid = uid;
            route.push(*r).ignore();
        });
        list->pack_start(*tile, Gtk::PACK_SHRINK);
    }
    expander->add(*list);
    column->pack_start(*expander, Gtk::PACK_SHRINK);
    auto* limit = Gtk::make_managed<WidthLimit>(800);
    limit->add(*column);
    scroll->add(*limit);
    pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

void ChatDetailsPage::openEdit() {
    platform::Router* r = platform::routerOf(*this);
    if (!r) return;
    EditChatPageRoute route;
    route.chatId = chatId_;
    route.push(*r).ignore();
}

void ChatDetailsPage::openMedia() {
    SentryService::instance().captureUIEvent("ChatMediaButtonPressed");
    platform::Router* r = platform::routerOf(*this);
    if (!r) return;
    const std::string location = "/chat/" + platform::encodeComponent(chatId_) + "/media";
    if (messages_) r->push(location, *messages_).ignore();
    else r->push(location).ignore();
}

platform::Future<void> ChatDetailsPage::leave() {
    SentryService::instance().captureUIEvent("LeaveChatRoomDialogOpened");
    auto alive = lifetime_.token();
    CDialog d;
    d.title = "Leave Chat Room";
    d.content = "Are you sure you want to leave this chat room? Any member can add you back.";
    d.type = DialogType::deleteConfirmation;
    d.confirmLabel = "Leave";
    d.closesWithContext = true;
    auto shown = d.show(*this);
    const bool confirmed = co_await std::move(shown);
    if (!confirmed || !alive) co_return;
    SentryService::instance().captureUIEvent("LeaveChatRoomConfirmButtonPressed");
    platform::notifier(container_, chatControllerProvider)->leaveChat(chatId_).ignore();
    leaveToChats();
}

platform::Future<void> ChatDetailsPage::remove() {
    SentryService::instance().captureUIEvent("DeleteChatRoomDialogOpened");
    auto alive = lifetime_.token();
    CDialog d;
    d.title = "Delete Chat Room";
    d.content = "Are you sure you want to delete this chat room? This action cannot be undone.";
    d.type = DialogType::deleteConfirmation;
    d.confirmLabel = "Delete";
    d.closesWithContext = true;
    auto shown = d.show(*this);
    const bool confirmed = co_await std::move(shown);
    if (!confirmed || !alive) co_return;
    SentryService::instance().captureUIEvent("DeleteChatRoomConfirmButtonPressed");
    deleting_ = true;
    platform::notifier(container_, chatControllerProvider)->deleteChat(chatId_).ignore();
}

// ---------------------------------------------------------------------------

ChatMediaPage::ChatMediaPage(std::string chatId, std::vector<Message> messages)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), chatId_(std::move(chatId)) {
    installScreenStyleOnce("chat-details-page", kDetailsCss);
    set_name("chat-media-page");
    for (const Message& m : messages)
        if (m.photo) photos_.push_back(*m.photo);
    auto alive = lifetime_.token();
    pack_start(*pageBar("Photos",
                        [this, alive] {
                            if (!alive) return;
                            platform::Router* r = platform::routerOf(*this);
                            if (!r) return;
                            if (r->canPop()) r->pop();
                            else r->go("/chat/" + platform::encodeComponent(chatId_));
                        }),
               Gtk::PACK_SHRINK);
    if (photos_.empty()) {
        EmptyViewWithAction::Params p;
        p.title = "No Photos";
        p.message = "Photos shared in this chat will appear here.";
        auto* empty = Gtk::make_managed<EmptyViewWithAction>(p);
        empty->set_name("chat-media-empty");
        pack_start(*empty, Gtk::PACK_EXPAND_WIDGET);
        show_all();
        return;
    }
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_vexpand(true);
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* limit = Gtk::make_managed<WidthLimit>(1200);
    limit->add(*body_);
    scroll->add(*limit);
    pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    rebuildGrid(chatMediaColumns(1440));
}

ChatMediaPage::~ChatMediaPage() { lifetime_.end(); }

void ChatMediaPage::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    const int width = detailsWindowWidth(*this);
    if (!body_ || width <= 0) return;
    const int columns = chatMediaColumns(width);
    if (columns == columns_) return;
    auto alive = lifetime_.token();
    platform::EventLoop::current().post([this, alive, columns] {
        if (alive) rebuildGrid(columns);
    });
}

void ChatMediaPage::rebuildGrid(int columns) {
    if (!body_ || columns == columns_) return;
    columns_ = columns;
    for (Gtk::Widget* old : body_->get_children()) gtk_widget_destroy(GTK_WIDGET(old->gobj()));
    auto* grid = Gtk::make_managed<Gtk::Grid>();
    grid->set_name("chat-media-grid");
    grid->set_row_spacing(2);
    grid->set_column_spacing(2);
    grid->set_column_homogeneous(true);
    // From the start of the row: a row of fewer photos than columns keeps
    // its photos square rather than stretching them across the page.
    grid->set_halign(Gtk::ALIGN_START);
    const int width = std::min(1200, detailsWindowWidth(*this) > 0 ? detailsWindowWidth(*this) : 1200);
    const int cell = std::max(60, width / columns - 2);
    for (std::size_t i = 0; i < photos_.size(); ++i) {
        const PhotoModel photo = photos_[i];
        auto* tap = Gtk::make_managed<ChatTapRow>("ChatMediaCell");
        tap->set_name("chat-media-cell");
        // The photo's signed thumbnail through the photo decoder: server
        // photos carry no bytes of their own.
        CachedImageParams p;
        p.photo = photo;
        p.shape = ImageShape::rectangle;
        p.cornerRadius = 0;
        p.tier = ImageTier::thumb;
        p.brokenImageFallback = true;
        p.semanticLabel = "Photo " + std::to_string(i + 1);
        auto* image = Gtk::make_managed<CachedImage>(std::move(p));
        image->set_size_request(cell, cell);
        tap->add(*image);
        tap->set_can_focus(true);
        a11y::setRole(*tap, ATK_ROLE_PUSH_BUTTON);
        a11y::setName(*tap, "Photo " + std::to_string(i + 1));
        tap->setOnTap([this, photo] {
            platform::Router* r = platform::routerOf(*this);
            if (!r) return;
            ImageView::Params v;
            v.photo = photo;
            v.accessibilityLabel = "Photo";
            platform::PageRoute page;
            page.name = "chat-media-photo";
            page.builder = [v](platform::RouteContext&) -> Gtk::Widget* { return Gtk::make_managed<ImageView>(v); };
            r->pushPage(std::move(page)).ignore();
        });
        grid->attach(*tap, static_cast<int>(i) % columns, static_cast<int>(i) / columns);
    }
    body_->pack_start(*grid, Gtk::PACK_SHRINK);
    body_->show_all();
}

}  // namespace quorvane
