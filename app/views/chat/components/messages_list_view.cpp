#include "app/views/chat/components/messages_list_view.h"

#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <map>

#include "platform/async/event_loop.h"
#include "platform/base/ascii.h"
#include "platform/time/date_format.h"
#include "platform/time/date_time.h"
#include "platform/ui/virtual_list.h"

namespace quorvane {

namespace {

constexpr int kDayLineRow = 0;
constexpr int kMessageRow = 1;
// Past every message kind.
constexpr int kEndSpaceRow = 1000;
constexpr const char* kEndSpaceKey = "messages-end-space";

platform::CivilDate localToday() {
    return platform::DateTime::fromWallTime(platform::EventLoop::current().wallNow(), false).date();
}

}  // namespace

std::string MessagesListView::dayLineText(const platform::CivilDate& day, const platform::CivilDate& today) {
    if (day == today) return "Today";
    if (day == today.addDays(-1)) return "Yesterday";
    const platform::DateTime noon = platform::DateTime::local(day.year(), day.month(), day.day(), 12);
    return platform::formatDateSkeleton(noon, day.year() == today.year() ? "EEEMMMd" : "yMMMd");
}

std::string messagesSpokenMarkdown(const std::string& markdown) {
    std::string out;
    std::size_t start = 0;
    while (start <= markdown.size()) {
        std::size_t end = markdown.find('\n', start);
        if (end == std::string::npos) end = markdown.size();
        std::string line = markdown.substr(start, end - start);
        start = end + 1;
        // Block markers: headings, quotes, bullets, numbers, rules.
        line = platform::asciiTrim(line);
        if (line.empty()) continue;
        if (line.find_first_not_of("-*_= ") == std::string::npos) continue;
        while (!line.empty() && (line[0] == '#' || line[0] == '>')) line.erase(0, 1);
        if (line.size() > 1 && (line[0] == '-' || line[0] == '*' || line[0] == '+') && line[1] == ' ') line.erase(0, 2);
        std::size_t digits = 0;
        while (digits < line.size() && g_ascii_isdigit(line[digits])) ++digits;
        if (digits > 0 && digits + 1 < line.size() && (line[digits] == '.' || line[digits] == ')') && line[digits + 1] == ' ')
            line.erase(0, digits + 2);
        // Inline marks: emphasis, code, and a link's text without its address.
        std::string plain;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '*' || c == '`' || (c == '_' && (i + 1 < line.size() && line[i + 1] == '_'))) continue;
            if (c == '_' && (i == 0 || line[i - 1] == ' ' || i + 1 == line.size() || line[i + 1] == ' ')) continue;
            if (c == ']' && i + 1 < line.size() && line[i + 1] == '(') {
                const std::size_t close = line.find(')', i + 2);
                if (close != std::string::npos) {
                    i = close;
                    continue;
                }
            }
            if (c == '[') continue;
            plain += c;
        }
        const std::string spoken = platform::asciiTrim(plain);
        if (spoken.empty()) continue;
        if (!out.empty()) out += ' ';
        out += spoken;
    }
    return out;
}

MessagesListView::MessagesListView(ItemBuilder itemBuilder, std::string accessibleName)
    : itemBuilder_(std::move(itemBuilder)) {
    set_name("messages-list-view");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    platform::VirtualList::RowBuilder b;
    b.typeOf = [this](const std::string& key) {
        if (key == kEndSpaceKey) return kEndSpaceRow;
        if (key.rfind("day:", 0) == 0) return kDayLineRow;
        const Message* m = itemKind_ ? order_.messageOf(key) : nullptr;
        return m ? kMessageRow + std::max(0, itemKind_(*m)) : kMessageRow;
    };
    b.create = [](int) -> Gtk::Widget* { return Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL); };
    b.bind = [this](Gtk::Widget& row, const std::string& key) { bindRow(row, key); };
    b.estimatedHeight = [this](int type) {
        if (type == kEndSpaceRow) return static_cast<double>(endSpace_);
        return type == kDayLineRow ? 32.0 : 64.0;
    };
    b.accessibleName = [this](const std::string& key) -> std::string {
        if (key == kEndSpaceKey) return {};
        if (const Message* m = order_.messageOf(key)) {
            // A photo's or a shared post's message field holds an id, not words.
            switch (MessageType::Value(m->messageType)) {
                case MessageType::image: return "Photo";
                case MessageType::postable: return "Shared post";
                case MessageType::ai: {
                    // Read as the answer shows, not as its Markdown source.
                    const std::string spoken = messagesSpokenMarkdown(m->message);
                    return spoken.empty() ? std::string("Message") : spoken;
                }
                case MessageType::text: return m->message.empty() ? std::string("Message") : m->message;
                default: return "Message";
            }
        }
        for (const auto& row : order_.rows())
            if (row.key == key) return dayLineText(row.day, localToday());
        return key;
    };
    platform::VirtualList::Options o;
    o.bottomAnchored = true;
    o.accessibleName = std::move(accessibleName);
    list_ = platform::VirtualList::create(std::move(b), o);
    add(list_->widget());
    // A click on the list takes the keyboard focus away from the composer.
    add_events(Gdk::BUTTON_PRESS_MASK);
    signal_button_press_event().connect(
        [this](GdkEventButton*) {
            if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
            return false;
        },
        false);
    show_all();
}

void MessagesListView::bindRow(Gtk::Widget& row, const std::string& key) {
    auto& box = static_cast<Gtk::Box&>(row);
    if (key == kEndSpaceKey) {
        box.set_name(key);
        box.set_size_request(-1, endSpace_);
        return;
    }
    const Message* m = order_.messageOf(key);
    if (m && itemUpdater_) {
        const auto children = box.get_children();
        if (children.size() == 1 && itemUpdater_(*children.front(), *m)) {
            box.set_name(key);
            return;
        }
    }
    for (Gtk::Widget* c : box.get_children()) gtk_widget_destroy(GTK_WIDGET(c->gobj()));
    box.set_name(key);
    if (m) {
        if (Gtk::Widget* drawn = itemBuilder_ ? itemBuilder_(*m) : nullptr) box.pack_start(*drawn, Gtk::PACK_SHRINK);
    } else {
        for (const auto& r : order_.rows()) {
            if (r.key != key) continue;
            auto* line = Gtk::make_managed<Gtk::Label>(dayLineText(r.day, localToday()));
            line->set_name("messages-day-line");
            line->get_style_context()->add_class("dim-label");
            line->set_margin_top(8);
            line->set_margin_bottom(8);
            box.pack_start(*line, Gtk::PACK_SHRINK);
            break;
        }
    }
    box.show_all();
}

std::vector<std::string> MessagesListView::rowKeys() const {
    std::vector<std::string> keys;
    keys.reserve(order_.rows().size());
    for (const auto& r : order_.rows()) keys.push_back(r.key);
    if (endSpace_ > 0) keys.push_back(kEndSpaceKey);
    return keys;
}

void MessagesListView::scrollToEnd() {
    const auto& keys = list_->keys();
    if (!keys.empty()) list_->scrollToKey(keys.back(), 1.0);
}

void MessagesListView::setEndSpace(int pixels) {
    pixels = std::max(0, pixels);
    if (pixels == endSpace_) return;
    const bool keysChange = (pixels > 0) != (endSpace_ > 0);
    endSpace_ = pixels;
    if (keysChange)
        list_->setKeys(rowKeys());
    else
        list_->update(kEndSpaceKey);
}

void MessagesListView::setMessages(std::vector<Message> messages) {
    std::map<std::string, Message> before;
    for (const Message& m : order_.messages()) before.emplace(m.id, m);
    const bool reordered = order_.update(std::move(messages));
    if (reordered) list_->setKeys(rowKeys());
    // Rows whose message changed (text, status, photo) draw it again.
    for (const Message& m : order_.messages()) {
        auto it = before.find(m.id);
        if (it != before.end() && !(it->second == m)) list_->update(MessagesListOrder::rowKeyOf(m.id));
    }
}

void MessagesListView::rebuildItems() {
    for (const Message& m : order_.messages()) list_->update(MessagesListOrder::rowKeyOf(m.id));
}

void MessagesListView::setOnNearStart(std::function<void()> callback) { list_->setLoadMore(200, std::move(callback)); }

}  // namespace quorvane
