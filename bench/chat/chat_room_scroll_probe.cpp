// The room page's conversation holding 5,000 loaded messages (the message
// list with a bubble per message: both sides, the delivery state under the
// member's own, a day line every 50) against the kit's virtual list holding
// 5,000 plain labels, in one window. Each is scrolled top to bottom and back
// three times, one step per frame (400 pixels by default; --step changes
// it). Prints p95 frame times and PASS when the room's p95 is within 1.25x
// of the labels'.
#include <gtk/gtk.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/views/chat/components/message_bubble.h"
#include "app/views/chat/components/messages_list_view.h"
#include "bench/ui/scroll_bench.h"
#include "platform/async/glib_event_loop.h"
#include "platform/time/date_time.h"
#include "platform/ui/virtual_list.h"

namespace {

using namespace quorvane::bench;

constexpr int kMessages = 5000;
constexpr int kPasses = 3;

std::string textOf(int i) {
    std::string text = "Message " + std::to_string(i + 1) + " about the margins on that crown prep";
    for (int k = 0; k < i % 4; ++k) text += ", and the distal contact that still looks a little short";
    return text;
}

std::vector<quorvane::Message> roomMessages() {
    std::vector<quorvane::Message> out;
    out.reserve(kMessages);
    const platform::DateTime start = platform::DateTime::utc(2024, 1, 1, 9);
    for (int i = 0; i < kMessages; ++i) {
        quorvane::Message m;
        m.id = "m" + std::to_string(i);
        m.chatId = "room";
        m.creatorId = i % 2 == 0 ? "me" : "marcus";
        m.message = textOf(i);
        m.messageType = quorvane::MessageType::text;
        // 50 a day, ten minutes apart.
        m.createdAt = start.addDays(i / 50).add(std::chrono::seconds((i % 50) * 600));
        out.push_back(std::move(m));
    }
    return out;
}

// Scrolls the adjustment of `scrolled` as the shared harness does and
// returns the p95 frame time.
Result scroll(GtkWidget* window, GtkWidget* scrolled, FrameRecorder& frames, double step) {
    Result r;
    for (int i = 0; i < 5; ++i) frames.waitForPaint(window);
    Scroller s{gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled)), step, kPasses};
    frames.frames.clear();
    frames.recording = true;
    gtk_widget_add_tick_callback(scrolled, &Scroller::tick, &s, nullptr);
    while (!s.done) g_main_context_iteration(nullptr, TRUE);
    frames.recording = false;
    r.p95Ms = p95(frames.frames);
    r.frames = frames.frames.size();
    r.residentAfterPass = s.residentAfterPass;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const double step = stepOf(argc, argv);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "chat_room_scroll_bench needs a display\n");
        return 2;
    }
    Gtk::Main::init_gtkmm_internals();
    platform::GLibEventLoop loop;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 900, 800);
    GtkWidget* holder = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window), holder);
    gtk_widget_show_all(window);
    auto recorder = std::make_unique<FrameRecorder>(window);
    FrameRecorder& frames = *recorder;
    for (int i = 0; i < 3; ++i) frames.waitForPaint(window);
    std::printf("chat_room_scroll_bench: %d messages, %d passes top to bottom and back, %.0f px a frame\n", kMessages,
                kPasses, step);

    // The kit's virtual list of plain labels, anchored at the bottom as the room is.
    GtkWidget* plainScroll = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(plainScroll), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    {
        platform::VirtualList::RowBuilder b;
        b.typeOf = [](const std::string&) { return 0; };
        b.create = [](int) -> Gtk::Widget* {
            auto* l = Gtk::make_managed<Gtk::Label>();
            l->set_xalign(0);
            l->set_line_wrap(true);
            return l;
        };
        b.bind = [](Gtk::Widget& row, const std::string& key) {
            static_cast<Gtk::Label&>(row).set_text(textOf(std::stoi(key)));
        };
        b.estimatedHeight = [](int) { return 64.0; };
        platform::VirtualList::Options o;
        o.bottomAnchored = true;
        auto* list = platform::VirtualList::create(std::move(b), o);
        std::vector<std::string> keys;
        for (int i = 0; i < kMessages; ++i) keys.push_back(std::to_string(i));
        list->setKeys(std::move(keys));
        gtk_container_add(GTK_CONTAINER(plainScroll), list->widget().gobj());
    }
    gtk_box_pack_start(GTK_BOX(holder), plainScroll, TRUE, TRUE, 0);
    gtk_widget_show_all(plainScroll);
    const Result plain = scroll(window, plainScroll, frames, step);
    print("plain labels", plain);
    gtk_widget_destroy(plainScroll);

    // The room's conversation: the message list with its bubbles, wired as
    // the room page wires it.
    auto sizes = std::make_shared<quorvane::BubbleTextSizes>();
    auto paramsOf = [sizes](const quorvane::Message& m) {
        quorvane::MessageBubble::Params p;
        p.message = m;
        p.isOwn = m.creatorId == "me";
        p.textSizes = sizes;
        return p;
    };
    auto* room = Gtk::make_managed<quorvane::MessagesListView>([paramsOf](const quorvane::Message& m) -> Gtk::Widget* {
        return Gtk::make_managed<quorvane::MessageBubble>(paramsOf(m));
    });
    room->setItemKind([paramsOf](const quorvane::Message& m) { return quorvane::MessageBubble::rowKind(paramsOf(m)); });
    room->setItemUpdater([paramsOf](Gtk::Widget& drawn, const quorvane::Message& m) {
        auto* bubble = dynamic_cast<quorvane::MessageBubble*>(&drawn);
        return bubble && bubble->showInPlace(paramsOf(m));
    });
    room->setMessages(roomMessages());
    gtk_box_pack_start(GTK_BOX(holder), GTK_WIDGET(room->gobj()), TRUE, TRUE, 0);
    gtk_widget_show_all(GTK_WIDGET(room->gobj()));
    const Result bubbles = scroll(window, GTK_WIDGET(room->gobj()), frames, step);
    print("room bubbles", bubbles);

    const bool ok = verdict(bubbles.p95Ms <= plain.p95Ms * 1.25,
                            "room p95 frame time within 1.25x of the plain labels' in the same run");
    recorder.reset();
    gtk_widget_destroy(window);
    return ok ? 0 : 1;
}
