#include "app/views/chat/pages/chat_details_form.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <set>

#include "app/config/router/records/chats.h"
#include "app/config/router/records/users.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/system_accounts.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/chat/components/message_input_field.h"
#include "app/views/chat/controller/chat_controller.h"
#include "app/views/chat/controller/search_users.h"
#include "app/views/chat/pages/messages_page.h"
#include "app/views/shared/images/cached_image.h"
#include "app/views/shared/tiles/postable_tile.h"
#include "app/views/shared/user/owner_card.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/image_view.h"
#include "app/widgets/shared/shared_screens.h"
#include "platform/async/event_loop.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

constexpr const char* kFormCss =
    ".chat-form-bar { border-bottom: 1px solid @outline_variant; padding: 6px 12px; }\n"
    ".chat-form-title { font-weight: bold; font-size: 16px; }\n"
    ".chat-form-header { font-weight: bold; padding: 8px 0 4px 0; }\n"
    ".chat-form-remove { background-color: @error; color: white; border-radius: 8px; }\n"
    ".chat-form-muted { color: @on_surface_variant; }\n"
    ".chat-form-staged { border: 1px solid @outline_variant; border-radius: 12px; padding: 8px; }\n"
    ".chat-form-busy { background-color: alpha(black, 0.35); }\n";

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool sameUser(const UserModel& a, const UserModel& b) { return a.id && b.id && *a.id == *b.id; }

bool holds(const std::vector<UserModel>& list, const UserModel& u) {
    return std::any_of(list.begin(), list.end(), [&](const UserModel& x) { return sameUser(x, u); });
}

void alert(Gtk::Widget& context, std::string title, std::string text) {
    CDialog d;
    d.title = std::move(title);
    d.content = std::move(text);
    d.type = DialogType::alert;
    d.closesWithContext = true;
    d.show(context).ignore();
}

Gtk::Widget* formBar(const std::string& title, Gtk::Widget& context) {
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    bar->get_style_context()->add_class("chat-form-bar");
    auto* back = Gtk::make_managed<MIconButton>(MIconButton::Params{"arrow_back", "Back", [&context] {
                                                                        if (platform::Router* r = platform::routerOf(context))
                                                                            r->pop();
                                                                    }});
    back->set_name("chat-form-back");
    a11y::setName(*back, "Back");
    bar->pack_start(*back, Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(title);
    label->set_name("chat-form-title");
    label->set_xalign(0);
    label->get_style_context()->add_class("chat-form-title");
    a11y::setRole(*label, ATK_ROLE_HEADING);
    bar->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    return bar;
}

int formWindowWidth(Gtk::Widget& w) {
    if (auto* top = dynamic_cast<Gtk::Window*>(w.get_toplevel())) {
        int width = 0, height = 0;
        top->get_size(width, height);
        if (width > 0) return width;
    }
    return 1200;
}

}  // namespace

// ---------------------------------------------------------------------------

std::string SelectedUserCircle::nameOf(const UserModel& user) {
    if (user.firstName && !user.firstName->empty()) return *user.firstName;
    if (user.lastName && !user.lastName->empty()) return *user.lastName;
    return user.displayName();
}

SelectedUserCircle::SelectedUserCircle(UserModel user, std::function<void(const UserModel&)> onTap, double radius,
                                       bool removable)
    : MTappable("SelectedUserCircle"), removable_(removable) {
    set_name("selected-user-" + user.id.value_or(""));
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    auto* avatar = Gtk::make_managed<CachedImage>(memberAvatarParams(user, radius));
    avatar->set_size_request(static_cast<int>(radius * 2), static_cast<int>(radius * 2));
    overlay->add(*avatar);
    if (removable_) {
        auto* mark = Gtk::make_managed<MIcon>("close", 14);
        mark->get_style_context()->add_class("chat-form-remove");
        mark->set_halign(Gtk::ALIGN_END);
        mark->set_valign(Gtk::ALIGN_START);
        overlay->add_overlay(*mark);
    }
    overlay->set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(*overlay, Gtk::PACK_SHRINK);
    auto* name = Gtk::make_managed<Gtk::Label>(nameOf(user));
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->set_max_width_chars(8);
    column->pack_start(*name, Gtk::PACK_SHRINK);
    add(*column);
    a11y::setRole(*this, ATK_ROLE_PUSH_BUTTON);
    a11y::setName(*this, removable_ ? "Remove " + user.displayName() : user.displayName());
    setOnTap([onTap = std::move(onTap), user] {
        if (onTap) onTap(user);
    });
}

SelectedUserTile::SelectedUserTile(UserModel user, bool selected, std::function<void(const UserModel&)> onTap)
    : MTappable("SelectedUserTile"), selected_(selected) {
    set_name("user-tile-" + user.id.value_or(""));
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    OwnerCard::Params p;
    p.user = user;
    p.uid = user.id;
    p.allowNavigation = false;
    row->pack_start(*Gtk::make_managed<OwnerCard>(p), Gtk::PACK_EXPAND_WIDGET);
    auto* check = Gtk::make_managed<MIcon>(selected ? "check_circle" : "radio_button_unchecked", 22);
    if (!selected) check->get_style_context()->add_class("chat-form-muted");
    row->pack_end(*check, Gtk::PACK_SHRINK);
    add(*row);
    set_can_focus(true);
    a11y::setRole(*this, ATK_ROLE_CHECK_BOX);
    a11y::setName(*this, user.displayName());
    a11y::setChecked(*this, selected);
    setOnTap([onTap = std::move(onTap), user] {
        if (onTap) onTap(user);
    });
}

// ---------------------------------------------------------------------------

ChatDetailsForm::ChatDetailsForm(platform::ProviderContainer& container, std::optional<Chat> room, UserModel me,
                                 std::vector<UserModel> initialSelection)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), room_(std::move(room)), me_(std::move(me)) {
    installScreenStyleOnce("chat-details-form", kFormCss);
    set_name("chat-details-form");
    auto alive = lifetime_.token();
    pack_start(*formBar(editing() ? "Edit chat" : "Send message", *this), Gtk::PACK_SHRINK);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_border_width(16);
    name_.set_name("chat-form-name");
    name_.set_placeholder_text("Group Name ");
    a11y::setName(name_, "Group Name");
    name_.set_no_show_all(true);
    column->pack_start(name_, Gtk::PACK_SHRINK);
    search_.set_name("chat-form-search");
    search_.set_placeholder_text("Add Members");
    a11y::setName(search_, "Add Members");
    column->pack_start(search_, Gtk::PACK_SHRINK);
    column->pack_start(hint_, Gtk::PACK_SHRINK);
    membersScroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    membersScroll_.set_name("chat-form-members-row");
    membersScroll_.add(membersRow_);
    members_.set_no_show_all(true);
    members_.set_name("chat-form-members");
    column->pack_start(members_, Gtk::PACK_SHRINK);
    auto* candidateScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    candidateScroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    candidateScroll->set_vexpand(true);
    candidates_.set_name("chat-form-candidates");
    candidateScroll->add(candidates_);
    column->pack_start(*candidateScroll, Gtk::PACK_EXPAND_WIDGET);
    column->pack_start(staged_, Gtk::PACK_SHRINK);
    messageText_ = Gtk::TextBuffer::create();
    if (editing()) {
        MButton::Params b;
        b.label = "Update";
        b.key = "chat-form-update";
        b.onPressed = [this, alive] {
            if (alive) updateChatRoom();
        };
        column->pack_start(*Gtk::make_managed<MButton>(b), Gtk::PACK_SHRINK);
    } else {
        MessageInputField::Params p;
        p.onSend = [this, alive] {
            if (alive) onCreateChat().ignore();
        };
        p.onImageSelected = [this, alive](PickedFile f) {
            if (alive) stageImage(std::move(f));
        };
        p.onPostableSelected = [this, alive](PostablePtr post) {
            if (alive) stagePost(std::move(post));
        };
        p.textController = messageText_;
        composer_ = Gtk::make_managed<MessageInputField>(container_, p);
        column->pack_start(*composer_, Gtk::PACK_SHRINK);
    }
    auto* limit = Gtk::make_managed<WidthLimit>(800);
    limit->add(*column);
    pack_start(*limit, Gtk::PACK_EXPAND_WIDGET);

    // Starting values, once.
    if (room_) {
        admin_ = room_->adminId && me_.id && *room_->adminId == *me_.id;
        name_.set_text(room_->roomName.value_or(""));
        std::vector<UserModel> known;
        if (const MemberList* all = platform::read(container_, allUsersControllerProvider).valueOrNull())
            known = all->members();
        for (const std::string& id : room_->memberUIDs) {
            if (me_.id && id == *me_.id) {
                selection_.push_back(me_);
                continue;
            }
            for (const UserModel& u : known)
                if (u.id && *u.id == id) {
                    selection_.push_back(u);
                    break;
                }
        }
        startingMembers_ = selection_;
    } else if (!initialSelection.empty()) {
        selection_ = std::move(initialSelection);
    }
    search_.signal_changed().connect([this, alive] {
        if (alive) platform::notifier(container_, searchUsersProvider)->search(trim(search_.get_text()));
    });
    platform::ProviderBinding::watch(*this, container_, searchUsersProvider, [this, alive](const UserSearchState&) {
        if (alive) refreshCandidates();
    });
    platform::ProviderBinding::watch(*this, container_, allUsersControllerProvider, [this, alive](const auto&) {
        if (alive) refreshCandidates();
    });
    platform::ProviderBinding::watch(*this, container_, currentUserProvider, [this, alive](const auto&) {
        if (alive) refreshCandidates();
    });
    // The candidates are the member's connections: loaded here when the
    // member's record came without them.
    if (me_.followerModels.empty() && me_.followingModels.empty() && me_.id) {
        connectionsLoading_ = true;
        auto details = platform::notifier(container_, currentUserControllerProvider)->getUserDetails(*me_.id);
        details.onResult([this, alive](const std::monostate*, std::exception_ptr) {
            if (!alive) return;
            connectionsLoading_ = false;
            refreshCandidates();
        });
    }
    show_all();
    refresh();
}

ChatDetailsForm::~ChatDetailsForm() { lifetime_.end(); }

std::string ChatDetailsForm::trimmedName() const { return trim(name_.get_text()); }

bool ChatDetailsForm::removable(const UserModel& user) const {
    if (editing() && !admin_) return holds(addedByMe_, user);
    return true;
}

void ChatDetailsForm::refresh() {
    name_.set_visible(selection_.size() >= 2);
    for (Gtk::Widget* old : hint_.get_children()) gtk_widget_destroy(GTK_WIDGET(old->gobj()));
    if (showsRecipientHint()) {
        hint_.pack_start(*Gtk::make_managed<RecipientHint>(), Gtk::PACK_SHRINK);
        hint_.show_all();
    }
    for (Gtk::Widget* old : members_.get_children()) members_.remove(*old);
    for (Gtk::Widget* old : membersRow_.get_children()) gtk_widget_destroy(GTK_WIDGET(old->gobj()));
    if (!selection_.empty()) {
        auto* title = Gtk::make_managed<Gtk::Label>("Members (" + std::to_string(selection_.size()) + ")");
        title->set_name("chat-form-members-title");
        title->set_xalign(0);
        title->get_style_context()->add_class("chat-form-header");
        members_.pack_start(*title, Gtk::PACK_SHRINK);
        auto alive = lifetime_.token();
        for (const UserModel& u : selection_)
            membersRow_.pack_start(*Gtk::make_managed<SelectedUserCircle>(
                                       u, [this, alive](const UserModel& x) {
                                           if (!alive) return;
                                           // Changing the selection rebuilds this row: after the tap.
                                           platform::EventLoop::current().post([this, alive, x] {
                                               if (alive) onUserTap(x);
                                           });
                                       },
                                       28, removable(u)),
                                   Gtk::PACK_SHRINK);
        members_.pack_start(membersScroll_, Gtk::PACK_SHRINK);
        // The box itself is left out of show_all: its parts are shown here.
        title->show();
        membersScroll_.show_all();
        members_.show();
    } else {
        members_.hide();
    }
    for (Gtk::Widget* old : staged_.get_children()) gtk_widget_destroy(GTK_WIDGET(old->gobj()));
    if (!editing() && (stagedImage_ || stagedPost_)) {
        staged_.pack_start(*stagedPreview(), Gtk::PACK_SHRINK);
        staged_.show_all();
    }
    if (composer_) composer_->setHasAttachment(stagedImage_ || stagedPost_);
    refreshCandidates();
}

void ChatDetailsForm::refreshCandidates() {
    for (Gtk::Widget* old : candidates_.get_children()) gtk_widget_destroy(GTK_WIDGET(old->gobj()));
    listedNames_.clear();
    noConnections_ = false;
    const auto users = platform::read(container_, allUsersControllerProvider);
    if ((!users.hasValue() && !users.hasError()) || connectionsLoading_) {
        listHeader_.clear();
        auto* loading = Gtk::make_managed<LoadingScreen>(std::string("Loading..."));
        candidates_.pack_start(*loading, Gtk::PACK_EXPAND_WIDGET);
        candidates_.show_all();
        return;
    }
    // The member's record as it is now: the one the form opened with may be
    // from before the member's connections loaded.
    const std::optional<UserModel> current = platform::read(container_, currentUserProvider);
    const UserModel& me = current && current->id == me_.id ? *current : me_;
    std::set<std::string> connections;
    for (const std::string& id : me.followerUIDs()) connections.insert(id);
    for (const std::string& id : me.followingUIDs()) connections.insert(id);
    std::vector<UserModel> candidates;
    if (const MemberList* all = users.valueOrNull())
        for (const UserModel& u : withoutSystemAccounts(all->members()))
            if (u.id && connections.count(*u.id)) candidates.push_back(u);
    const UserSearchState search = platform::read(container_, searchUsersProvider);
    const bool searching = !search.query.empty();
    const std::vector<UserModel>& shown = searching ? search.users : candidates;
    listHeader_ = searching ? "Search Result (" + std::to_string(shown.size()) + ")"
                            : candidates.empty() ? "" : "Follower/Following (" + std::to_string(shown.size()) + ")";
    if (!listHeader_.empty()) {
        auto* header = Gtk::make_managed<Gtk::Label>(listHeader_);
        header->set_name("chat-form-list-header");
        header->set_xalign(0);
        header->get_style_context()->add_class("chat-form-header");
        candidates_.pack_start(*header, Gtk::PACK_SHRINK);
    }
    if (shown.empty()) {
        if (searching) {
            auto* none = Gtk::make_managed<Gtk::Label>("No users found");
            none->set_name("chat-form-no-users");
            none->get_style_context()->add_class("chat-form-muted");
            none->set_margin_top(24);
            candidates_.pack_start(*none, Gtk::PACK_SHRINK);
        } else {
            noConnections_ = true;
            candidates_.pack_start(*noConnectionsState(), Gtk::PACK_SHRINK);
        }
    } else {
        auto alive = lifetime_.token();
        for (const UserModel& u : shown) {
            listedNames_.push_back(u.displayName());
            candidates_.pack_start(*Gtk::make_managed<SelectedUserTile>(u, holds(selection_, u),
                                                                        [this, alive](const UserModel& x) {
                                                                            if (!alive) return;
                                                                            platform::EventLoop::current().post(
                                                                                [this, alive, x] {
                                                                                    if (alive) onUserTap(x);
                                                                                });
                                                                        }),
                                   Gtk::PACK_SHRINK);
        }
    }
    candidates_.show_all();
}

Gtk::Widget* ChatDetailsForm::noConnectionsState() {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->set_name("chat-form-no-connections");
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_margin_top(24);
    box->pack_start(*Gtk::make_managed<MIcon>("people_outline", 40), Gtk::PACK_SHRINK);
    auto* title = Gtk::make_managed<Gtk::Label>(kNoConnectionsTitle);
    title->get_style_context()->add_class("chat-form-header");
    box->pack_start(*title, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(
        "Type a name above to search everyone on Quorvane,\nor browse the directory to find colleagues.");
    text->set_justify(Gtk::JUSTIFY_CENTER);
    text->get_style_context()->add_class("chat-form-muted");
    box->pack_start(*text, Gtk::PACK_SHRINK);
    MButton::Params b;
    b.label = "Find Colleagues";
    b.icon = "person_search";
    b.variant = MButtonVariant::secondary;
    b.key = "chat-form-find-colleagues";
    auto alive = lifetime_.token();
    b.onPressed = [this, alive] {
        if (!alive) return;
        SentryService::instance().captureUIEvent("ComposeFindColleaguesCTAPressed");
        if (platform::Router* r = platform::routerOf(*this)) ColleaguesPageRoute().push(*r).ignore();
    };
    auto* button = Gtk::make_managed<MButton>(b);
    button->set_halign(Gtk::ALIGN_CENTER);
    box->pack_start(*button, Gtk::PACK_SHRINK);
    return box;
}

Gtk::Widget* ChatDetailsForm::stagedPreview() {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    box->set_name("chat-form-staged");
    box->get_style_context()->add_class("chat-form-staged");
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* caption = Gtk::make_managed<Gtk::Label>(stagedImage_ ? "Selected Image" : "Selected post");
    caption->set_xalign(0);
    top->pack_start(*caption, Gtk::PACK_EXPAND_WIDGET);
    auto alive = lifetime_.token();
    auto* close = Gtk::make_managed<MIconButton>(MIconButton::Params{"close", "Remove attachment", [this, alive] {
                                                                         if (!alive) return;
                                                                         platform::EventLoop::current().post([this, alive] {
                                                                             if (alive) clearStaged();
                                                                         });
                                                                     }});
    close->set_name("chat-form-staged-close");
    a11y::setName(*close, "Remove attachment");
    top->pack_end(*close, Gtk::PACK_SHRINK);
    box->pack_start(*top, Gtk::PACK_SHRINK);
    if (stagedImage_) {
        const std::string path = stagedImage_->path;
        auto* thumb = Gtk::make_managed<ChatTapRow>("StagedChatImage");
        CachedImageParams p;
        p.imageUrl = "file://" + path;
        p.shape = ImageShape::rectangle;
        p.semanticLabel = stagedImage_->name();
        auto* image = Gtk::make_managed<CachedImage>(std::move(p));
        image->set_size_request(64, 64);
        thumb->add(*image);
        thumb->set_halign(Gtk::ALIGN_START);
        thumb->setOnTap([this, path] {
            platform::Router* router = platform::routerOf(*this);
            if (!router) return;
            ImageView::Params v;
            v.localFile = path;
            platform::PageRoute page;
            page.name = "chat-staged-image";
            page.builder = [v](platform::RouteContext&) -> Gtk::Widget* { return Gtk::make_managed<ImageView>(v); };
            router->pushPage(std::move(page)).ignore();
        });
        box->pack_start(*thumb, Gtk::PACK_SHRINK);
    } else if (stagedPost_) {
        auto* title = Gtk::make_managed<Gtk::Label>(PostableTile::titleOf(*stagedPost_));
        title->set_xalign(0);
        title->set_ellipsize(Pango::ELLIPSIZE_END);
        title->get_style_context()->add_class("chat-form-header");
        box->pack_start(*title, Gtk::PACK_SHRINK);
        const std::string description = stagedPost_->postDescription().value_or("");
        auto* text = Gtk::make_managed<Gtk::Label>(description.empty() ? "No Description Available" : description);
        text->set_xalign(0);
        text->set_line_wrap(true);
        text->set_lines(2);
        text->set_ellipsize(Pango::ELLIPSIZE_END);
        box->pack_start(*text, Gtk::PACK_SHRINK);
    }
    return box;
}

void ChatDetailsForm::stageImage(PickedFile file) {
    stagedImage_ = std::move(file);
    stagedPost_.reset();
    refresh();
}

void ChatDetailsForm::stagePost(PostablePtr post) {
    stagedPost_ = std::move(post);
    stagedImage_.reset();
    refresh();
}

void ChatDetailsForm::clearStaged() {
    stagedImage_.reset();
    stagedPost_.reset();
    refresh();
}

void ChatDetailsForm::onUserTap(const UserModel& user) {
    if (holds(selection_, user)) {
        if (me_.id && user.id && *user.id == *me_.id) {
            alert(*this, "Can't Remove", "You can't remove yourself");
            return;
        }
        if (editing() && !admin_ && !holds(addedByMe_, user)) {
            alert(*this, "Can't Remove", "You can't remove existing members from this chat room.");
            return;
        }
        std::erase_if(selection_, [&](const UserModel& x) { return sameUser(x, user); });
        if (editing() && !admin_) std::erase_if(addedByMe_, [&](const UserModel& x) { return sameUser(x, user); });
        refresh();
        return;
    }
    selection_.push_back(user);
    if (editing() && !admin_) addedByMe_.push_back(user);
    showRecipientHint_ = false;
    refresh();
    const int w = std::min(1200, formWindowWidth(*this));
    if (static_cast<std::size_t>(w / 76) < selection_.size()) scrollToEnd();
}

void ChatDetailsForm::scrollToEnd() {
    if (!membersScroll_.get_mapped()) return;
    // The row takes the new circle at the next layout: its end is known after it.
    auto alive = lifetime_.token();
    platform::addPostFrameCallback([this, alive] {
        if (!alive || !membersScroll_.get_mapped()) return;
        auto a = membersScroll_.get_hadjustment();
        const double from = a->get_value();
        platform::TweenOptions o{std::chrono::milliseconds(300), platform::Curve::easeInOut,
                                 platform::reducedMotionFor(*this), false};
        // The end is read on every step, so the row stops exactly there.
        membersScrolling_.start(o, [a, from](double t) {
            const double end = std::max(a->get_lower(), a->get_upper() - a->get_page_size());
            a->set_value(platform::lerp(from, end, t));
        }).ignore();
    });
}

std::optional<MessageType> ChatDetailsForm::getMessageType() const {
    if (stagedPost_) return MessageType(MessageType::postable);
    if (stagedImage_) return MessageType(MessageType::image);
    if (!trim(messageText_->get_text()).empty()) return MessageType(MessageType::text);
    return std::nullopt;
}

std::optional<std::string> ChatDetailsForm::getMessage() const {
    const std::string text = trim(messageText_->get_text());
    if (stagedPost_) return stagedPost_->id();
    // A photo's text is empty: the file's name is the member's own business.
    if (stagedImage_) return std::string();
    if (!text.empty()) return text;
    return std::nullopt;
}

std::optional<std::string> ChatDetailsForm::getCaption() const {
    if (!stagedPost_ && !stagedImage_) return std::nullopt;
    const std::string text = trim(messageText_->get_text());
    if (text.empty()) return std::nullopt;
    return text;
}

platform::Future<void> ChatDetailsForm::onCreateChat() {
    if (selection_.empty()) {
        showRecipientHint_ = true;
        refresh();
        co_return;
    }
    if (selection_.size() >= 2 && trimmedName().empty()) {
        CDialog d;
        d.title = "Required";
        d.content = "Please enter a chat room name!";
        d.type = DialogType::alert;
        d.closesWithContext = true;
        d.show(*this).ignore();
        co_return;
    }
    auto created = createNewChat();
    co_await std::move(created);
}

platform::Future<void> ChatDetailsForm::createNewChat() {
    SentryService::instance().captureUIEvent("CreateChatButtonPressed");
    auto alive = lifetime_.token();
    NewChat chat;
    chat.caption = getCaption();
    for (const UserModel& u : selection_)
        if (u.id) chat.memberIds.push_back(*u.id);
    if (me_.id) chat.memberIds.push_back(*me_.id);
    chat.messageText = getMessage();
    chat.image = stagedImage_;
    chat.messageType = getMessageType();
    chat.roomName = trimmedName();
    chat.roomType = selection_.size() == 1 ? ChatType(ChatType::oneToOne) : ChatType(ChatType::group);
    auto creating = platform::notifier(container_, chatControllerProvider)->createChat(std::move(chat));
    const std::optional<std::string> id = co_await std::move(creating);
    if (!alive || !id || id->empty()) co_return;
    platform::Router* router = platform::routerOf(*this);
    if (!router) co_return;
    MessagesPageRoute route;
    route.chatId = *id;
    route.pushReplacement(*router).ignore();
}

void ChatDetailsForm::updateChatRoom() {
    if (!room_) return;
    SentryService::instance().captureUIEvent("UpdateChatButtonPressed");
    Chat edited = *room_;
    edited.roomName = trimmedName();
    std::vector<std::string> removed, added;
    for (const UserModel& u : startingMembers_)
        if (u.id && !holds(selection_, u)) removed.push_back(*u.id);
    for (const UserModel& u : admin_ ? selection_ : addedByMe_)
        if (u.id && (!admin_ || !holds(startingMembers_, u))) added.push_back(*u.id);
    platform::notifier(container_, chatControllerProvider)
        ->updateChat(std::move(edited), std::move(added), std::move(removed))
        .ignore();
}

// ---------------------------------------------------------------------------

CreateChatPage::CreateChatPage(platform::ProviderContainer& container, std::vector<UserModel> members,
                               std::optional<std::string> uid)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), members_(std::move(members)), uid_(std::move(uid)) {
    installScreenStyleOnce("chat-details-form", kFormCss);
    set_name("create-chat-page");
    overlay_ = Gtk::make_managed<Gtk::Overlay>();
    overlay_->set_vexpand(true);
    pack_start(*overlay_, Gtk::PACK_EXPAND_WIDGET);
    busy_.set_name("create-chat-busy");
    busy_.get_style_context()->add_class("chat-form-busy");
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->start();
    spinner->set_size_request(40, 40);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->set_vexpand(true);
    a11y::setName(*spinner, "Creating the conversation");
    busy_.pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
    busy_.set_no_show_all(true);
    overlay_->add_overlay(busy_);
    auto alive = lifetime_.token();
    platform::ProviderBinding::keep(
        *this, platform::listen(container_, chatControllerProvider, [this, alive](const auto* prev, const auto& next) {
            if (!alive) return;
            const ChatState* before = prev ? prev->valueOrNull() : nullptr;
            const ChatState* after = next.valueOrNull();
            const bool busy = after && after->updateStatus == StateStatus::loading;
            busy_.set_visible(busy);
            if (busy) busy_.show_all();
            if (after && after->updateStatus == StateStatus::error &&
                (!before || before->updateStatus != StateStatus::error))
                alert(*this, "Error", "Failed to create chat room");
        }));
    if (uid_ && members_.empty()) {
        platform::ProviderBinding::watch(*this, container_, userByIdProvider(*uid_),
                                         [this, alive](const std::optional<UserModel>& u) {
                                             if (alive && u && !form_) {
                                                 members_ = {*u};
                                                 refresh();
                                             }
                                         });
    }
    platform::ProviderBinding::watch(*this, container_, currentUserProvider,
                                     [this, alive](const std::optional<UserModel>&) {
                                         if (alive) refresh();
                                     });
    show_all();
}

CreateChatPage::~CreateChatPage() { lifetime_.end(); }

void CreateChatPage::refresh() {
    if (form_) return;
    const std::optional<UserModel> me = platform::read(container_, currentUserProvider);
    // A member asked for by id is drawn once known, so the form opens with them.
    const bool waiting = !me || (uid_ && members_.empty());
    if (waiting) {
        if (!loading_) {
            loading_ = Gtk::make_managed<LoadingScreen>(std::string("Loading..."));
            overlay_->add(*loading_);
            loading_->show_all();
        }
        return;
    }
    if (loading_) {
        overlay_->remove();
        loading_ = nullptr;
    }
    form_ = Gtk::make_managed<ChatDetailsForm>(container_, std::nullopt, *me, members_);
    overlay_->add(*form_);
    form_->show();
}

// ---------------------------------------------------------------------------

EditChatPage::EditChatPage(platform::ProviderContainer& container, std::string chatId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), chatId_(std::move(chatId)) {
    set_name("edit-chat-page");
    auto alive = lifetime_.token();
    platform::ProviderBinding::keep(
        *this, platform::listen(container_, chatControllerProvider, [this, alive](const auto* prev, const auto& next) {
            if (!alive) return;
            const ChatState* before = prev ? prev->valueOrNull() : nullptr;
            const ChatState* after = next.valueOrNull();
            const auto was = before ? std::optional(before->updateStatus) : std::nullopt;
            if (after && after->updateStatus == StateStatus::success && was != StateStatus::success && !closed_) {
                // Back to the room itself: the edit page and the details page go together.
                closed_ = true;
                if (platform::Router* r = platform::routerOf(*this)) {
                    MessagesPageRoute room;
                    room.chatId = chatId_;
                    room.go(*r);
                }
                return;
            }
            if (after && after->updateStatus == StateStatus::error && was != StateStatus::error)
                alert(*this, "Error", "Failed to update chat room");
            refresh();
        }));
    platform::ProviderBinding::keep(*this, platform::listen(container_, currentUserProvider,
                                                            [this, alive](const auto*, const auto&) {
                                                                if (alive) refresh();
                                                            }));
    platform::ProviderBinding::keep(*this, platform::listen(container_, allUsersControllerProvider,
                                                            [this, alive](const auto*, const auto&) {
                                                                if (alive) refresh();
                                                            }));
    refresh();
    show_all();
}

EditChatPage::~EditChatPage() { lifetime_.end(); }

void EditChatPage::refresh() {
    const auto state = platform::read(container_, chatControllerProvider);
    const ChatState* s = state.valueOrNull();
    std::optional<Chat> room;
    if (s)
        for (const Chat& c : s->chats)
            if (c.id == chatId_) room = c;
    const std::optional<UserModel> me = platform::read(container_, currentUserProvider);
    // The form names the room's members from the members list: it waits
    // for that list too when the page is the first one opened.
    const auto users = platform::read(container_, allUsersControllerProvider);
    const bool usersKnown = users.hasValue() || users.hasError();
    const bool loading = !room || !me || !usersKnown || (s && s->updateStatus == StateStatus::loading);
    if (loading) {
        if (loadingShown_) return;
        for (Gtk::Widget* old : get_children()) gtk_widget_destroy(GTK_WIDGET(old->gobj()));
        form_ = nullptr;
        loadingShown_ = true;
        pack_start(*Gtk::make_managed<LoadingScreen>(std::string("Loading...")), Gtk::PACK_EXPAND_WIDGET);
        show_all();
        return;
    }
    if (form_) return;
    for (Gtk::Widget* old : get_children()) gtk_widget_destroy(GTK_WIDGET(old->gobj()));
    loadingShown_ = false;
    form_ = Gtk::make_managed<ChatDetailsForm>(container_, room, *me, std::vector<UserModel>{});
    pack_start(*form_, Gtk::PACK_EXPAND_WIDGET);
    form_->show();
}

}  // namespace quorvane
