// A 600 by 260 map with four markers, every tile it crosses already in its
// cache, dragged a step each frame of the frame clock (8 pixels by default;
// --step changes it), turning back every 60 frames; then, in the same
// window, a plain drawing area of the same size painting one cached bitmap
// moved by the same steps; then the same map without markers and with
// 1,000 markers (markers as the network map's: flat buttons around a
// windowless glyph), most of them off screen at any one time. The zoom is
// 10.4 unless --zoom says otherwise (a fitted map's zoom is seldom whole,
// and its tiles are then drawn scaled). Five rounds of 240 frames a run,
// a round's runs one after the other so they meet the same load on the
// machine; prints each run's p95 frame time and two PASS/FAIL lines: the
// median over the rounds of the map's p95 over the bitmap's, and of the
// 1,000 markers' over none, each within 2.
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/main.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/ui/scroll_bench.h"
#include "platform/async/glib_event_loop.h"
#include "platform/ui/map/map_view.h"

namespace {

using namespace quorvane::bench;
namespace map = platform::map;

constexpr int kWidth = 600;
constexpr int kHeight = 260;
constexpr int kFrames = 240;
constexpr int kTurnEvery = 60;
constexpr int kRounds = 5;
constexpr double kMaxRatio = 2.0;
constexpr int kManyMarkers = 1000;
const map::LatLng kCentre{30.2672, -97.7431};

// A tile with a gradient, a grid and its own tint, as drawn map tiles vary.
platform::PixbufPtr tilePicture(int x, int y) {
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 256, 256);
    const int stride = gdk_pixbuf_get_rowstride(pb);
    guchar* px = gdk_pixbuf_get_pixels(pb);
    for (int j = 0; j < 256; ++j)
        for (int i = 0; i < 256; ++i) {
            guchar* p = px + j * stride + i * 3;
            const bool grid = i % 64 == 0 || j % 64 == 0;
            p[0] = grid ? 200 : guchar(220 + (x * 7 + i / 16) % 30);
            p[1] = grid ? 200 : guchar(215 + (y * 5 + j / 16) % 30);
            p[2] = grid ? 190 : guchar(200 + (i + j) / 32);
        }
    return platform::adoptPixbuf(pb);
}

// The baseline: one bitmap a tile larger than the view each way, painted
// at the drag's offset within a tile.
class CachedBitmap : public Gtk::DrawingArea {
public:
    CachedBitmap() {
        set_size_request(kWidth, kHeight);
        surface_ = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, kWidth + 256, kHeight + 256);
        auto cr = Cairo::Context::create(surface_);
        for (int ty = 0; ty * 256 < kHeight + 256; ++ty)
            for (int tx = 0; tx * 256 < kWidth + 256; ++tx) {
                platform::PixbufPtr tile = tilePicture(tx, ty);
                gdk_cairo_set_source_pixbuf(cr->cobj(), tile.get(), tx * 256, ty * 256);
                cr->paint();
            }
    }
    void moveBy(double dx, double dy) {
        x_ += dx, y_ += dy;
        queue_draw();
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        auto wrap = [](double v) { return v - 256 * std::floor(v / 256); };
        cr->set_source(surface_, -wrap(x_), -wrap(y_));
        cr->paint();
        return true;
    }

private:
    Cairo::RefPtr<Cairo::ImageSurface> surface_;
    double x_ = 0, y_ = 0;
};

// A marker's drawing as the network map's: one look painted once, copied
// once to the window's kind of surface, drawn by a bare widget without a
// window of its own.
class Dot : public Gtk::Widget {
public:
    Dot() : Glib::ObjectBase("BenchMapDot") {
        set_has_window(false);
        set_size_request(kLook, kLook);
    }
    void paintLook(const Cairo::RefPtr<Cairo::Context>& cr) {
        static const Cairo::RefPtr<Cairo::ImageSurface> look = paintOnce();
        static Cairo::RefPtr<Cairo::Surface> like;
        if (!like) {
            like = Cairo::Surface::create(cr->get_target(), Cairo::CONTENT_COLOR_ALPHA, kLook, kLook);
            auto copy = Cairo::Context::create(like);
            copy->set_source(look, 0, 0);
            copy->set_operator(Cairo::OPERATOR_SOURCE);
            copy->paint();
        }
        cr->set_source(like, (get_allocated_width() - kLook) / 2.0, (get_allocated_height() - kLook) / 2.0);
        cr->paint();
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        paintLook(cr);
        return true;
    }

private:
    static constexpr int kLook = 48;
    static Cairo::RefPtr<Cairo::ImageSurface> paintOnce() {
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kLook, kLook);
        auto cr = Cairo::Context::create(surface);
        const double c = kLook / 2.0;
        cr->set_source_rgba(0, 0, 0, 0.18);
        cr->arc(c, c + 1.5, 11.5, 0, 2 * M_PI);
        cr->fill();
        cr->set_source_rgb(1, 1, 1);
        cr->arc(c, c, 10, 0, 2 * M_PI);
        cr->fill();
        cr->set_source_rgb(0.2, 0.4, 0.8);
        cr->arc(c, c, 7, 0, 2 * M_PI);
        cr->fill();
        return surface;
    }
};

// A flat button around its drawing that paints its look itself at rest,
// as the network map's markers do.
class Marker : public Gtk::Button, public map::PlainMarker {
public:
    Marker() {
        set_relief(Gtk::RELIEF_NONE);
        set_size_request(48, 48);
        add(dot_);
    }
    bool paintPlain(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const auto busy = Gtk::STATE_FLAG_PRELIGHT | Gtk::STATE_FLAG_ACTIVE | Gtk::STATE_FLAG_FOCUSED;
        if ((get_state_flags() & busy) != Gtk::StateFlags(0) || is_focus()) return false;
        const Gtk::Allocation own = get_allocation(), dot = dot_.get_allocation();
        cr->save();
        cr->translate(dot.get_x() - own.get_x(), dot.get_y() - own.get_y());
        dot_.paintLook(cr);
        cr->restore();
        return true;
    }

private:
    Dot dot_;
};

map::MapView* mapWithCachedTiles(double zoom, int markers) {
    map::MapView::Params p;
    p.camera = {kCentre, zoom};
    // Every tile is cached; a template is what turns the tile layer on.
    p.tileUrlTemplate = "http://127.0.0.1:9/{z}/{x}/{y}.png";
    p.attribution = "OpenStreetMap contributors";
    auto* view = Gtk::make_managed<map::MapView>(std::move(p));
    view->set_size_request(kWidth, kHeight);
    // The level the map draws at this zoom, and every tile the drag crosses.
    const int z = int(std::floor(zoom + 0.25));
    const int cx = int(map::worldX(kCentre.longitude, z) / 256), cy = int(map::worldY(kCentre.latitude, z) / 256);
    for (int x = cx - 4; x <= cx + 4; ++x)
        for (int y = cy - 3; y <= cy + 3; ++y) view->tiles().insert(z, x, y, tilePicture(x, y));
    std::vector<map::LatLng> pins = {kCentre, {30.31, -97.70}, {30.22, -97.80}, {30.29, -97.85}};
    pins.resize(std::min<std::size_t>(pins.size(), markers));
    // The rest spread over the area the drag crosses and beyond it, as a
    // network's markers are, most of them off screen at any one time.
    for (int i = static_cast<int>(pins.size()); i < markers; ++i)
        pins.push_back({kCentre.latitude - 0.6 + 1.2 * ((i * 37) % 101) / 100.0,
                        kCentre.longitude - 0.9 + 1.8 * ((i * 61) % 103) / 102.0});
    for (const auto& pin : pins) view->addMarker(*Gtk::make_managed<Marker>(), pin);
    return view;
}

struct Drag {
    std::function<void(double, double)> moveBy;
    double step;
    int frame = 0;
    bool done = false;

    static gboolean tick(GtkWidget*, GdkFrameClock*, gpointer data) {
        auto* d = static_cast<Drag*>(data);
        const double sign = (d->frame / kTurnEvery) % 2 == 0 ? 1 : -1;
        d->moveBy(sign * d->step, sign * d->step / 4);
        if (++d->frame < kFrames) return G_SOURCE_CONTINUE;
        d->done = true;
        return G_SOURCE_REMOVE;
    }
};

// A map with `markers` markers, or one cached bitmap when none is given.
double runOnce(GtkWidget* window, Gtk::Box& column, FrameRecorder& frames, double step, double zoom,
               std::optional<int> markers) {
    const bool withMap = markers.has_value();
    Gtk::Widget* subject = nullptr;
    std::function<void(double, double)> moveBy;
    if (withMap) {
        auto* view = mapWithCachedTiles(zoom, *markers);
        moveBy = [view](double dx, double dy) {
            const map::Camera c = view->camera();
            const double x = map::worldX(c.centre.longitude, c.zoom) + dx, y = map::worldY(c.centre.latitude, c.zoom) + dy;
            view->setCamera({map::fromWorld(x, y, c.zoom), c.zoom});
        };
        subject = view;
    } else {
        auto* bitmap = Gtk::make_managed<CachedBitmap>();
        moveBy = [bitmap](double dx, double dy) { bitmap->moveBy(dx, dy); };
        subject = bitmap;
    }
    subject->set_halign(Gtk::ALIGN_CENTER);
    column.pack_start(*subject, Gtk::PACK_SHRINK);
    subject->show_all();
    for (int i = 0; i < 4; ++i) frames.waitForPaint(window);
    Drag drag{moveBy, step};
    frames.frames.clear();
    frames.recording = true;
    gtk_widget_add_tick_callback(GTK_WIDGET(subject->gobj()), &Drag::tick, &drag, nullptr);
    while (!drag.done) g_main_context_iteration(nullptr, TRUE);
    frames.waitForPaint(window);
    frames.recording = false;
    const double p = p95(frames.frames);
    const std::string what = withMap ? "map, " + std::to_string(*markers) + " markers" : "cached bitmap";
    std::printf("%-18s p95 frame %6.2f ms (%zu frames)\n", what.c_str(), p, frames.frames.size());
    // Managed: taken out of the column, it is gone.
    column.remove(*subject);
    frames.waitForPaint(window);
    return p;
}

double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double argOr(int argc, char** argv, const char* name, double otherwise) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == name) return std::atof(argv[i + 1]);
    return otherwise;
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const double step = argOr(argc, argv, "--step", 8);
    // A fitted camera's zoom is seldom whole; its tiles are drawn scaled.
    const double zoom = argOr(argc, argv, "--zoom", 10.4);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "map_drag_bench needs a display\n");
        return 2;
    }
    Gtk::Main::init_gtkmm_internals();
    platform::GLibEventLoop loop;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(column->gobj()));
    gtk_widget_show_all(window);
    auto* frames = new FrameRecorder(window);
    for (int i = 0; i < 3; ++i) frames->waitForPaint(window);

    std::printf("map_drag_bench: a %dx%d map with 4 markers over cached tiles at zoom %.2f, %d frames a run, %.0f px a "
                "frame, %d rounds\n",
                kWidth, kHeight, zoom, kFrames, step, kRounds);
    std::vector<double> maps, bitmaps, ratios, bare, crowded, markerRatios;
    for (int round = 0; round < kRounds; ++round) {
        maps.push_back(runOnce(window, *column, *frames, step, zoom, 4));
        bitmaps.push_back(runOnce(window, *column, *frames, step, zoom, std::nullopt));
        ratios.push_back(maps.back() / std::max(0.001, bitmaps.back()));
        bare.push_back(runOnce(window, *column, *frames, step, zoom, 0));
        crowded.push_back(runOnce(window, *column, *frames, step, zoom, kManyMarkers));
        markerRatios.push_back(crowded.back() / std::max(0.001, bare.back()));
    }
    const double ratio = medianOf(ratios);
    std::printf("median p95: map %.2f ms, cached bitmap %.2f ms; median ratio of a round %.2fx (target %.2fx)\n",
                medianOf(maps), medianOf(bitmaps), ratio, kMaxRatio);
    const double markerRatio = medianOf(markerRatios);
    std::printf("median p95: %d markers %.2f ms, none %.2f ms; median ratio of a round %.2fx (target %.2fx)\n",
                kManyMarkers, medianOf(crowded), medianOf(bare), markerRatio, kMaxRatio);
    bool ok = verdict(ratio <= kMaxRatio, "a map dragged over cached tiles within 2x of one cached bitmap");
    ok = verdict(markerRatio <= kMaxRatio, "a map with 1,000 markers dragged within 2x of the same map without") && ok;
    // The recorder lets go of the window's clock before the window goes.
    delete frames;
    gtk_widget_destroy(window);
    return ok ? 0 : 1;
}
