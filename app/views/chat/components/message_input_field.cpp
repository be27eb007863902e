#include "app/views/chat/components/message_input_field.h"

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <algorithm>
#include <vector>

#include "app/services/import/pick_single_image.h"
#include "app/views/chat/components/image_preview_sheet.h"
#include "app/views/chat/components/media_source_picker.h"
#include "app/views/chat/components/postable_picker.h"
#include "app/views/photo/composer_image_drop_target.h"
#include "app/views/shared/widgets/small_views.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/base/ascii.h"

namespace quorvane {

namespace {

Gtk::Button* composerRoundButton(const char* icon, const char* name, const char* label) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_name(name);
    b->get_style_context()->add_class("circular");
    b->set_valign(Gtk::ALIGN_END);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    b->add(*image);
    a11y::setName(*b, label);
    b->set_tooltip_text(label);
    return b;
}

// Tab goes attach, text, send, as they are drawn. Left to the container,
// Tab sorts by height first, and the text box, taller than the buttons
// aligned to the bottom, would come before the attach button.
class ComposerRow : public Gtk::Box {
public:
    ComposerRow() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {}

protected:
    bool on_focus(Gtk::DirectionType direction) override {
        if (direction != Gtk::DIR_TAB_FORWARD && direction != Gtk::DIR_TAB_BACKWARD) return Gtk::Box::on_focus(direction);
        std::vector<Gtk::Widget*> children = get_children();
        if (direction == Gtk::DIR_TAB_BACKWARD) std::reverse(children.begin(), children.end());
        auto it = children.begin();
        if (Gtk::Widget* current = get_focus_child()) {
            it = std::find(children.begin(), children.end(), current);
            if (it == children.end()) return Gtk::Box::on_focus(direction);
            if ((*it)->child_focus(direction)) return true;
            ++it;
        }
        for (; it != children.end(); ++it)
            if ((*it)->get_visible() && (*it)->is_sensitive() && (*it)->child_focus(direction)) return true;
        return false;
    }
};

}  // namespace

MessageInputField::MessageInputField(platform::ProviderContainer& container, Params params)
    : Glib::ObjectBase("QuorvaneMessageInputField"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container),
      params_(std::move(params)), buffer_(params_.textController ? params_.textController : Gtk::TextBuffer::create()) {
    set_name("message-input-field");
    auto* row = Gtk::make_managed<ComposerRow>();
    row->set_border_width(6);
    attach_ = composerRoundButton("list-add-symbolic", "composer-attach", "Attach media");
    attach_->signal_clicked().connect([this] { openAttachMenu().ignore(); });
    row->pack_start(*attach_, Gtk::PACK_SHRINK);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_shadow_type(Gtk::SHADOW_IN);
    scroller->set_propagate_natural_height(true);
    // One line growing to three, then it scrolls.
    scroller->set_min_content_height(24);
    scroller->set_max_content_height(66);
    scroller->get_style_context()->add_class("composer-box");
    text_ = Gtk::make_managed<Gtk::TextView>(buffer_);
    text_->set_name("composer-text");
    text_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    text_->set_accepts_tab(false);
    text_->set_left_margin(8);
    text_->set_top_margin(4);
    text_->set_bottom_margin(4);
    text_->set_tooltip_text("Type a message (optional)");
    a11y::setName(*text_, "Type a message (optional)");
    scroller->add(*text_);
    row->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    send_ = composerRoundButton("mail-send-symbolic", "composer-send", "Send message");
    send_->signal_clicked().connect([this] {
        if (params_.onSend) params_.onSend();
    });
    row->pack_start(*send_, Gtk::PACK_SHRINK);
    auto* listener = Gtk::make_managed<EnterToSendListener>(*row);
    auto* drop = Gtk::make_managed<ComposerImageDropTarget>(*listener, [this](PickedFile file) { attachImage(std::move(file)).ignore(); });
    pack_start(*drop, Gtk::PACK_SHRINK);
    changed_ = buffer_->signal_changed().connect([this] { refresh(); });
    show_all();
    refresh();
}

MessageInputField::~MessageInputField() {
    changed_.disconnect();
    lifetime_.end();
}

bool MessageInputField::userCanSendMessage() const {
    return !platform::asciiTrim(buffer_->get_text().raw()).empty() || imageFile_.has_value() || params_.hasAttachment;
}

void MessageInputField::setHasAttachment(bool on) {
    params_.hasAttachment = on;
    refresh();
}

void MessageInputField::refresh() {
    auto style = send_->get_style_context();
    if (userCanSendMessage()) {
        style->add_class("suggested-action");
        style->remove_class("dim-label");
    } else {
        style->remove_class("suggested-action");
        style->add_class("dim-label");
    }
}

void MessageInputField::updateImageFile(PickedFile file) {
    imageFile_ = std::move(file);
    refresh();
}

platform::Future<void> MessageInputField::attachImage(PickedFile file) {
    auto alive = lifetime_.token();
    // Held only once confirmed: an image closed in the preview never
    // reaches the host, so the button does not claim it will be sent.
    auto previewing = showImagePreview(*this, file, params_.chatName, [this, alive](PickedFile confirmed) {
        if (!alive) return;
        updateImageFile(confirmed);
        if (params_.onImageSelected) params_.onImageSelected(std::move(confirmed));
    });
    (void)co_await std::move(previewing);
}

platform::Future<void> MessageInputField::openAttachMenu() {
    auto alive = lifetime_.token();
    auto choosing = showMediaSourcePicker(*this, container_);
    auto choice = co_await std::move(choosing);
    if (!choice || !alive) co_return;
    if (choice->type == MediaType::cases || choice->type == MediaType::article) {
        auto picking = showPostablePicker(*this, container_, *choice->type, true, "Send");
        auto post = co_await std::move(picking);
        if (!post || !*post || !alive) co_return;
        if (params_.onPostableSelected) params_.onPostableSelected(*post);
        co_return;
    }
    ImagePickSource source;
    if (choice->source) {
        auto cloud = choice->source;
        source.kind = ImagePickSourceKind::file;
        source.pickFiles = [cloud](int max) { return cloud->pickImages(max); };
    } else {
        source.kind = choice->type == MediaType::camera ? ImagePickSourceKind::camera : ImagePickSourceKind::gallery;
    }
    auto picking = pickSingleImageFrom(*this, source);
    auto picked = co_await std::move(picking);
    if (!picked || !alive) co_return;
    auto attaching = attachImage(*picked);
    co_await std::move(attaching);
}

RecipientHint::RecipientHint() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6) {
    set_name("recipient-hint");
    get_style_context()->add_class("error");
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("dialog-information-symbolic", Gtk::ICON_SIZE_MENU);
    icon->get_style_context()->add_class("error");
    pack_start(*icon, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(kText);
    text->set_xalign(0);
    text->set_line_wrap(true);
    text->get_style_context()->add_class("error");
    pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    a11y::setLiveRegion(*this);
    a11y::setName(*this, kText);
    show_all();
}

}  // namespace quorvane
