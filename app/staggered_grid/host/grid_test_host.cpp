#include "app/staggered_grid/host/grid_test_host.h"

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <cmath>
#include <string>

namespace quorvane::staggered_grid::testing {

namespace {

const char* const kWords[] = {"Crown prep on a lower molar, margins look clean",
                              "Second opinion on this periapical lesion?",
                              "Immediate implant placement with a provisional",
                              "Composite veneers after ortho, six-month follow-up",
                              "Root canal retreatment, calcified canals"};

}  // namespace

bool isPictureTile(int index) { return index % 3 == 1; }
int textLinesOf(int index) { return 1 + (index * 7 + index / 5) % 9; }
double pictureHeightOf(int index) { return 120 + (index * 37) % 160; }

std::string tileAccessibleName(int index) {
    return (isPictureTile(index) ? "Case photo " : "Post ") + std::to_string(index);
}

StaggeredTile hostTile(int index) {
    int span = index % 9 == 0 ? 2 : 1;
    if (isPictureTile(index)) return StaggeredTile::extent(span, pictureHeightOf(index));
    return StaggeredTile::fit(span);
}

void installHostStyles() {
    static bool done = false;
    if (done) return;
    done = true;
    auto css = Gtk::CssProvider::create();
    css->load_from_data(
        ".grid-host-tile { background-color: @theme_base_color; border: 1px solid alpha(@theme_fg_color, 0.15);"
        " border-radius: 10px; padding: 10px; }"
        ".staggered-grid { background-color: @theme_bg_color; }"
        ".staggered-grid > tiles > row { padding: 0; border-radius: 10px; }"
        ".grid-host-title { font-weight: bold; }");
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

Gtk::Widget* newHostTile(bool picture) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    box->get_style_context()->add_class("grid-host-tile");
    if (picture) {
        auto* area = Gtk::make_managed<Gtk::DrawingArea>();
        area->set_name("picture");
        area->set_vexpand(true);
        area->set_size_request(-1, 40);
        // The colour of the index the tile shows now (a list reuses tiles).
        area->signal_draw().connect([area](const Cairo::RefPtr<Cairo::Context>& cr) {
            double hue = GPOINTER_TO_INT(area->get_data("hue")) / 360.0;
            cr->set_source_rgb(0.45 + 0.35 * std::abs(hue - 0.5), 0.55 + 0.3 * hue, 0.75 - 0.3 * hue);
            cr->paint();
            return true;
        });
        box->pack_start(*area, Gtk::PACK_EXPAND_WIDGET);
    }
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->get_style_context()->add_class("grid-host-title");
    title->set_xalign(0);
    title->set_line_wrap(true);
    box->pack_start(*title, Gtk::PACK_SHRINK);
    if (!picture) {
        auto* body = Gtk::make_managed<Gtk::Label>();
        body->set_xalign(0);
        body->set_line_wrap(true);
        box->pack_start(*body, Gtk::PACK_SHRINK);
    }
    return box;
}

void fillHostTile(Gtk::Widget& tile, int index) {
    auto children = static_cast<Gtk::Box&>(tile).get_children();
    if (isPictureTile(index)) {
        auto* area = static_cast<Gtk::DrawingArea*>(children.front());
        // A picture's place in a one-column list; the grid fixes its tile.
        area->set_size_request(-1, int(pictureHeightOf(index)) - 50);
        area->set_data("hue", GINT_TO_POINTER((index * 47) % 360));
        area->queue_draw();
        static_cast<Gtk::Label*>(children.back())->set_text("Case photo " + std::to_string(index));
        return;
    }
    auto it = children.begin();
    static_cast<Gtk::Label*>(*it)->set_text("Post " + std::to_string(index));
    std::string text;
    for (int line = 0; line < textLinesOf(index); ++line) {
        if (line) text += "\n";
        text += kWords[(index + line) % 5];
    }
    static_cast<Gtk::Label*>(*++it)->set_text(text);
}

StaggeredGrid* makeHostGrid(int columns, std::function<void(int)> onBuild, int tiles) {
    installHostStyles();
    StaggeredGrid::Options options;
    options.accessibleName = "Posts";
    options.tileAccessibleName = tileAccessibleName;
    return StaggeredGrid::countBuilder(
        columns,
        [onBuild = std::move(onBuild)](int index) {
            if (onBuild) onBuild(index);
            Gtk::Widget* tile = newHostTile(isPictureTile(index));
            fillHostTile(*tile, index);
            return tile;
        },
        tiles, EdgeInsets::all(12), [](int index) { return std::optional<StaggeredTile>(hostTile(index)); },
        options);
}

}  // namespace quorvane::staggered_grid::testing
