#include "app/views/chat/components/message_bubble.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cctype>

#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/chat/components/ai_message_box.h"
#include "app/views/chat/controller/pending_messages.h"
#include "app/views/feed/providers/feed_postables.h"
#include "app/views/feed/providers/feed_providers.h"
#include "app/views/shared/images/cached_image.h"
#include "app/views/shared/tiles/postable_tile.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "app/widgets/shared/copy_to_clipboard.h"
#include "app/widgets/shared/image_view.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

constexpr const char* kBubbleCss =
    ".chat-own-bubble { background-color: alpha(@primary, 0.75); color: white;"
    " border-radius: 16px 16px 0 16px; padding: 10px 14px; }\n"
    ".chat-own-bubble label { color: white; }\n"
    ".chat-other-bubble { background-color: @surface_container_high; color: @on_surface;"
    " border-radius: 16px 16px 16px 0; padding: 10px 14px; }\n"
    ".chat-other-bubble label { color: @on_surface; }\n"
    ".chat-bubble-empty { font-style: italic; opacity: 0.7; }\n"
    ".chat-bubble-status { font-size: 11px; color: @on_surface_variant; }\n"
    ".chat-bubble-failed, .chat-bubble-failed label { color: @error; font-size: 11px; }\n"
    ".chat-bubble-failed { background: none; border: none; box-shadow: none; padding: 0; min-height: 0; }\n"
    ".chat-deleted-line { font-size: 12px; font-style: italic; color: @on_surface_variant; }\n"
    ".chat-sender-name { font-size: 11px; color: @on_surface_variant; }\n"
    ".chat-sender-left { text-decoration-line: line-through; }\n"
    ".chat-sender-cover { background-color: alpha(black, 0.55); border-radius: 16px; }\n"
    ".chat-post-placeholder { border: 1px solid @outline_variant; border-radius: 12px; padding: 12px; }\n"
    ".chat-post-placeholder-title { font-weight: bold; }\n"
    ".chat-image-failed { background-color: alpha(@error, 0.08); border-radius: 16px; }\n"
    ".chat-image-failed label { color: @error; }\n";

void installStyle() { installScreenStyleOnce("chat-message-bubble", kBubbleCss); }

int bubbleWindowWidth(Gtk::Widget& w) {
    if (auto* top = dynamic_cast<Gtk::Window*>(w.get_toplevel())) {
        int width = 0, height = 0;
        top->get_size(width, height);
        if (width > 0) return width;
    }
    return 1440;
}

void showSnack(Gtk::Widget& context, const std::string& text, platform::Duration duration) {
    platform::SnackbarHost* host = platform::SnackbarHost::of(context);
    if (!host) host = platform::SnackbarHost::root();
    if (!host) return;
    platform::SnackbarOptions o;
    o.message = text;
    o.duration = duration;
    host->showSnackbar(std::move(o));
}

// A weak hold on the room around a bubble: rows are drawn again when their
// message changes, but a late answer still belongs to the room while it lives.
class RoomHold {
public:
    explicit RoomHold(Gtk::Widget& from) {
        Gtk::Widget* w = &from;
        while (w->get_parent() && w->get_name() != "messages-view") w = w->get_parent();
        widget_ = w->gobj();
        g_object_add_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
    }
    ~RoomHold() {
        if (widget_) g_object_remove_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
    }
    RoomHold(const RoomHold&) = delete;
    RoomHold& operator=(const RoomHold&) = delete;
    Gtk::Widget* widget() const { return widget_ ? Glib::wrap(widget_) : nullptr; }

private:
    GtkWidget* widget_ = nullptr;
};

std::string kindWord(const std::optional<PostKind>& kind) {
    if (!kind) return "case";
    switch (PostKind::Value(*kind)) {
        case PostKind::cases: return "case";
        case PostKind::articles: return "article";
        case PostKind::poll: return "poll";
        default: return "post";
    }
}

Gtk::Label* line(const std::string& text, const char* css = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    if (css) l->get_style_context()->add_class(css);
    return l;
}

// A bordered card: the icon beside a title over a message, read as one.
Gtk::Box* placeholderCard(const std::string& icon, const std::string& title, const std::string& message,
                          bool compact) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    card->get_style_context()->add_class("chat-post-placeholder");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    row->pack_start(*Gtk::make_managed<MIcon>(icon, 22), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->pack_start(*line(title, "chat-post-placeholder-title"), Gtk::PACK_SHRINK);
    texts->pack_start(*line(message, "dim-label"), Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    card->pack_start(*row, Gtk::PACK_SHRINK);
    if (compact) card->set_size_request(std::min(320, 280), -1);
    return card;
}

// The side's bubble around `inner`, no wider than the text limit.
Gtk::Widget* sideBox(Gtk::Widget* inner, bool isMe, int windowWidth) {
    auto* cap = Gtk::make_managed<BubbleWidthCap>(bubbleTextMaxWidth(windowWidth), isMe);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    box->get_style_context()->add_class(isMe ? "chat-own-bubble" : "chat-other-bubble");
    box->pack_start(*inner, Gtk::PACK_SHRINK);
    cap->add(*box);
    return cap;
}

// The photo of an image message: decoded bytes first, then its signed
// address; "Image failed" without either. A click opens it full size.
class ImageMessageBox : public MTappable {
public:
    ImageMessageBox(std::optional<PhotoModel> photo, bool isMe) : MTappable("ChatImageMessage"), photo_(std::move(photo)) {
        set_name("chat-image-message");
        setCornerRadius(16);
        setClipContent(true);
        set_halign(isMe ? Gtk::ALIGN_END : Gtk::ALIGN_START);
        a11y::setRole(*this, ATK_ROLE_PUSH_BUTTON);
        a11y::setName(*this, "Photo");
        if (!photo_) {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->set_size_request(200, 160);
            spinner->start();
            add(*spinner);
            return;
        }
        const bool anySource = (photo_->body && !photo_->body->empty()) || !photo_->url().empty() || !photo_->id.empty();
        if (!anySource) {
            auto* tile = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
            tile->set_name("chat-image-failed");
            tile->get_style_context()->add_class("chat-image-failed");
            tile->set_size_request(200, 160);
            tile->set_valign(Gtk::ALIGN_CENTER);
            auto* icon = Gtk::make_managed<MIcon>("broken_image", 28);
            icon->set_valign(Gtk::ALIGN_END);
            icon->set_vexpand(true);
            tile->pack_start(*icon, Gtk::PACK_EXPAND_WIDGET);
            auto* text = Gtk::make_managed<Gtk::Label>("Image failed");
            text->set_valign(Gtk::ALIGN_START);
            text->set_vexpand(true);
            tile->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
            add(*tile);
            return;
        }
        CachedImageParams p;
        p.photo = photo_;
        p.shape = ImageShape::rectangle;
        p.cornerRadius = 16;
        p.tier = ImageTier::medium;
        p.brokenImageFallback = true;
        p.semanticLabel = "Photo";
        auto* image = Gtk::make_managed<CachedImage>(std::move(p));
        image->set_size_request(200, 160);
        add(*image);
        setOnTap([this] { open(); });
    }

private:
    void open() {
        platform::Router* router = platform::routerOf(*this);
        if (!router || !photo_) return;
        ImageView::Params p;
        p.photo = photo_;
        p.accessibilityLabel = "Photo";
        platform::PageRoute page;
        page.name = "chat-photo-view";
        page.builder = [p](platform::RouteContext&) -> Gtk::Widget* { return Gtk::make_managed<ImageView>(p); };
        router->pushPage(std::move(page)).ignore();
    }
    std::optional<PhotoModel> photo_;
};

// A shared case or article by its id: the post tile without its action row,
// the unavailable tile, or the load-failed tile with "Retry".
class PostableMessageBox : public Gtk::Box {
public:
    explicit PostableMessageBox(std::string postId) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), postId_(std::move(postId)) {
        set_name("chat-postable-message");
        if (!looksLikePostId(postId_)) {
            showUnavailable();
            return;
        }
        showSpinner();
    }

protected:
    void on_map() override {
        Gtk::Box::on_map();
        if (started_ || !looksLikePostId(postId_)) return;
        platform::ProviderContainer* c = platform::ProviderScope::of(*this);
        if (!c) return;
        started_ = true;
        container_ = c;
        platform::ProviderBinding::watch(*this, *c, postableProvider(postId_),
                                         [this](const platform::AsyncValue<PostablePtr>& v) { show(v); });
    }

private:
    void setChild(Gtk::Widget* w) {
        for (Gtk::Widget* old : get_children()) remove(*old);
        pack_start(*w, Gtk::PACK_SHRINK);
        show_all();
    }
    void showSpinner() {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(32, 32);
        spinner->start();
        a11y::setName(*spinner, "Loading post");
        setChild(spinner);
    }
    void showUnavailable() {
        auto* card = placeholderCard("link_off", unavailablePostTitle(std::nullopt),
                                     "It may have been deleted, or it is not shared with you.", true);
        card->set_name("chat-post-unavailable");
        a11y::merge(*card, unavailablePostTitle(std::nullopt));
        setChild(card);
    }
    void showFailed() {
        auto* card = placeholderCard("cloud_off", loadFailedPostTitle(std::nullopt),
                                     "Check your connection and try again.", true);
        card->set_name("chat-post-load-failed");
        auto* retry = Gtk::make_managed<Gtk::Button>("Retry");
        retry->set_name("chat-post-retry");
        retry->set_relief(Gtk::RELIEF_NONE);
        retry->set_halign(Gtk::ALIGN_START);
        retry->signal_clicked().connect([this] {
            if (container_) platform::invalidate(*container_, postableFetchProvider(postId_));
        });
        card->pack_start(*retry, Gtk::PACK_SHRINK);
        setChild(card);
    }
    void show(const platform::AsyncValue<PostablePtr>& v) {
        if (const PostablePtr* post = v.valueOrNull(); post && *post) {
            const std::string me = container_ ? platform::read(*container_, currentUIDProvider).value_or("") : "";
            PostableTile::Options o;
            o.hideActionRow = true;
            o.availableHeight = 240;
            auto* cap = Gtk::make_managed<BubbleWidthCap>(320, false);
            cap->add(*Gtk::make_managed<PostableTile>(*post, me, o));
            setChild(cap);
            return;
        }
        if (v.hasError()) {
            bool gone = false;
            try {
                std::rethrow_exception(v.error());
            } catch (const PostableFetchException& e) {
                gone = e.failure != PostableFetchFailure::unavailable;
            } catch (...) {
            }
            gone ? showUnavailable() : showFailed();
            return;
        }
        showSpinner();
    }

    std::string postId_;
    bool started_ = false;
    platform::ProviderContainer* container_ = nullptr;
};

// Under a group message of another member: the avatar (covered once the
// member left) and the name (struck through) over the content. A sender
// whose record is not loaded is looked up by id.
class SenderInfo : public Gtk::Box {
public:
    SenderInfo(std::string senderId, const std::vector<UserModel>& members, bool senderLeft, Gtk::Widget* content)
        : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), senderId_(std::move(senderId)), senderLeft_(senderLeft) {
        set_name("chat-sender-info");
        set_halign(Gtk::ALIGN_START);
        avatarHolder_.set_valign(Gtk::ALIGN_END);
        pack_start(avatarHolder_, Gtk::PACK_SHRINK);
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        name_.set_name("chat-sender-name");
        name_.set_xalign(0);
        name_.get_style_context()->add_class("chat-sender-name");
        if (senderLeft_) name_.get_style_context()->add_class("chat-sender-left");
        column->pack_start(name_, Gtk::PACK_SHRINK);
        column->pack_start(*content, Gtk::PACK_SHRINK);
        pack_start(*column, Gtk::PACK_SHRINK);
        for (const UserModel& m : members)
            if (m.id && *m.id == senderId_) {
                showMember(m);
                return;
            }
        showMember(std::nullopt);
    }
    std::string senderName() const { return name_.get_text(); }

protected:
    void on_map() override {
        Gtk::Box::on_map();
        if (known_ || watching_) return;
        platform::ProviderContainer* c = platform::ProviderScope::of(*this);
        if (!c) return;
        watching_ = true;
        platform::ProviderBinding::watch(*this, *c, userByIdProvider(senderId_), [this](const std::optional<UserModel>& u) {
            if (u && !known_) showMember(*u);
        });
    }

private:
    void showMember(const std::optional<UserModel>& member) {
        known_ = member.has_value();
        for (Gtk::Widget* old : avatarHolder_.get_children()) static_cast<Gtk::Container&>(avatarHolder_).remove(*old);
        CachedImageParams p;
        if (member) p = memberAvatarParams(*member, 16);
        p.radius = 16;
        p.excludeFromSemantics = true;
        auto* avatar = Gtk::make_managed<CachedImage>(std::move(p));
        avatar->set_size_request(32, 32);
        avatarHolder_.add(*avatar);
        if (senderLeft_) {
            auto* cover = Gtk::make_managed<Gtk::Box>();
            cover->set_name("chat-sender-cover");
            cover->get_style_context()->add_class("chat-sender-cover");
            cover->set_size_request(32, 32);
            avatarHolder_.add_overlay(*cover);
        }
        name_.set_text(member ? member->displayName() : "");
        avatarHolder_.show_all();
    }

    std::string senderId_;
    bool senderLeft_;
    bool known_ = false;
    bool watching_ = false;
    Gtk::Overlay avatarHolder_;
    Gtk::Label name_;
};

}  // namespace

int bubbleTextMaxWidth(int windowWidth) { return std::min(320, static_cast<int>(windowWidth * 0.65)); }

bool looksLikePostId(const std::string& text) {
    if (text.empty() || text.size() > 128) return false;
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

std::string unavailablePostTitle(const std::optional<std::string>& kind) {
    std::string word = kind.value_or(kindWord(std::nullopt));
    if (!word.empty()) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return word + " unavailable";
}

std::string loadFailedPostTitle(const std::optional<std::string>& kind) {
    return "Couldn't load this " + kind.value_or(kindWord(std::nullopt));
}

// ---------------------------------------------------------------------------

BubbleWidthCap::BubbleWidthCap(int maxWidth, bool atEnd) : maxWidth_(maxWidth), atEnd_(atEnd) { set_hexpand(true); }

void BubbleWidthCap::setMaxWidth(int maxWidth) {
    if (maxWidth == maxWidth_) return;
    maxWidth_ = maxWidth;
    queue_resize();
}

Gtk::SizeRequestMode BubbleWidthCap::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

int BubbleWidthCap::childWidth(int available) const {
    const Gtk::Widget* child = get_child();
    if (!child || !child->get_visible()) return 0;
    int minW = 0, natW = 0;
    child->get_preferred_width(minW, natW);
    int w = std::min(available, natW);
    if (maxWidth_ > 0) w = std::min(w, maxWidth_);
    return std::max(w, std::min(minW, available));
}

void BubbleWidthCap::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    const Gtk::Widget* child = get_child();
    if (!child || !child->get_visible()) return;
    int minW = 0, natW = 0;
    child->get_preferred_width(minW, natW);
    minimum = maxWidth_ > 0 ? std::min(minW, maxWidth_) : minW;
    natural = maxWidth_ > 0 ? std::min(natW, maxWidth_) : natW;
}

void BubbleWidthCap::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = 0;
    const Gtk::Widget* child = get_child();
    if (!child || !child->get_visible()) return;
    child->get_preferred_height_for_width(childWidth(width), minimum, natural);
}

void BubbleWidthCap::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int minW = 0, natW = 0;
    get_preferred_width_vfunc(minW, natW);
    get_preferred_height_for_width_vfunc(natW, minimum, natural);
}

void BubbleWidthCap::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    Gtk::Widget* child = get_child();
    if (!child || !child->get_visible()) return;
    Gtk::Allocation a = allocation;
    a.set_width(childWidth(allocation.get_width()));
    if (atEnd_) a.set_x(allocation.get_x() + allocation.get_width() - a.get_width());
    child->size_allocate(a);
}

// ---------------------------------------------------------------------------

DeletedMessageBox::DeletedMessageBox(bool isMe) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6) {
    installStyle();
    set_name("chat-deleted-message");
    auto* icon = Gtk::make_managed<MIcon>("do_not_disturb", 14);
    a11y::exclude(*icon);
    pack_start(*icon, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(textFor(isMe));
    text->get_style_context()->add_class("chat-deleted-line");
    text->set_xalign(0);
    pack_start(*text, Gtk::PACK_SHRINK);
}

// ---------------------------------------------------------------------------

MessageStatusIndicator::MessageStatusIndicator(Message message)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4), message_(std::move(message)) {
    installStyle();
    set_name("message-bubble-status");
    set_halign(Gtk::ALIGN_END);
    switch (MessageStatus::Value(message_.status)) {
        case MessageStatus::sending: {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->set_size_request(10, 10);
            spinner->start();
            pack_start(*spinner, Gtk::PACK_SHRINK);
            auto* text = Gtk::make_managed<Gtk::Label>("Sending...");
            text->get_style_context()->add_class("chat-bubble-status");
            pack_start(*text, Gtk::PACK_SHRINK);
            a11y::merge(*this, "Sending...");
            break;
        }
        case MessageStatus::sent: {
            auto* check = Gtk::make_managed<MIcon>("check", 12);
            check->get_style_context()->add_class("chat-bubble-status");
            pack_start(*check, Gtk::PACK_SHRINK);
            a11y::merge(*this, "Sent");
            break;
        }
        case MessageStatus::failed: {
            auto* button = Gtk::make_managed<Gtk::Button>();
            button->set_name(kFailedKey);
            button->get_style_context()->add_class("chat-bubble-failed");
            button->set_relief(Gtk::RELIEF_NONE);
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
            row->pack_start(*Gtk::make_managed<MIcon>("error_outline", 12), Gtk::PACK_SHRINK);
            row->pack_start(*Gtk::make_managed<Gtk::Label>("Not sent. Tap to try again"), Gtk::PACK_SHRINK);
            button->add(*row);
            a11y::setName(*button, kFailedLabel);
            a11y::setKey(*button, kFailedKey);
            auto alive = lifetime_.token();
            button->signal_clicked().connect([this, alive] {
                if (alive) retry().ignore();
            });
            button->signal_button_press_event().connect(
                [this, alive](GdkEventButton* e) {
                    if (!alive || e->button != 3) return false;
                    showFailedActions().ignore();
                    return true;
                },
                false);
            button->signal_popup_menu().connect([this, alive] {
                if (alive) showFailedActions().ignore();
                return true;
            });
            pack_start(*button, Gtk::PACK_SHRINK);
            break;
        }
    }
    show_all();
}

MessageStatusIndicator::~MessageStatusIndicator() { lifetime_.end(); }

std::vector<std::string> MessageStatusIndicator::failedActionLabels(const Message& m) {
    const std::string text = m.hasCaption() ? *m.caption : m.message;
    std::vector<std::string> labels{"Try again"};
    if (!text.empty()) labels.push_back("Copy text");
    labels.push_back("Discard");
    return labels;
}

platform::Future<void> MessageStatusIndicator::retry() {
    platform::ProviderContainer* c = platform::ProviderScope::of(*this);
    if (!c) co_return;
    auto room = std::make_shared<RoomHold>(*this);
    auto retried = platform::notifier(*c, messageRetryProvider)->retry(message_.chatId, message_);
    const bool sent = co_await std::move(retried);
    if (Gtk::Widget* shown = room->widget(); !sent && shown)
        showSnack(*shown, kRetryFailedText, std::chrono::seconds(3));
}

platform::Future<void> MessageStatusIndicator::showFailedActions() {
    auto alive = lifetime_.token();
    platform::ProviderContainer* c = platform::ProviderScope::of(*this);
    if (!c) co_return;
    const Message m = message_;
    const std::vector<std::string> labels = failedActionLabels(m);
    auto chosenFuture = platform::showBottomSheet<std::string>(
        *this, [labels](std::shared_ptr<platform::DialogHandle<std::string>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<std::string>> weak = handle;
            auto* sheet = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            sheet->set_name("failed-message-actions");
            sheet->set_border_width(8);
            for (const std::string& label : labels) {
                const std::string answer = label == "Try again" ? "retry" : label == "Copy text" ? "copy" : "discard";
                const char* icon = answer == "retry" ? "refresh" : answer == "copy" ? "content_copy" : "delete_outline";
                auto* row = Gtk::make_managed<Gtk::Button>();
                row->set_name("failed-message-" + answer);
                row->set_relief(Gtk::RELIEF_NONE);
                auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
                inner->pack_start(*Gtk::make_managed<MIcon>(icon, 20), Gtk::PACK_SHRINK);
                auto* text = Gtk::make_managed<Gtk::Label>(label);
                text->set_xalign(0);
                inner->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
                row->add(*inner);
                a11y::setName(*row, label);
                row->signal_clicked().connect([weak, answer] {
                    if (auto h = weak.lock()) h->close(answer);
                });
                sheet->pack_start(*row, Gtk::PACK_SHRINK);
            }
            sheet->show_all();
            return sheet;
        });
    auto room = std::make_shared<RoomHold>(*this);
    const std::optional<std::string> chosen = co_await std::move(chosenFuture);
    if (!chosen || !room->widget()) co_return;
    if (*chosen == "retry") {
        if (!alive) co_return;
        auto again = retry();
        co_await std::move(again);
    } else if (*chosen == "copy") {
        auto copied = copyToClipboard(*room->widget(), m.hasCaption() ? *m.caption : m.message);
        const bool ok = co_await std::move(copied);
        if (Gtk::Widget* shown = room->widget(); ok && shown) showSnack(*shown, kCopied, std::chrono::seconds(2));
    } else if (*chosen == "discard") {
        platform::notifier(*c, pendingMessagesProvider)->removePendingMessage(m.chatId, m.id);
    }
}

// ---------------------------------------------------------------------------

std::string MessageBubble::statusText(MessageStatus status) {
    switch (MessageStatus::Value(status)) {
        case MessageStatus::sending: return "Sending...";
        case MessageStatus::failed: return "Not sent. Tap to try again";
        case MessageStatus::sent: break;
    }
    return "Sent";
}

MessageBubble::MessageBubble(Params params) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2), params_(std::move(params)) {
    installStyle();
    set_name("message-bubble-" + params_.message.id);
    set_margin_bottom(8);
    set_can_focus(params_.message.messageType != MessageType::ai);
    build();
}

MessageBubble::~MessageBubble() { lifetime_.end(); }

std::string MessageBubble::accessibleText() const {
    const Message& m = params_.message;
    std::string who = params_.isOwn ? "You" : "";
    std::string body;
    switch (MessageType::Value(m.messageType)) {
        case MessageType::text: body = m.message.empty() ? kEmptyText : m.message; break;
        case MessageType::image: body = "Photo"; break;
        case MessageType::postable: body = "Shared post"; break;
        case MessageType::deleted: body = DeletedMessageBox::textFor(params_.isOwn); break;
        case MessageType::ai: body = m.message; break;
        default: body = "Message"; break;
    }
    if (m.hasCaption()) body += ", " + *m.caption;
    if (params_.isOwn) body += ", " + statusText(m.status);
    return who.empty() ? body : who + ": " + body;
}

Gtk::Widget* MessageBubble::content() {
    const Message& m = params_.message;
    const bool isMe = params_.isOwn;
    const int windowWidth = bubbleWindowWidth(*this);
    Gtk::Widget* inner = nullptr;
    switch (MessageType::Value(m.messageType)) {
        case MessageType::text: {
            const bool empty = m.message.empty();
            text_ = Gtk::make_managed<BubbleText>(empty ? kEmptyText : m.message, params_.textSizes);
            text_->set_xalign(0);
            text_->set_line_wrap(true);
            text_->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
            if (empty) text_->get_style_context()->add_class("chat-bubble-empty");
            text_->set_name("message-bubble-text");
            text_->set_selectable(true);
            text_->get_style_context()->add_class("text-body-large");
            if (m.hasCaption()) {
                inner = text_;
                break;
            }
            cap_ = static_cast<BubbleWidthCap*>(sideBox(text_, isMe, windowWidth));
            if (isMe && params_.maxOwnWidth > 0) cap_->setMaxWidth(std::min(cap_->maxWidth(), params_.maxOwnWidth));
            return cap_;
        }
        case MessageType::image: inner = Gtk::make_managed<ImageMessageBox>(m.photo, isMe); break;
        case MessageType::postable: inner = Gtk::make_managed<PostableMessageBox>(m.message); break;
        case MessageType::deleted: {
            auto* deleted = Gtk::make_managed<DeletedMessageBox>(isMe);
            deleted->set_halign(isMe ? Gtk::ALIGN_END : Gtk::ALIGN_START);
            return deleted;
        }
        default: return nullptr;
    }
    if (!m.hasCaption()) return inner;
    // A captioned photo or post: the content over the caption in one bubble.
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    column->set_name("chat-captioned-media");
    column->pack_start(*inner, Gtk::PACK_SHRINK);
    auto* caption = line(*m.caption);
    caption->set_name("chat-caption");
    column->pack_start(*caption, Gtk::PACK_SHRINK);
    return sideBox(column, isMe, windowWidth);
}

Gtk::Widget* MessageBubble::withSender(Gtk::Widget* inner) {
    if (params_.chatType != ChatType::group || params_.isOwn) return inner;
    auto* placeholder = inner ? inner : Gtk::make_managed<Gtk::Box>();
    return Gtk::make_managed<SenderInfo>(params_.message.creatorId, params_.members, params_.senderLeft, placeholder);
}

void MessageBubble::build() {
    if (params_.message.messageType == MessageType::ai) {
        answer_ = Gtk::make_managed<AIMessageBox>(AIMessageBox::Params{params_.message.message, params_.regenerate,
                                                                      params_.regenerateDeeper, params_.meta,
                                                                      params_.typing, params_.streaming,
                                                                      params_.answerFadesIn});
        answer_->set_halign(Gtk::ALIGN_FILL);
        pack_start(*answer_, Gtk::PACK_SHRINK);
        return;
    }
    // An event box takes the right click that opens an own message's actions.
    auto* hit = Gtk::make_managed<Gtk::EventBox>();
    hit->set_visible_window(false);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    hit->add(*column);
    auto alive = lifetime_.token();
    hit->signal_button_press_event().connect([this, alive](GdkEventButton* e) {
        if (!alive || e->type != GDK_BUTTON_PRESS || e->button != 3) return false;
        openActions();
        return true;
    });
    if (Gtk::Widget* shown = withSender(content())) {
        shown->set_halign(params_.isOwn ? Gtk::ALIGN_END : Gtk::ALIGN_START);
        if (!cap_) shown->set_hexpand(false);
        column->pack_start(*shown, Gtk::PACK_SHRINK);
    }
    if (params_.isOwn) {
        status_ = Gtk::make_managed<MessageStatusIndicator>(params_.message);
        column->pack_start(*status_, Gtk::PACK_SHRINK);
    }
    pack_start(*hit, Gtk::PACK_SHRINK);
    a11y::setRole(*this, ATK_ROLE_LIST_ITEM);
    a11y::setName(*this, accessibleText());
    show_all();
}

void MessageBubble::update(Params params) {
    const bool sameShape = params.message.messageType == params_.message.messageType &&
                           params.message.message == params_.message.message &&
                           params.message.caption == params_.message.caption;
    params_ = std::move(params);
    if (answer_) {
        answer_->update(AIMessageBox::Params{params_.message.message, params_.regenerate, params_.regenerateDeeper,
                                             params_.meta, params_.typing, params_.streaming});
        return;
    }
    if (sameShape && cap_) {
        cap_->setMaxWidth(params_.maxOwnWidth > 0 ? std::min(bubbleTextMaxWidth(bubbleWindowWidth(*this)),
                                                             params_.maxOwnWidth)
                                                  : cap_->maxWidth());
    }
    for (Gtk::Widget* c : get_children()) gtk_widget_destroy(GTK_WIDGET(c->gobj()));
    cap_ = nullptr;
    text_ = nullptr;
    status_ = nullptr;
    build();
}

int MessageBubble::rowKind(const Params& p) {
    const Message& m = p.message;
    const bool plainText = m.messageType == MessageType::text && !m.hasCaption() && p.chatType != ChatType::group;
    return plainText ? (p.isOwn ? 1 : 2) : 0;
}

bool MessageBubble::showInPlace(const Params& next) {
    const Message& now = params_.message;
    const Message& m = next.message;
    const bool plainText = [](const Message& x) { return x.messageType == MessageType::text && !x.hasCaption(); }(now) &&
                           m.messageType == MessageType::text && !m.hasCaption();
    if (!plainText || !text_ || !cap_ || next.isOwn != params_.isOwn || next.chatType != params_.chatType ||
        next.chatType == ChatType::group)
        return false;
    const bool statusChanged = now.status != m.status;
    params_ = next;
    set_name("message-bubble-" + m.id);
    const bool empty = m.message.empty();
    text_->set_text(empty ? kEmptyText : m.message);
    auto style = text_->get_style_context();
    if (empty) style->add_class("chat-bubble-empty");
    else style->remove_class("chat-bubble-empty");
    if (status_ && !statusChanged) status_->setMessage(m);
    if (status_ && statusChanged) {
        Gtk::Box* column = static_cast<Gtk::Box*>(status_->get_parent());
        gtk_widget_destroy(GTK_WIDGET(status_->gobj()));
        status_ = Gtk::make_managed<MessageStatusIndicator>(m);
        column->pack_start(*status_, Gtk::PACK_SHRINK);
        status_->show_all();
    }
    a11y::setName(*this, accessibleText());
    return true;
}

platform::Future<void> MessageBubble::confirmDelete() {
    if (!params_.isOwn || params_.message.messageType == MessageType::ai) co_return;
    auto alive = lifetime_.token();
    const Message m = params_.message;
    platform::ProviderContainer* c = platform::ProviderScope::of(*this);
    CDialog d;
    d.title = kDeleteTitle;
    d.content = kDeleteText;
    d.type = DialogType::deleteConfirmation;
    d.confirmLabel = "Delete";
    d.closesWithContext = true;
    auto shown = d.show(*this);
    const bool confirmed = co_await std::move(shown);
    if (!confirmed || !alive || !c) co_return;
    auto deleted = platform::notifier(*c, messagesActionsControllerProvider)->deleteMessage(m.chatId, m.id);
    co_await std::move(deleted);
}

void MessageBubble::openActions() {
    if (params_.isOwn && params_.message.status == MessageStatus::sent) confirmDelete().ignore();
}

bool MessageBubble::on_key_press_event(GdkEventKey* event) {
    if (event->keyval == GDK_KEY_Menu || (event->keyval == GDK_KEY_F10 && (event->state & GDK_SHIFT_MASK))) {
        openActions();
        return true;
    }
    return Gtk::Box::on_key_press_event(event);
}

}  // namespace quorvane
