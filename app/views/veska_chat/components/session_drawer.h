#pragma once
// The assistant's conversation history: the member's sessions under day
// headings, a filter field, "New chat", and a menu on each conversation to
// rename or delete it. Shown as the assistant page's side pane and inside
// its drawer; every change goes through the conversation controller.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stack.h>

#include <functional>
#include <optional>
#include <string>

#include "app/views/veska_chat/components/veska_session_summary.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

struct VeskaChatState;

class VeskaSessionList : public Gtk::Box {
public:
    struct Options {
        // Runs after a conversation or "New chat" was picked.
        std::function<void()> onSelected{};
        // Re-reads the sessions once the list has been drawn.
        bool refreshOnOpen = false;
    };

    VeskaSessionList(platform::ProviderContainer& container, Options options);
    ~VeskaSessionList() override;

    Gtk::Entry& filterField() { return filter_; }
    Gtk::Button& newChatButton() { return newChat_; }
    Gtk::ListBox& rows() { return list_; }
    // The text shown when there are no rows ("" while rows show).
    std::string emptyText() const;

    // Element names.
    static std::string rowName(const std::string& sessionId);
    static std::string menuName(const std::string& sessionId);

    // The rename and delete of one session, as the row's menu runs them.
    platform::Future<void> renameFromMenu(nlohmann::ordered_json session);
    platform::Future<void> deleteFromMenu(nlohmann::ordered_json session);

private:
    void onState(const VeskaChatState& state);
    void rebuild();
    Gtk::Widget* sessionRow(const nlohmann::ordered_json& session, bool active);
    void openMenu(Gtk::Widget& anchor, const nlohmann::ordered_json& session);

    platform::ProviderContainer& container_;
    Options options_;
    VeskaSessions sessions_;
    std::optional<std::string> openSessionId_;
    bool shown_ = false;

    Gtk::Label heading_;
    Gtk::Button newChat_;
    Gtk::Entry filter_;
    Gtk::Separator divider_;
    Gtk::Stack body_;
    Gtk::ScrolledWindow scroll_;
    Gtk::ListBox list_;
    Gtk::Label empty_;
    platform::WidgetLifetime lifetime_;
};

// The page's drawer: the list, refreshed at every opening, closing itself
// when something was picked.
class VeskaSessionDrawer : public Gtk::Box {
public:
    VeskaSessionDrawer(platform::ProviderContainer& container, std::function<void()> close);
    VeskaSessionList& list() { return *list_; }

private:
    VeskaSessionList* list_;
};

}  // namespace quorvane
