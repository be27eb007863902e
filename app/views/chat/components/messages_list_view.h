#pragma once
// A list of chat messages, newest at the bottom, built only near the
// viewport: each message drawn by the caller's item builder, one row per
// message id that keeps its place while messages arrive above or below,
// and a line for each day. Used by the assistant's conversation and by the
// development room page.
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <string>
#include <vector>

#include "app/models/chat/chat_records.h"
#include "app/views/chat/components/messages_list_order.h"

namespace platform {
class VirtualList;
}

namespace quorvane {

// A Markdown answer as a screen reader should say it: the words without
// the marks, its lines joined.
std::string messagesSpokenMarkdown(const std::string& markdown);

class MessagesListView : public Gtk::ScrolledWindow {
public:
    // Draws one message; the widget is managed and belongs to its row.
    using ItemBuilder = std::function<Gtk::Widget*(const Message&)>;

    explicit MessagesListView(ItemBuilder itemBuilder, std::string accessibleName = "Messages");

    // The messages to show, in any order.
    void setMessages(std::vector<Message> messages);
    // Draws every message's row again (built rows at once, the others when
    // they are built).
    void rebuildItems();
    // Shows another message in a row's drawn widget in place, when it can
    // (true); otherwise the row is drawn anew by the item builder.
    using ItemUpdater = std::function<bool(Gtk::Widget& drawn, const Message&)>;
    void setItemUpdater(ItemUpdater updater) { itemUpdater_ = std::move(updater); }
    // Sorts messages by how they are drawn (0 and up): a row that leaves the
    // view is reused only for a message of the same kind, which the item
    // updater can then show in place. Set it before the messages.
    using ItemKind = std::function<int(const Message&)>;
    void setItemKind(ItemKind kind) { itemKind_ = std::move(kind); }
    // Runs when the reader comes near the oldest message.
    void setOnNearStart(std::function<void()> callback);
    // Room kept free below the newest message, for what floats over the
    // list's end (the floating launcher); 0 for none.
    void setEndSpace(int pixels);
    int endSpace() const { return endSpace_; }
    // Shows the newest message with the room kept below it.
    void scrollToEnd();

    const MessagesListOrder& order() const { return order_; }
    platform::VirtualList& list() { return *list_; }
    // "Today", "Yesterday" or the date.
    static std::string dayLineText(const platform::CivilDate& day, const platform::CivilDate& today);

private:
    void bindRow(Gtk::Widget& row, const std::string& key);
    std::vector<std::string> rowKeys() const;

    ItemBuilder itemBuilder_;
    ItemUpdater itemUpdater_;
    ItemKind itemKind_;
    MessagesListOrder order_;
    platform::VirtualList* list_ = nullptr;
    int endSpace_ = 0;
};

}  // namespace quorvane
