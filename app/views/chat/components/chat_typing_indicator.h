#pragma once
// The line between a room's conversation and its composer that tells who
// else is typing; empty while nobody but the member is.
#include <gtkmm/label.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// "Ana is typing…", "Ana and Ben are typing…", "Someone is typing…" or
// "Several people are typing…" for the typists' first names (absent when
// their record is not loaded).
std::string typingLabel(const std::vector<std::optional<std::string>>& names);

class ChatTypingIndicator : public Gtk::Label {
public:
    ChatTypingIndicator(std::string chatId, std::string currentUserId);
    // Follows the room's typists and members from `container` (a hidden line
    // is never mapped, so its host starts it).
    void start(platform::ProviderContainer& container);

private:
    void refresh();
    platform::ProviderContainer* container_ = nullptr;
    std::string chatId_;
    std::string currentUserId_;
    bool started_ = false;
};

}  // namespace quorvane
