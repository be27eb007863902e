#include "app/views/chat/components/message_bubble.h"

#include <algorithm>

#include "app/views/chat/components/ai_message_box.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/widgets/quorvane/accessibility.h"

namespace quorvane {

namespace {

constexpr const char* kBubbleCss =
    ".chat-own-bubble { background-color: @primary_container; color: @on_primary_container;"
    " border-radius: 16px; padding: 10px 14px; }\n"
    ".chat-own-bubble label { color: @on_primary_container; }\n"
    ".chat-bubble-status { font-size: 11px; color: @on_surface_variant; }\n";

}  // namespace

BubbleWidthCap::BubbleWidthCap(int maxWidth, bool atEnd) : maxWidth_(maxWidth), atEnd_(atEnd) {
    set_hexpand(true);
}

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

std::string MessageBubble::statusText(MessageStatus status) {
    switch (MessageStatus::Value(status)) {
        case MessageStatus::sending: return "Sending";
        case MessageStatus::failed: return "Not sent";
        case MessageStatus::sent: break;
    }
    return "Sent";
}

MessageBubble::MessageBubble(Params params) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2), params_(std::move(params)) {
    installScreenStyleOnce("chat-message-bubble", kBubbleCss);
    set_name("message-bubble-" + params_.message.id);
    set_margin_bottom(8);
    const bool answer = params_.message.messageType == MessageType::ai;
    if (answer) {
        answer_ = Gtk::make_managed<AIMessageBox>(AIMessageBox::Params{params_.message.message, params_.regenerate,
                                                                      params_.regenerateDeeper, params_.meta,
                                                                      params_.typing, params_.streaming});
        answer_->set_halign(Gtk::ALIGN_FILL);
        pack_start(*answer_, Gtk::PACK_SHRINK);
        return;
    }
    cap_ = Gtk::make_managed<BubbleWidthCap>(params_.maxOwnWidth, params_.isOwn);
    auto* bubble = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    bubble->get_style_context()->add_class(params_.isOwn ? "chat-own-bubble" : "chat-other-bubble");
    text_ = Gtk::make_managed<Gtk::Label>(params_.message.message);
    text_->set_name("message-bubble-text");
    text_->set_line_wrap(true);
    text_->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    text_->set_xalign(0);
    text_->set_selectable(true);
    text_->get_style_context()->add_class("text-body-large");
    bubble->pack_start(*text_, Gtk::PACK_SHRINK);
    cap_->add(*bubble);
    pack_start(*cap_, Gtk::PACK_SHRINK);
    if (params_.isOwn) {
        status_ = Gtk::make_managed<Gtk::Label>(statusText(params_.message.status));
        status_->set_name("message-bubble-status");
        status_->get_style_context()->add_class("chat-bubble-status");
        status_->set_halign(Gtk::ALIGN_END);
        pack_start(*status_, Gtk::PACK_SHRINK);
    }
}

void MessageBubble::update(Params params) {
    params_ = std::move(params);
    if (answer_) {
        answer_->update(AIMessageBox::Params{params_.message.message, params_.regenerate, params_.regenerateDeeper,
                                             params_.meta, params_.typing, params_.streaming});
        return;
    }
    if (text_ && text_->get_text().raw() != params_.message.message) text_->set_text(params_.message.message);
    if (status_) status_->set_text(statusText(params_.message.status));
    if (cap_) cap_->setMaxWidth(params_.maxOwnWidth);
}

}  // namespace quorvane
