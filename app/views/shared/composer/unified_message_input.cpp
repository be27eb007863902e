#include "app/views/shared/composer/unified_message_input.h"

#include <glibmm/main.h>
#include <gdkmm/pixbuf.h>
#include <gdkmm/pixbufloader.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>

#include "app/models/cases/case_model.h"
#include "app/models/postable/article_model.h"
#include "app/models/postable/text_post_model.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/import/pick_single_image.h"
#include "app/views/chat/components/image_preview_sheet.h"
#include "app/views/chat/components/media_source_picker.h"
#include "app/views/chat/components/postable_picker.h"
#include "app/views/photo/composer_image_drop_target.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/shared/composer/chat_send.h"
#include "app/views/shared/composer/composer_assistant.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/small_views.h"
#include "app/views/spaces/polls/create_poll_sheet.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/async/combinators.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

constexpr int kComposerTextMargin = 6;

Gtk::Button* composerControl(const char* icon, const char* name, const std::string& label) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_name(name);
    b->set_relief(Gtk::RELIEF_NONE);
    b->get_style_context()->add_class("circular");
    b->set_valign(Gtk::ALIGN_END);
    b->set_size_request(48, 48);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    b->add(*image);
    a11y::setName(*b, label);
    b->set_tooltip_text(label);
    return b;
}

std::string composerFailureText(std::exception_ptr e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
    }
    return "unknown error";
}

void composerNoticeOn(Gtk::Widget& context, const std::string& text) {
    platform::SnackbarHost* host = platform::SnackbarHost::of(context);
    if (!host) return;
    platform::SnackbarOptions o;
    o.message = text;
    o.duration = std::chrono::seconds(2);
    o.colorRole = "warning";
    host->showSnackbar(std::move(o));
}

std::string composerPostTitle(const Postable& post) {
    if (auto* c = dynamic_cast<const CaseModel*>(&post)) return c->title();
    if (auto* a = dynamic_cast<const ArticleModel*>(&post)) return a->title();
    return "";
}

// A chip above the box: an icon, a title over a dimmed line, and a remove
// button.
Gtk::Box* composerChip(const char* name, const char* icon, Gtk::Widget* leading, const std::string& title,
                       const std::string& line, const char* removeName, const std::string& removeLabel,
                       std::function<void()> onRemove) {
    auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    chip->set_name(name);
    chip->get_style_context()->add_class("composer-chip");
    chip->set_halign(Gtk::ALIGN_START);
    if (leading) {
        chip->pack_start(*leading, Gtk::PACK_SHRINK);
    } else {
        auto* image = Gtk::make_managed<Gtk::Image>();
        image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
        chip->pack_start(*image, Gtk::PACK_SHRINK);
    }
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* heading = Gtk::make_managed<Gtk::Label>(title);
    heading->set_xalign(0);
    heading->set_ellipsize(Pango::ELLIPSIZE_END);
    heading->set_max_width_chars(40);
    heading->set_name(std::string(name) + "-title");
    texts->pack_start(*heading, Gtk::PACK_SHRINK);
    auto* small = Gtk::make_managed<Gtk::Label>(line);
    small->set_xalign(0);
    small->get_style_context()->add_class("dim-label");
    small->get_style_context()->add_class("caption");
    texts->pack_start(*small, Gtk::PACK_SHRINK);
    chip->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* remove = Gtk::make_managed<Gtk::Button>();
    remove->set_name(removeName);
    remove->set_relief(Gtk::RELIEF_NONE);
    auto* x = Gtk::make_managed<Gtk::Image>();
    x->set_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
    remove->add(*x);
    remove->set_tooltip_text(removeLabel);
    a11y::setName(*remove, removeLabel);
    remove->signal_clicked().connect(std::move(onRemove));
    chip->pack_start(*remove, Gtk::PACK_SHRINK);
    a11y::setName(*chip, title + ", " + line);
    return chip;
}

// A 40 pixel preview of the attached photo, or none when it does not decode.
Gtk::Widget* composerPhotoThumb(const PickedFile& file) {
    try {
        Glib::RefPtr<Gdk::Pixbuf> pixbuf;
        if (file.bytes) {
            auto loader = Gdk::PixbufLoader::create();
            loader->set_size(40, 40);
            loader->write(file.bytes->data(), file.bytes->size());
            loader->close();
            pixbuf = loader->get_pixbuf();
        } else {
            pixbuf = Gdk::Pixbuf::create_from_file(file.path, 40, 40, true);
        }
        if (!pixbuf) return nullptr;
        auto* image = Gtk::make_managed<Gtk::Image>(pixbuf);
        image->set_name("composer-attached-photo-thumb");
        a11y::exclude(*image);
        return image;
    } catch (...) {
        return nullptr;
    }
}

const char* kComposerCss =
    ".unified-composer-box { border-radius: 28px; min-height: 56px; background-color: @surface;"
    " border: 1px solid alpha(@theme_fg_color, 0.12); box-shadow: 0 1px 4px alpha(black, 0.12); }"
    ".unified-composer-box.has-error { border-color: @error; }"
    ".unified-composer-box textview, .unified-composer-box textview text { background-color: transparent; }"
    ".unified-composer-error { color: @error; font-size: 12pt; }"
    ".composer-chip { border-radius: 12px; padding: 4px 8px; background-color: alpha(@theme_fg_color, 0.06); }"
    ".composer-send.ready image { color: @primary; }"
    ".composer-assistant.ready image { color: @primary; }";



}  // namespace

// What was typed in each room's composer and not sent, for the signed-in
// member's session: a room shows it again when it opens.
struct ChatComposerDrafts {
    std::map<std::string, std::string> byRoom;
};

namespace {

const platform::Provider<std::shared_ptr<ChatComposerDrafts>> chatComposerDraftsProvider(
    "chatComposerDraftsProvider",
    // Kept while no room is open; a session's end drops it with the rest.
    [](platform::Ref) { return std::make_shared<ChatComposerDrafts>(); }, platform::Lifetime::kept);

}  // namespace

UnifiedMessageInput::UnifiedMessageInput(platform::ProviderContainer& container, Params params)
    : Glib::ObjectBase("QuorvaneUnifiedMessageInput"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container),
      params_(std::move(params)), buffer_(Gtk::TextBuffer::create()) {
    if (params_.mode == UnifiedInputMode::veska) assistantApi_ = platform::read(container_, composerAssistantProvider);
    build();
}

UnifiedMessageInput::~UnifiedMessageInput() {
    changed_.disconnect();
    inserting_.disconnect();
    lifetime_.end();
}

void UnifiedMessageInput::build() {
    set_name("unified-message-input");
    auto css = Gtk::CssProvider::create();
    css->load_from_data(kComposerCss);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    column->set_border_width(6);
    chips_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    column->pack_start(*chips_, Gtk::PACK_SHRINK);
    if (assistantApi_) {
        if (Gtk::Widget* effort = assistantApi_->makeEffortControl()) column->pack_start(*effort, Gtk::PACK_SHRINK);
    }

    box_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 2);
    box_->set_name("composer-box");
    box_->get_style_context()->add_class("unified-composer-box");
    box_->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    box_->set_border_width(4);
    attach_ = composerControl("list-add-symbolic", "composer-attach-button", "Attach");
    attach_->signal_clicked().connect([this] { showMediaPicker().ignore(); });
    box_->pack_start(*attach_, Gtk::PACK_SHRINK);

    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->set_valign(Gtk::ALIGN_CENTER);
    scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_->set_shadow_type(Gtk::SHADOW_NONE);
    scroller_->set_propagate_natural_height(true);
    text_ = Gtk::make_managed<Gtk::TextView>(buffer_);
    text_->set_name("composer-text");
    text_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    text_->set_accepts_tab(false);
    text_->set_top_margin(kComposerTextMargin);
    text_->set_bottom_margin(kComposerTextMargin);
    text_->set_left_margin(4);
    text_->set_input_hints(Gtk::INPUT_HINT_NO_EMOJI);
    text_->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    {
        int w = 0;
        int h = 0;
        text_->create_pango_layout("Ag")->get_pixel_size(w, h);
        if (h > 0) lineHeight_ = h;
    }
    scroller_->set_min_content_height(lineHeight_ + 2 * kComposerTextMargin);
    scroller_->set_max_content_height(kMaxLines * lineHeight_ + 2 * kComposerTextMargin);
    // The line's height as laid out in the window's font: the bounds follow
    // it once the field is drawn with its style.
    text_->signal_size_allocate().connect([this](Gtk::Allocation&) {
        int y = 0;
        int height = 0;
        text_->get_line_yrange(buffer_->begin(), y, height);
        if (height <= 0 || height == lineHeight_) return;
        lineHeight_ = height;
        scroller_->set_min_content_height(lineHeight_ + 2 * kComposerTextMargin);
        scroller_->set_max_content_height(kMaxLines * lineHeight_ + 2 * kComposerTextMargin);
    });
    scroller_->add(*text_);
    overlay->add(*scroller_);
    hint_ = Gtk::make_managed<Gtk::Label>();
    hint_->set_name("composer-placeholder");
    hint_->set_xalign(0);
    hint_->set_halign(Gtk::ALIGN_START);
    hint_->set_valign(Gtk::ALIGN_CENTER);
    hint_->set_margin_start(6);
    hint_->get_style_context()->add_class("dim-label");
    a11y::exclude(*hint_);
    overlay->add_overlay(*hint_);
    overlay->set_overlay_pass_through(*hint_, true);
    box_->pack_start(*overlay, Gtk::PACK_EXPAND_WIDGET);

    if (params_.mode == UnifiedInputMode::chat && params_.showAssistantButton) {
        assistant_ = composerControl("starred-symbolic", "composer-assistant-button", "AI assistant");
        assistant_->get_style_context()->add_class("composer-assistant");
        assistant_->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        assistant_->signal_clicked().connect([this] { onAIAssistant().ignore(); });
        box_->pack_start(*assistant_, Gtk::PACK_SHRINK);
    }

    send_ = Gtk::make_managed<Gtk::Button>();
    send_->set_relief(Gtk::RELIEF_NONE);
    send_->get_style_context()->add_class("circular");
    send_->get_style_context()->add_class("composer-send");
    send_->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    send_->set_valign(Gtk::ALIGN_END);
    send_->set_size_request(48, 48);
    sendFace_ = Gtk::make_managed<Gtk::Stack>();
    auto* sendIcon = Gtk::make_managed<Gtk::Image>();
    sendIcon->set_from_icon_name("mail-send-symbolic", Gtk::ICON_SIZE_BUTTON);
    sendFace_->add(*sendIcon, "send");
    auto* stopIcon = Gtk::make_managed<Gtk::Image>();
    stopIcon->set_from_icon_name("media-playback-stop-symbolic", Gtk::ICON_SIZE_BUTTON);
    sendFace_->add(*stopIcon, "stop");
    spinner_ = Gtk::make_managed<Gtk::Spinner>();
    sendFace_->add(*spinner_, "busy");
    send_->add(*sendFace_);
    send_->signal_clicked().connect([this] {
        if (assistantApi_ && assistantApi_->isAnswering()) {
            assistantApi_->stopGenerating().ignore();
            return;
        }
        if (canSend()) onSend().ignore();
    });
    box_->pack_start(*send_, Gtk::PACK_SHRINK);

    auto* listener = Gtk::make_managed<EnterToSendListener>(*box_);
    column->pack_start(*listener, Gtk::PACK_SHRINK);
    errorLabel_ = Gtk::make_managed<Gtk::Label>();
    errorLabel_->set_name("composer-error");
    errorLabel_->set_xalign(0);
    errorLabel_->set_line_wrap(true);
    errorLabel_->set_margin_start(16);
    errorLabel_->get_style_context()->add_class("unified-composer-error");
    errorLabel_->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    a11y::setLiveRegion(*errorLabel_);
    column->pack_start(*errorLabel_, Gtk::PACK_SHRINK);

    auto* drop = Gtk::make_managed<ComposerImageDropTarget>(*column, [this](PickedFile file) { attachImage(std::move(file)); });
    pack_start(*drop, Gtk::PACK_SHRINK);

    if (params_.mode == UnifiedInputMode::chat && params_.chatId) {
        drafts_ = platform::read(container_, chatComposerDraftsProvider);
        if (auto it = drafts_->byRoom.find(*params_.chatId); it != drafts_->byRoom.end()) buffer_->set_text(it->second);
    }
    changed_ = buffer_->signal_changed().connect([this] { onTextChange(); });
    if (params_.mode == UnifiedInputMode::space)
        inserting_ = buffer_->signal_insert().connect(
            [this](const Gtk::TextBuffer::iterator& at, const Glib::ustring& text, int bytes) {
                limitInsert(const_cast<Gtk::TextBuffer::iterator&>(at), text, bytes);
            },
            false);
    // The field's focus within its window, whether or not the window is
    // the active one.
    text_->property_is_focus().signal_changed().connect([this] {
        if (text_->is_focus()) onFocusIn();
    });
    if (assistantApi_) {
        auto alive = lifetime_.token();
        assistantApi_->watch(*this, [this, alive] {
            if (alive) refresh();
        });
    }
    show_all();
    refresh();
}

void UnifiedMessageInput::limitInsert(Gtk::TextBuffer::iterator& at, const Glib::ustring& text, int) {
    if (limiting_) return;
    const int room = kSpaceTextLimit - buffer_->get_char_count();
    if (static_cast<int>(text.length()) <= room) return;
    // Typing stops at the limit; a longer paste keeps what fits.
    g_signal_stop_emission_by_name(buffer_->gobj(), "insert-text");
    if (room <= 0) return;
    limiting_ = true;
    at = buffer_->insert(at, text.substr(0, static_cast<Glib::ustring::size_type>(room)));
    limiting_ = false;
}

void UnifiedMessageInput::focusField() {
    if (text_) text_->grab_focus();
}

std::string UnifiedMessageInput::text() const { return buffer_->get_text().raw(); }

void UnifiedMessageInput::setText(const std::string& text) { buffer_->set_text(text); }

bool UnifiedMessageInput::canSend() const {
    const bool answering = assistantApi_ && assistantApi_->isAnswering();
    const bool something = !std::string(platform::asciiTrim(text())).empty() || photo_.has_value() || post_ != nullptr;
    return something && !sending_ && !answering;
}

std::string UnifiedMessageInput::placeholder() const {
    switch (params_.mode) {
    case UnifiedInputMode::chat: return "Type a message";
    case UnifiedInputMode::space: return sending_ ? "Creating post..." : "Share something with this space...";
    case UnifiedInputMode::veska:
        return assistantApi_ && assistantApi_->isAnswering() ? "Veska is thinking…"
                                                             : "Ask Veska anything about dentistry…";
    }
    return "";
}

std::string UnifiedMessageInput::sendButtonLabel() const {
    if (assistantApi_ && assistantApi_->isAnswering()) return "Stop generating";
    if (sending_) return "Sending";
    return "Send message";
}

int UnifiedMessageInput::visibleLines() const {
    int y = 0;
    int height = 0;
    text_->get_line_yrange(buffer_->end(), y, height);
    const int written = y + height;
    const int shown = std::min(written, scroller_->get_allocated_height() - 2 * kComposerTextMargin);
    return std::max(1, (shown + lineHeight_ / 2) / lineHeight_);
}

void UnifiedMessageInput::setError(std::optional<std::string> text) {
    error_ = std::move(text);
    refresh();
}

void UnifiedMessageInput::onTextChange() {
    if (drafts_) {
        const std::string now = text();
        if (now.empty())
            drafts_->byRoom.erase(*params_.chatId);
        else
            drafts_->byRoom[*params_.chatId] = now;
    }
    if (error_ && !std::string(platform::asciiTrim(text())).empty()) error_.reset();
    refresh();
}

void UnifiedMessageInput::onFocusIn() {
    if (error_) setError(std::nullopt);
    if (params_.mode == UnifiedInputMode::chat && params_.onChatActivity) params_.onChatActivity();
    if (params_.mode == UnifiedInputMode::veska && params_.onVeskaActivity) params_.onVeskaActivity();
}

void UnifiedMessageInput::refresh() {
    const bool answering = assistantApi_ && assistantApi_->isAnswering();
    const std::string label = sendButtonLabel();
    hint_->set_text(placeholder());
    hint_->set_visible(buffer_->size() == 0);
    a11y::setName(*text_, placeholder());
    text_->set_sensitive(!sending_);
    auto style = send_->get_style_context();
    if (answering) {
        send_->set_name("veska-stop-button");
        sendFace_->set_visible_child("stop");
        send_->set_sensitive(true);
        style->add_class("ready");
    } else {
        send_->set_name("composer-send-button");
        sendFace_->set_visible_child(sending_ ? "busy" : "send");
        if (sending_) spinner_->start();
        else spinner_->stop();
        const bool ready = canSend();
        send_->set_sensitive(ready);
        if (ready) style->add_class("ready");
        else style->remove_class("ready");
    }
    a11y::setName(*send_, label);
    send_->set_tooltip_text(label);
    if (assistant_) {
        if (buffer_->size() > 0) assistant_->get_style_context()->add_class("ready");
        else assistant_->get_style_context()->remove_class("ready");
    }
    if (error_) {
        box_->get_style_context()->add_class("has-error");
        errorLabel_->set_text(*error_);
        errorLabel_->show();
    } else {
        box_->get_style_context()->remove_class("has-error");
        errorLabel_->set_text("");
        errorLabel_->hide();
    }
    rebuildChips();
}

void UnifiedMessageInput::rebuildChips() {
    // Rebuilt only when what they show changed, so focus on a chip stays.
    std::string shown;
    if (post_) shown += "post:" + post_->id() + "|";
    if (photo_) shown += "photo:" + photo_->path + "|";
    ComposerPinnedCase pinned;
    if (assistantApi_) pinned = assistantApi_->pinnedCase();
    if (pinned.caseId) shown += "pin:" + *pinned.caseId + ":" + pinned.caseTitle.value_or("") + "|";
    if (chipsKey_ && *chipsKey_ == shown) return;
    chipsKey_ = shown;
    for (Gtk::Widget* c : chips_->get_children()) delete c;
    auto alive = lifetime_.token();
    // A chip's button never removes its own chip while its click runs.
    auto later = [alive](std::function<void()> act) {
        return [alive, act] {
            Glib::signal_idle().connect_once([alive, act] {
                if (alive) act();
            });
        };
    };
    if (post_) {
        const bool article = post_->postKind() == PostKind::articles;
        std::string title = composerPostTitle(*post_);
        if (title.empty()) title = article ? "Article" : "Case";
        chips_->pack_start(*composerChip("composer-attached-post",
                                         article ? "text-x-generic-symbolic" : "folder-publicshare-symbolic", nullptr,
                                         title, kAttachedPostHint, "composer-attached-post-remove",
                                         "Remove attachment",
                                         later([this] { removePost(); })),
                           Gtk::PACK_SHRINK);
    }
    if (photo_) {
        chips_->pack_start(*composerChip("composer-attached-photo", "image-x-generic-symbolic",
                                         composerPhotoThumb(*photo_), photo_->name(),
                                         "Photo attached. It goes with the next message.",
                                         "composer-attached-photo-remove", "Remove photo",
                                         later([this] { removePhoto(); })),
                           Gtk::PACK_SHRINK);
    }
    if (pinned.caseId) {
        const std::string title =
            pinned.caseTitle && !pinned.caseTitle->empty() ? *pinned.caseTitle : std::string("Case");
        chips_->pack_start(*composerChip("veska-pinned-case-chip", "folder-publicshare-symbolic", nullptr, title,
                                         "Veska can see this case", "veska-pinned-case-remove", "Remove case",
                                         later([this] {
                                             if (assistantApi_) assistantApi_->unpinCase();
                                         })),
                           Gtk::PACK_SHRINK);
    }
    chips_->show_all();
    chips_->set_visible(!chips_->get_children().empty());
}

void UnifiedMessageInput::attachImage(PickedFile file, bool preview) {
    if (params_.mode != UnifiedInputMode::chat) {
        // Only chat messages carry photos: the send control stays as it was.
        composerNoticeOn(*this, kPhotoNotHere);
        return;
    }
    photo_ = file;
    refresh();
    if (!preview || !get_mapped()) return;
    auto alive = lifetime_.token();
    showImagePreview(
        *this, std::move(file), params_.chatName.value_or(""),
        [this, alive](PickedFile edited) {
            if (!alive) return;
            photo_ = std::move(edited);
            refresh();
        },
        [this, alive] {
            if (alive) sendChatMessage().ignore();
        })
        .ignore();
}

void UnifiedMessageInput::attachPost(PostablePtr post) {
    post_ = std::move(post);
    refresh();
}

void UnifiedMessageInput::removePhoto() {
    photo_.reset();
    refresh();
}

void UnifiedMessageInput::removePost() {
    post_.reset();
    refresh();
}

platform::Future<void> UnifiedMessageInput::onSend() {
    switch (params_.mode) {
    case UnifiedInputMode::chat: {
        auto sending = sendChatMessage();
        co_await std::move(sending);
        break;
    }
    case UnifiedInputMode::space: {
        auto posting = createSpacePost();
        co_await std::move(posting);
        break;
    }
    case UnifiedInputMode::veska: sendVeskaMessage(); break;
    }
}

platform::Future<void> UnifiedMessageInput::sendChatMessage() {
    auto alive = lifetime_.token();
    std::string memberId;
    try {
        auto reading = platform::readFuture(container_, currentUIDAsyncProvider);
        memberId = co_await std::move(reading);
    } catch (...) {
    }
    if (!alive || memberId.empty()) co_return;
    const std::string trimmed = std::string(platform::asciiTrim(text()));
    if (trimmed.empty() && !photo_ && !post_) {
        CDialog{.title = "Required", .content = "Please enter a message"}.show(*this).ignore();
        co_return;
    }
    if (!params_.chatId || params_.chatId->empty()) co_return;
    SentryService::instance().captureUIEvent(post_ ? "PostableMessageSendButtonPressed" : "MessageSendButtonPressed");
    buffer_->set_text("");
    std::optional<PickedFile> photo = std::move(photo_);
    PostablePtr post = std::move(post_);
    photo_.reset();
    post_.reset();
    refresh();
    ChatSendInput in;
    in.chatId = *params_.chatId;
    in.creatorId = memberId;
    in.text = trimmed;
    in.hasPhoto = photo.has_value();
    in.post = post;
    in.now = platform::Clock::system().now();
    ChatSendPlan plan = planChatSend(in);
    // Shown as pending before the activity callback scrolls to them.
    auto delivering = deliverChatSend(container_, std::move(plan), std::move(photo));
    if (params_.onChatActivity) params_.onChatActivity();
    co_await std::move(delivering);
}

platform::Future<void> UnifiedMessageInput::createSpacePost() {
    auto alive = lifetime_.token();
    const std::string trimmed = std::string(platform::asciiTrim(text()));
    if (trimmed.empty() || sending_ || !params_.spaceId) co_return;
    sending_ = true;
    error_.reset();
    refresh();
    SentryService::instance().captureUIEvent("TextPostCreationStarted");
    std::exception_ptr failure;
    try {
        auto controller = platform::notifier(container_, postableControllerProvider);
        auto posting = controller->createTextPost(trimmed, params_.spaceId);
        co_await std::move(posting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    if (!failure) {
        buffer_->set_text("");
        SentryService::instance().captureUIEvent("TextPostCreationSuccess");
    } else {
        platform::sentry::Hint hint;
        hint.set("spaceId", platform::sentry::Value(*params_.spaceId));
        hint.set("contentLength", platform::sentry::Value(static_cast<long long>(trimmed.size())));
        SentryService::instance().captureException(
            std::make_exception_ptr(std::runtime_error("Text post creation failed: " + composerFailureText(failure))),
            std::move(hint));
        error_ = kSpacePostFailed;
    }
    sending_ = false;
    refresh();
}

platform::Future<void> UnifiedMessageInput::sharePostableInSpace(PostablePtr post) {
    auto alive = lifetime_.token();
    if (!post || sending_ || !params_.spaceId) co_return;
    sending_ = true;
    refresh();
    bool failed = false;
    try {
        auto controller = platform::notifier(container_, postableControllerProvider);
        auto posting = controller->createTextPost(TextPostModel::referenceText(PostKind::cases, post->id()),
                                                  params_.spaceId);
        co_await std::move(posting);
    } catch (...) {
        failed = true;
    }
    if (!alive) co_return;
    if (failed) error_ = kShareCaseFailed;
    sending_ = false;
    refresh();
}

void UnifiedMessageInput::sendVeskaMessage() {
    const std::string trimmed = std::string(platform::asciiTrim(text()));
    if (trimmed.empty() || !assistantApi_) return;
    SentryService::instance().captureUIEvent("VeskaMessageSent");
    assistantApi_->sendMessageStreaming(trimmed).ignore();
    buffer_->set_text("");
    if (params_.onVeskaActivity) params_.onVeskaActivity();
}

platform::Future<void> UnifiedMessageInput::showMediaPicker() {
    switch (params_.mode) {
    case UnifiedInputMode::chat: {
        auto showing = showChatMediaPicker();
        co_await std::move(showing);
        break;
    }
    case UnifiedInputMode::space: {
        auto showing = showSpacePostTypePicker();
        co_await std::move(showing);
        break;
    }
    case UnifiedInputMode::veska: {
        auto showing = showVeskaCasePicker();
        co_await std::move(showing);
        break;
    }
    }
}

platform::Future<void> UnifiedMessageInput::showChatMediaPicker() {
    auto alive = lifetime_.token();
    auto choosing = showMediaSourcePicker(*this, container_);
    auto choice = co_await std::move(choosing);
    if (!choice || !alive) co_return;
    if (choice->type == MediaType::cases || choice->type == MediaType::article) {
        if (!params_.chatId) co_return;
        auto picking = showPostablePicker(*this, container_, *choice->type, false, "Attach");
        auto post = co_await std::move(picking);
        if (!post || !*post || !alive) co_return;
        attachPost(*post);
        focusField();
        co_return;
    }
    ImagePickSource source;
    if (choice->source) {
        auto cloud = choice->source;
        source.kind = ImagePickSourceKind::file;
        source.pickFiles = [cloud](int max) { return cloud->pickImages(max); };
    } else {
        source.kind = ImagePickSourceKind::gallery;
    }
    auto picking = pickSingleImageFrom(*this, source);
    auto picked = co_await std::move(picking);
    if (!picked || !alive) co_return;
    attachImage(*picked);
}

platform::Future<void> UnifiedMessageInput::showSpacePostTypePicker() {
    auto alive = lifetime_.token();
    enum Choice { shareCase = 0, poll = 1 };
    Gtk::Window* top = dynamic_cast<Gtk::Window*>(get_toplevel());
    const int screenHeight = top ? top->get_height() : 900;
    const int height = std::clamp(screenHeight * 6 / 10, 300, 500);
    auto build = [height](std::shared_ptr<platform::DialogHandle<int>> handle) -> Gtk::Widget* {
        auto* sheet = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        sheet->set_name("space-post-type-picker");
        sheet->set_size_request(360, height);
        sheet->set_border_width(16);
        auto* handleBar = Gtk::make_managed<Gtk::Box>();
        handleBar->set_size_request(40, 4);
        handleBar->set_halign(Gtk::ALIGN_CENTER);
        handleBar->get_style_context()->add_class("composer-chip");
        sheet->pack_start(*handleBar, Gtk::PACK_SHRINK);
        std::weak_ptr<platform::DialogHandle<int>> weak = handle;
        auto row = [&](const char* name, const char* icon, const char* title, int value) {
            auto* b = Gtk::make_managed<Gtk::Button>();
            b->set_name(name);
            b->set_relief(Gtk::RELIEF_NONE);
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
            auto* image = Gtk::make_managed<Gtk::Image>();
            image->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
            line->pack_start(*image, Gtk::PACK_SHRINK);
            auto* label = Gtk::make_managed<Gtk::Label>(title);
            label->set_xalign(0);
            line->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
            auto* chevron = Gtk::make_managed<Gtk::Image>();
            chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
            line->pack_start(*chevron, Gtk::PACK_SHRINK);
            b->add(*line);
            a11y::setName(*b, title);
            b->signal_clicked().connect([weak, value] {
                if (auto h = weak.lock()) h->close(value);
            });
            sheet->pack_start(*b, Gtk::PACK_SHRINK);
        };
        row("space-post-type-share-case", "emblem-shared-symbolic", "Share Case", shareCase);
        row("space-post-type-poll", "view-list-symbolic", "Create Poll", poll);
        sheet->show_all();
        return sheet;
    };
    auto showing = platform::showBottomSheet<int>(*this, build);
    auto chosen = co_await std::move(showing);
    if (!chosen || !alive) co_return;
    auto pause = platform::delay(std::chrono::milliseconds(100));
    co_await std::move(pause);
    if (!alive) co_return;
    if (*chosen == shareCase) {
        auto picking = showPostablePicker(*this, container_, MediaType::cases, false, "Send");
        auto post = co_await std::move(picking);
        if (!post || !*post || !alive) co_return;
        auto sharing = sharePostableInSpace(*post);
        co_await std::move(sharing);
        co_return;
    }
    if (params_.spaceId) {
        auto polling = showCreatePollSheet(*this, container_, *params_.spaceId);
        (void)co_await std::move(polling);
    }
}

platform::Future<void> UnifiedMessageInput::showVeskaCasePicker() {
    auto alive = lifetime_.token();
    auto picking = showPostablePicker(*this, container_, MediaType::cases, false, "Add to chat");
    auto post = co_await std::move(picking);
    if (!post || !*post || !alive || !assistantApi_) co_return;
    assistantApi_->pinCase((*post)->id(), composerPostTitle(**post));
    focusField();
}

platform::Future<void> UnifiedMessageInput::onAIAssistant() {
    auto alive = lifetime_.token();
    std::string memberId;
    try {
        auto reading = platform::readFuture(container_, currentUIDAsyncProvider);
        memberId = co_await std::move(reading);
    } catch (...) {
    }
    if (!alive || memberId.empty()) co_return;
    if (buffer_->size() > 0) {
        SentryService::instance().captureUIEvent("AIAssistantButtonPressed");
        sendChatMessage().ignore();
    } else {
        CDialog{.title = "AI Assistant", .content = "Please enter a question for the AI dental assistant"}
            .show(*this)
            .ignore();
    }
    if (params_.onChatActivity) params_.onChatActivity();
}

}  // namespace quorvane
