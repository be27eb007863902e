// 10,000 rows of one to ten lines (every fourth with a 40-pixel picture box)
// in the virtual list, then the same rows in a plain GtkListBox, in one
// window. Each list is scrolled top to bottom and back three times, one step
// per frame of the frame clock (400 pixels by default, about 24,000 pixels a
// second: a fast fling; --step changes it); a frame's time runs from the
// start the clock's timings give it to the end of its paint (the X server
// included).
// Prints p95 frame times, the time to the first painted screen, the resident
// memory after passes 1 and 3, and PASS/FAIL lines.
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/async/glib_event_loop.h"
#include "platform/ui/lazy_container.h"
#include "platform/ui/virtual_list.h"
#include "scroll_bench.h"

namespace {

using namespace quorvane::bench;

constexpr int kRows = 10000;
constexpr int kPasses = 3;

int linesOf(int i) { return 1 + (i * 7 + i / 10) % 10; }
bool hasPicture(int i) { return i % 4 == 0; }

Gtk::Widget* newRow(bool picture) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    box->set_border_width(6);
    if (picture) {
        auto* area = Gtk::make_managed<Gtk::DrawingArea>();
        area->set_size_request(40, 40);
        area->set_valign(Gtk::ALIGN_START);
        area->signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
            cr->set_source_rgb(0.55, 0.65, 0.8);
            cr->paint();
            return true;
        });
        box->pack_start(*area, Gtk::PACK_SHRINK);
    }
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_xalign(0);
    label->set_line_wrap(true);
    box->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    return box;
}

void fillRow(Gtk::Widget& row, int i) {
    auto* label = static_cast<Gtk::Label*>(static_cast<Gtk::Box&>(row).get_children().back());
    std::string text = "Row " + std::to_string(i);
    for (int line = 1; line < linesOf(i); ++line)
        text += "\nLine " + std::to_string(line) + " of a message in a thread about crowns and implants";
    label->set_text(text);
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    double step = stepOf(argc, argv);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "ui_list_bench needs a display\n");
        return 2;
    }
    Gtk::Main::init_gtkmm_internals();
    platform::GLibEventLoop loop;
    BenchWindow bench;
    GtkWidget *window = bench.window, *scrolled = bench.scrolled;
    FrameRecorder* frames = bench.frames;

    std::printf("ui_list_bench: %d rows, %d passes top to bottom and back, %.0f px a frame\n", kRows, kPasses, step);
    Result virt = run(window, scrolled, *frames, step, kPasses, []() {
        platform::VirtualList::RowBuilder builder;
        builder.typeOf = [](const std::string& key) { return hasPicture(std::stoi(key)) ? 1 : 0; };
        builder.create = [](int type) { return newRow(type == 1); };
        builder.bind = [](Gtk::Widget& row, const std::string& key) { fillRow(row, std::stoi(key)); };
        builder.estimatedHeight = [](int) { return 80.0; };
        auto* list = platform::VirtualList::create(builder);
        std::vector<std::string> keys;
        keys.reserve(kRows);
        for (int i = 0; i < kRows; ++i) keys.push_back(std::to_string(i));
        list->setKeys(std::move(keys));
        return list->gobj();
    });
    print("virtual list", virt);
    Result box = run(window, scrolled, *frames, step, kPasses, []() {
        GtkWidget* listBox = gtk_list_box_new();
        for (int i = 0; i < kRows; ++i) {
            Gtk::Widget* row = newRow(hasPicture(i));
            fillRow(*row, i);
            gtk_container_add(GTK_CONTAINER(listBox), row->gobj());
        }
        return listBox;
    });
    print("GtkListBox", box);

    bool ok = true;
    ok &= verdict(virt.p95Ms <= box.p95Ms && virt.p95Ms < 16.0,
                  "virtual list p95 frame time no worse than the list box's and under 16 ms");
    ok &= verdict(virt.firstScreenMs * 20 < box.firstScreenMs,
                  "virtual list first screen under a twentieth of the list box's build");
    ok &= verdict(std::abs(virt.residentAfterPass.back() - virt.residentAfterPass.front()) <= virt.residentAfterPass.front() * 0.05,
                  "virtual list resident memory after pass 3 within 5 % of pass 1");
    return ok ? 0 : 1;
}
