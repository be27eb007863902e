#include "app/views/chat/components/messages_list_view.h"

#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <map>

#include "platform/async/event_loop.h"
#include "platform/time/date_format.h"
#include "platform/time/date_time.h"
#include "platform/ui/virtual_list.h"

namespace quorvane {

namespace {

constexpr int kDayLineRow = 0;
constexpr int kMessageRow = 1;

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

MessagesListView::MessagesListView(ItemBuilder itemBuilder, std::string accessibleName)
    : itemBuilder_(std::move(itemBuilder)) {
    set_name("messages-list-view");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    platform::VirtualList::RowBuilder b;
    b.typeOf = [this](const std::string& key) {
        if (key.rfind("day:", 0) == 0) return kDayLineRow;
        const Message* m = itemKind_ ? order_.messageOf(key) : nullptr;
        return m ? kMessageRow + std::max(0, itemKind_(*m)) : kMessageRow;
    };
    b.create = [](int) -> Gtk::Widget* { return Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL); };
    b.bind = [this](Gtk::Widget& row, const std::string& key) { bindRow(row, key); };
    b.estimatedHeight = [](int type) { return type == kDayLineRow ? 32.0 : 64.0; };
    b.accessibleName = [this](const std::string& key) -> std::string {
        if (const Message* m = order_.messageOf(key)) {
            // A photo's or a shared post's message field holds an id, not words.
            switch (MessageType::Value(m->messageType)) {
                case MessageType::image: return "Photo";
                case MessageType::postable: return "Shared post";
                case MessageType::text:
                case MessageType::ai: return m->message.empty() ? std::string("Message") : m->message;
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
    return keys;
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
