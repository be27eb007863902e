#include "app/views/chat/components/chat_typing_indicator.h"

#include "app/services/realtime/realtime_chat_typing.h"
#include "app/views/chat/providers/chat_members.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

std::string typistFirstName(const std::string& text) { return text.substr(0, text.find(' ')); }

}  // namespace

std::string typingLabel(const std::vector<std::optional<std::string>>& names) {
    std::vector<std::string> present;
    for (const auto& n : names)
        if (n && !n->empty()) present.push_back(*n);
    if (names.size() == 1) return present.size() == 1 ? present[0] + " is typing\u2026" : "Someone is typing\u2026";
    if (names.size() == 2 && present.size() == 2) return present[0] + " and " + present[1] + " are typing\u2026";
    return "Several people are typing\u2026";
}

ChatTypingIndicator::ChatTypingIndicator(std::string chatId, std::string currentUserId)
    : chatId_(std::move(chatId)), currentUserId_(std::move(currentUserId)) {
    a11y::setKey(*this, "chat-typing-indicator");
    set_xalign(0);
    set_ellipsize(Pango::ELLIPSIZE_END);
    set_single_line_mode(true);
    set_margin_start(16);
    get_style_context()->add_class("dim-label");
    a11y::setLiveRegion(*this);
    set_no_show_all(true);
    hide();
}

void ChatTypingIndicator::start(platform::ProviderContainer& container) {
    if (started_) return;
    started_ = true;
    container_ = &container;
    platform::ProviderContainer* c = container_;
    platform::ProviderBinding::watch(*this, *c, chatTypingUserIdsProvider(chatId_),
                                     [this](const std::vector<std::string>&) { refresh(); });
    platform::ProviderBinding::watch(*this, *c, chatMembersProvider(chatId_),
                                     [this](const platform::AsyncValue<std::vector<UserModel>>&) { refresh(); });
}

void ChatTypingIndicator::refresh() {
    platform::ProviderContainer* c = container_;
    if (!c) return;
    std::vector<std::string> ids = platform::read(*c, chatTypingUserIdsProvider(chatId_));
    std::erase(ids, currentUserId_);
    if (ids.empty()) {
        set_text("");
        hide();
        return;
    }
    const auto members = platform::read(*c, chatMembersProvider(chatId_));
    const std::vector<UserModel> none;
    const std::vector<UserModel>& known = members.valueOrNull() ? *members.valueOrNull() : none;
    std::vector<std::optional<std::string>> names;
    for (const std::string& id : ids) {
        std::optional<std::string> name;
        for (const UserModel& m : known)
            if (m.id && *m.id == id) {
                name = typistFirstName(m.displayName());
                break;
            }
        names.push_back(std::move(name));
    }
    const std::string text = typingLabel(names);
    if (get_text().raw() != text) {
        set_text(text);
        a11y::announce(*this, text);
    }
    show();
}

}  // namespace quorvane
