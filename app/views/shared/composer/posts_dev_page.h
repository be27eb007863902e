#pragma once
// A development page that shows the post tiles and the composer before
// the screens that host them: tiles of the loaded posts, the composer of
// the Endodontics Forum (space mode), of the member's most recent room
// (chat mode, with what its sends are doing) and of the assistant.
#include <gtkmm/scrolledwindow.h>

#include <optional>
#include <string>

#include "platform/async/lifetime.h"

namespace Gtk {
class Box;
class Label;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class UnifiedMessageInput;

class PostsDevPage : public Gtk::ScrolledWindow {
public:
    // The local backend's Endodontics Forum, which the demo member is in.
    static constexpr const char* kSpaceId = "725cacef-a2f0-8eb0-b592-da639ea718ae";

    explicit PostsDevPage(platform::ProviderContainer* container);
    ~PostsDevPage() override;

    UnifiedMessageInput* spaceComposer() const { return space_; }
    UnifiedMessageInput* chatComposer() const { return chat_; }
    const std::optional<std::string>& chatId() const { return chatId_; }
    // "Room: sending 1, failed 0".
    std::string chatStatus() const;

protected:
    void on_map() override;

private:
    void start(platform::ProviderContainer& container);
    void openRoom(const std::string& id, const std::string& name);

    platform::ProviderContainer* container_ = nullptr;
    Gtk::Box* column_ = nullptr;
    Gtk::Box* tiles_ = nullptr;
    Gtk::Box* chatBox_ = nullptr;
    Gtk::Label* chatStatus_ = nullptr;
    UnifiedMessageInput* space_ = nullptr;
    UnifiedMessageInput* chat_ = nullptr;
    std::optional<std::string> chatId_;
    bool started_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
