// The tiled map in a real window: its size stays its own whatever its
// markers, the fit waits for a real size, tiles and markers stand where the
// projection puts them, and the gestures on the virtual clock.
#include <gtkmm/drawingarea.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>

#include <cmath>

#include "platform/ui/map/map_view.h"
#include "tests/platform/http/loopback_server.h"
#include "tests/platform/ui/viewer_test_support.h"
#include "ui_test_support.h"

using namespace platform::map;
using namespace quorvane::testing;

namespace {

constexpr int kHeight = 260;
constexpr int kMargin = 36;
const LatLng kNewYork{40.7128, -74.0060};
const LatLng kLosAngeles{34.0522, -118.2437};
const LatLng kAustin{30.2672, -97.7431};

// A 12 px square in one plain colour, so a drawn frame shows where it is.
class Dot : public Gtk::DrawingArea {
public:
    Dot() {
        set_size_request(12, 12);
        set_can_focus(true);
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        cr->set_source_rgb(1, 0, 1);
        cr->paint();
        return true;
    }
};

struct Pixel {
    int r, g, b;
    bool operator==(const Pixel&) const = default;
};

// A plain tile whose colour tells its numbers.
platform::PixbufPtr tileOf(int x, int y) {
    GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 256, 256);
    gdk_pixbuf_fill(p, (guint32(20 + x * 13) << 24) | (guint32(20 + y * 13) << 16) | (200u << 8) | 0xffu);
    return platform::adoptPixbuf(p);
}

class MapViewTest : public UiTest {
protected:
    MapViewTest() {
        resizeTo(1440, 900);
        header = Gtk::make_managed<Gtk::Label>("Career");
        header->set_xalign(0);
        content->pack_start(*header, Gtk::PACK_SHRINK);
        frame = Gtk::make_managed<Gtk::Frame>();
        content->pack_start(*frame, Gtk::PACK_SHRINK);
        footer = Gtk::make_managed<Gtk::Label>("Current  Past");
        content->pack_start(*footer, Gtk::PACK_SHRINK);
        content->show_all();
        pump();
    }

    // No window manager: the window takes the new size once the server
    // has answered.
    void resizeTo(int w, int h) {
        window->resize(w, h);
        for (int i = 0; i < 200 && window->get_allocated_width() != w; ++i) {
            gdk_display_sync(gdk_display_get_default());
            pump();
        }
        ASSERT_EQ(window->get_allocated_width(), w);
        // Nor anyone to give the focus back after the server's answer.
        giveWindowFocus();
    }

    MapView& build(MapView::Params p, const std::vector<LatLng>& pins) {
        p.attribution = "OpenStreetMap contributors";
        map = Gtk::make_managed<MapView>(std::move(p));
        map->set_size_request(-1, kHeight);
        for (const auto& pin : pins) {
            auto* dot = Gtk::make_managed<Dot>();
            map->addMarker(*dot, pin);
            dots.push_back(dot);
        }
        frame->add(*map);
        frame->show_all();
        pump();
        return *map;
    }

    static MapView::Params fitted(std::vector<LatLng> points) {
        MapView::Params p;
        p.camera = {points.front(), 10};
        p.fitPoints = std::move(points);
        p.fitMargin = kMargin;
        p.fitMaxZoom = 11;
        return p;
    }

    Gdk::Rectangle inWindow(Gtk::Widget& w) {
        int x = 0, y = 0;
        w.translate_coordinates(*window, 0, 0, x, y);
        return {x, y, w.get_allocated_width(), w.get_allocated_height()};
    }

    // The centre of a marker's allocation in the map's coordinates.
    std::pair<double, double> centreOf(Gtk::Widget& marker) {
        int x = 0, y = 0;
        marker.translate_coordinates(*map, 0, 0, x, y);
        return {x + marker.get_allocated_width() / 2.0, y + marker.get_allocated_height() / 2.0};
    }

    void expectMarkersAtTheirPoints(const std::vector<LatLng>& pins) {
        pump();
        for (std::size_t i = 0; i < pins.size(); ++i) {
            const auto [px, py] = map->project(pins[i]);
            const auto [mx, my] = centreOf(*dots[i]);
            EXPECT_NEAR(mx, px, 1.0) << i;
            EXPECT_NEAR(my, py, 1.0) << i;
        }
    }

    void expectSamePlace(LatLng a, LatLng b) {
        EXPECT_NEAR(a.latitude, b.latitude, 1e-6);
        EXPECT_NEAR(a.longitude, b.longitude, 1e-6);
    }

    // The map as it draws itself, markers and all.
    Cairo::RefPtr<Cairo::ImageSurface> drawn() {
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, map->get_allocated_width(),
                                                   map->get_allocated_height());
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(map->gobj()), cr->cobj());
        surface->flush();
        return surface;
    }
    // What the server shows of the map once the window has painted (the
    // tiles then live on the server's side).
    Glib::RefPtr<Gdk::Pixbuf> onScreen() {
        GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window->gobj()));
        int painted = 0;
        const gulong id = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](int* p) { ++*p; }), &painted);
        const guint wake = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
        map->queue_draw();
        for (int i = 0; i < 200 && painted < 2; ++i) {
            if (painted == 1) map->queue_draw();
            g_main_context_iteration(nullptr, TRUE);
        }
        g_source_remove(wake);
        g_signal_handler_disconnect(clock, id);
        gdk_display_sync(gdk_display_get_default());
        return Gdk::Pixbuf::create(map->get_window(), 0, 0, map->get_allocated_width(), map->get_allocated_height());
    }
    static Pixel at(const Glib::RefPtr<Gdk::Pixbuf>& p, int x, int y) {
        const guint8* px = p->get_pixels() + y * p->get_rowstride() + x * p->get_n_channels();
        return {px[0], px[1], px[2]};
    }
    static Pixel at(const Cairo::RefPtr<Cairo::ImageSurface>& s, int x, int y) {
        const unsigned char* p = s->get_data() + y * s->get_stride() + x * 4;
        return {p[2], p[1], p[0]};
    }

    // A drag with the first button from (x, y) by (dx, dy) in `steps`
    // moves `every` apart on the loop's clock; released after `rest`.
    void drag(double x, double y, double dx, double dy, int steps, std::chrono::milliseconds every,
              std::chrono::milliseconds rest) {
        GdkWindow* gw = map->get_window()->gobj();
        sendButtonEvent(gw, GDK_BUTTON_PRESS, x, y);
        for (int i = 1; i <= steps; ++i) {
            loop.advance(every);
            sendMotion(GTK_WIDGET(map->gobj()), x + dx * i / steps, y + dy * i / steps);
        }
        loop.advance(rest);
        sendButtonEvent(gw, GDK_BUTTON_RELEASE, x + dx, y + dy);
    }

    Gtk::Label* header = nullptr;
    Gtk::Frame* frame = nullptr;
    Gtk::Label* footer = nullptr;
    MapView* map = nullptr;
    std::vector<Gtk::Widget*> dots;
};

TEST_F(MapViewTest, KeepsItsHeightBelowTheHeaderWhereverItsMarkersStand) {
    struct Case {
        const char* name;
        bool fit;
    };
    for (Case c : {Case{"fitted to both", true}, Case{"one far off screen", false}}) {
        SCOPED_TRACE(c.name);
        MapView::Params p = fitted({kNewYork, kLosAngeles});
        if (!c.fit) p.fitPoints.reset();
        build(p, {kNewYork, kLosAngeles});
        ASSERT_EQ(window->get_allocated_width(), 1440);
        EXPECT_EQ(map->get_allocated_height(), kHeight);
        const auto head = inWindow(*header), area = inWindow(*map), below = inWindow(*footer);
        EXPECT_LE(head.get_y() + head.get_height(), area.get_y());
        EXPECT_LE(area.get_y() + area.get_height(), below.get_y());
        EXPECT_GT(area.get_width(), 1300);
        expectMarkersAtTheirPoints({kNewYork, kLosAngeles});
        if (!c.fit) {
            // At zoom 10 on New York, Los Angeles is thousands of pixels away.
            EXPECT_LT(map->project(kLosAngeles).first, -10000);
        }
        frame->remove();
        dots.clear();
        pump();
    }
}

TEST_F(MapViewTest, TheFitWaitsForARealSizeAndFollowsItUntilTheMemberMovesTheMap) {
    const std::vector<LatLng> pins{kNewYork, kLosAngeles, kAustin};
    MapView::Params p = fitted(pins);
    {
        MapView early(p);
        // Not yet on screen: the given camera.
        EXPECT_DOUBLE_EQ(early.camera().zoom, 10);
    }

    build(p, pins);
    auto expectFitted = [&] {
        const int w = map->get_allocated_width(), h = map->get_allocated_height();
        const Camera want = fitCamera(pins, w, h, kMargin, 0, 11);
        EXPECT_NEAR(map->camera().zoom, want.zoom, 1e-9);
        double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
        for (const auto& pin : pins) {
            const auto [x, y] = map->project(pin);
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
        EXPECT_GE(left, kMargin - 0.5);
        EXPECT_LE(right, w - kMargin + 0.5);
        EXPECT_GE(top, kMargin - 0.5);
        EXPECT_LE(bottom, h - kMargin + 0.5);
        // The tighter side touches its margins.
        EXPECT_TRUE(std::abs(left - kMargin) < 0.5 || std::abs(top - kMargin) < 0.5);
        expectMarkersAtTheirPoints(pins);
    };
    expectFitted();
    const double wide = map->camera().zoom;

    resizeTo(700, 900);
    ASSERT_LT(map->get_allocated_width(), 700);
    EXPECT_EQ(map->get_allocated_height(), kHeight);
    expectFitted();
    EXPECT_LT(map->camera().zoom, wide);

    // Once the member has moved it, a new size keeps the member's view.
    map->grab_focus();
    pump();
    key(GDK_KEY_Right);
    EXPECT_TRUE(map->movedByMember());
    const Camera moved = map->camera();
    resizeTo(1440, 900);
    EXPECT_GT(map->get_allocated_width(), 1300);
    EXPECT_NEAR(map->camera().zoom, moved.zoom, 1e-12);
    expectSamePlace(map->camera().centre, moved.centre);
    expectMarkersAtTheirPoints(pins);
}

TEST_F(MapViewTest, TilesAndMarkersLineUpWithTheProjection) {
    MapView::Params p;
    p.camera = {{35.5, -90.0}, 4.5};
    // Nothing listens there: the one tile left out stays missing.
    p.tileUrlTemplate = "http://127.0.0.1:9/{z}/{x}/{y}.png";
    build(p, {kNewYork, kAustin});
    // Zoom 4.5 draws the zoom-4 tiles at 2^0.5 of their size.
    const double scale = std::sqrt(2.0), tile = 256 * scale;
    const int w = map->get_allocated_width(), h = map->get_allocated_height();
    const double left = worldX(-90.0, 4.5) - w / 2.0, top = worldY(35.5, 4.5) - h / 2.0;
    // Every tile but one; that one stays grey.
    const int missingX = int(std::floor((left + 100) / tile)), missingY = int(std::floor((top + 100) / tile));
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            if (x != missingX || y != missingY) map->tiles().insert(4, x, y, tileOf(x, y));
    auto surface = drawn();
    auto screen = onScreen();
    ASSERT_TRUE(screen);
    int checked = 0;
    for (int sx = 10; sx < w; sx += 37)
        for (int sy = 10; sy < h - 30; sy += 23) {
            const double wx = left + sx, wy = top + sy;
            const double fx = wx / tile - std::floor(wx / tile), fy = wy / tile - std::floor(wy / tile);
            // Away from the seams, where filtering blends two tiles.
            if (fx * tile < 2 || fx * tile > tile - 2 || fy * tile < 2 || fy * tile > tile - 2) continue;
            bool nearMarker = false;
            for (const auto& pin : {kNewYork, kAustin}) {
                const auto [px, py] = map->project(pin);
                nearMarker |= std::abs(px - sx) < 10 && std::abs(py - sy) < 10;
            }
            if (nearMarker) continue;
            const int tx = int(std::floor(wx / tile)), ty = int(std::floor(wy / tile));
            const Pixel want = tx == missingX && ty == missingY ? Pixel{0xE0, 0xE0, 0xE0}
                                                               : Pixel{20 + tx * 13, 20 + ty * 13, 200};
            EXPECT_EQ(at(surface, sx, sy), want) << sx << "," << sy;
            EXPECT_EQ(at(screen, sx, sy), want) << "on screen " << sx << "," << sy;
            ++checked;
        }
    EXPECT_GT(checked, 100);
    // Where two tiles meet, the pixel blends those two, nothing lighter.
    const int seamTile = int(std::ceil((left + w / 2.0) / tile));
    const int seamX = int(std::floor(seamTile * tile - left));
    const int seamY = h / 2;
    const int rowTile = int(std::floor((top + seamY) / tile));
    ASSERT_FALSE((seamTile - 1 == missingX || seamTile == missingX) && rowTile == missingY);
    for (const auto& image : {at(surface, seamX, seamY), at(screen, seamX, seamY)}) {
        const Pixel a{20 + (seamTile - 1) * 13, 20 + rowTile * 13, 200}, b{20 + seamTile * 13, 20 + rowTile * 13, 200};
        EXPECT_GE(image.r, std::min(a.r, b.r) - 1);
        EXPECT_LE(image.r, std::max(a.r, b.r) + 1);
        EXPECT_GE(image.g, std::min(a.g, b.g) - 1);
        EXPECT_LE(image.g, std::max(a.g, b.g) + 1);
    }
    // Each marker is drawn where its point projects.
    for (const auto& pin : {kNewYork, kAustin}) {
        const auto [px, py] = map->project(pin);
        ASSERT_TRUE(px > 6 && px < w - 6 && py > 6 && py < h - 6);
        EXPECT_EQ(at(surface, int(std::lround(px)), int(std::lround(py))), (Pixel{255, 0, 255}));
        EXPECT_EQ(at(screen, int(std::lround(px)), int(std::lround(py))), (Pixel{255, 0, 255}));
        EXPECT_NE(at(surface, int(std::lround(px)) + 9, int(std::lround(py))), (Pixel{255, 0, 255}));
    }
    // The attribution sits at the bottom right, inside the map.
    int ax = 0, ay = 0;
    Gtk::Widget* attribution = nullptr;
    for (auto* child : static_cast<Gtk::Container*>(map->get_child())->get_children())
        if (child->get_name() == "map-attribution") attribution = child;
    ASSERT_NE(attribution, nullptr);
    attribution->translate_coordinates(*map, 0, 0, ax, ay);
    EXPECT_GT(ax, w / 2);
    EXPECT_LE(ax + attribution->get_allocated_width(), w);
    EXPECT_LE(ay + attribution->get_allocated_height(), h);
    EXPECT_GT(ay, h - 40);
}

TEST_F(MapViewTest, ADragPansAndAQuickReleaseFlingsOnTheClock) {
    MapView::Params p;
    p.camera = {kAustin, 8};
    build(p, {kAustin});
    const LatLng grabbed = map->pointAt(300, 130);
    // 100 px in 80 ms, let go at once: 1,250 px a second.
    drag(300, 130, 100, 0, 5, std::chrono::milliseconds(16), std::chrono::milliseconds(0));
    expectSamePlace(map->pointAt(400, 130), grabbed);
    EXPECT_TRUE(map->flinging());
    const double atRelease = map->project(grabbed).first;
    loop.advance(std::chrono::milliseconds(100));
    const double soon = map->project(grabbed).first;
    EXPECT_GT(soon, atRelease + 50);
    loop.advance(std::chrono::seconds(3));
    EXPECT_FALSE(map->flinging());
    // It glides speed times 0.325 s, less the part below the stopping speed.
    EXPECT_NEAR(map->project(grabbed).first - atRelease, 1250 * 0.325 * (1 - 10.0 / 1250), 3);
    expectMarkersAtTheirPoints({kAustin});
    EXPECT_NEAR(map->project(grabbed).second, 130, 1e-6);

    // Come to rest before letting go: no fling.
    const LatLng held = map->pointAt(300, 130);
    drag(300, 130, -100, 40, 5, std::chrono::milliseconds(16), std::chrono::milliseconds(200));
    EXPECT_FALSE(map->flinging());
    loop.advance(std::chrono::seconds(1));
    expectSamePlace(map->pointAt(200, 170), held);
}

TEST_F(MapViewTest, PinchWheelAndDoubleTapZoomAboutTheirPoint) {
    MapView::Params p;
    p.camera = {kAustin, 8};
    p.maxZoom = 12;
    build(p, {kAustin});
    GtkWidget* widget = GTK_WIDGET(map->gobj());
    GdkWindow* gw = map->get_window()->gobj();

    const LatLng pinched = map->pointAt(500, 90);
    sendPinch(widget, GDK_TOUCHPAD_GESTURE_PHASE_BEGIN, 500, 90, 1.0);
    sendPinch(widget, GDK_TOUCHPAD_GESTURE_PHASE_UPDATE, 500, 90, 1.5);
    sendPinch(widget, GDK_TOUCHPAD_GESTURE_PHASE_UPDATE, 500, 90, 2.0);
    EXPECT_NEAR(map->camera().zoom, 9, 1e-9);
    expectSamePlace(map->pointAt(500, 90), pinched);
    // Pinched far apart, the zoom stops at its bound.
    sendPinch(widget, GDK_TOUCHPAD_GESTURE_PHASE_UPDATE, 500, 90, 100.0);
    EXPECT_NEAR(map->camera().zoom, 12, 1e-9);
    sendPinch(widget, GDK_TOUCHPAD_GESTURE_PHASE_END, 500, 90, 100.0);
    expectMarkersAtTheirPoints({kAustin});

    map->setCamera({kAustin, 8});
    const LatLng wheeled = map->pointAt(200, 200);
    sendScroll(widget, 200, 200, GDK_SCROLL_UP);
    EXPECT_NEAR(map->camera().zoom, 8.5, 1e-9);
    expectSamePlace(map->pointAt(200, 200), wheeled);
    sendScroll(widget, 200, 200, GDK_SCROLL_SMOOTH, 1.0);
    EXPECT_NEAR(map->camera().zoom, 8, 1e-9);

    // A double tap zooms in one level about the tap.
    const LatLng tapped = map->pointAt(700, 60);
    for (int i = 0; i < 2; ++i) {
        sendButtonEvent(gw, GDK_BUTTON_PRESS, 700, 60);
        sendButtonEvent(gw, GDK_BUTTON_RELEASE, 700, 60);
    }
    pump();
    EXPECT_NEAR(map->camera().zoom, 9, 1e-9);
    expectSamePlace(map->pointAt(700, 60), tapped);

    expectMarkersAtTheirPoints({kAustin});
}

TEST_F(MapViewTest, HeldAfterADoubleTapADragZooms) {
    MapView::Params p;
    p.camera = {kAustin, 8};
    build(p, {kAustin});
    GtkWidget* widget = GTK_WIDGET(map->gobj());
    GdkWindow* gw = map->get_window()->gobj();
    const LatLng tapped = map->pointAt(400, 100);
    sendButtonEvent(gw, GDK_BUTTON_PRESS, 400, 100);
    sendButtonEvent(gw, GDK_BUTTON_RELEASE, 400, 100);
    sendButtonEvent(gw, GDK_BUTTON_PRESS, 400, 100);
    EXPECT_NEAR(map->camera().zoom, 9, 1e-9);
    expectSamePlace(map->pointAt(400, 100), tapped);
    // Down zooms in, up zooms out, about the middle of the map.
    sendMotion(widget, 400, 150);
    EXPECT_NEAR(map->camera().zoom, 9.5, 1e-9);
    sendMotion(widget, 400, 0);
    EXPECT_NEAR(map->camera().zoom, 8, 1e-9);
    sendButtonEvent(gw, GDK_BUTTON_RELEASE, 400, 0);
    // A zooming drag never flings.
    EXPECT_FALSE(map->flinging());
    loop.advance(std::chrono::seconds(1));
    EXPECT_NEAR(map->camera().zoom, 8, 1e-9);
    expectMarkersAtTheirPoints({kAustin});
}

TEST_F(MapViewTest, ArrowsPanAndPlusAndMinusZoomAboutTheCentre) {
    MapView::Params p;
    p.camera = {kAustin, 8};
    build(p, {kAustin});
    map->grab_focus();
    pump();
    const int w = map->get_allocated_width(), h = map->get_allocated_height();
    const LatLng right = map->pointAt(w / 2.0 + 64, h / 2.0);
    key(GDK_KEY_Right);
    expectSamePlace(map->camera().centre, right);
    const LatLng down = map->pointAt(w / 2.0, h / 2.0 + 64);
    key(GDK_KEY_Down);
    expectSamePlace(map->camera().centre, down);
    const LatLng centre = map->camera().centre;
    key(GDK_KEY_plus);
    EXPECT_NEAR(map->camera().zoom, 9, 1e-9);
    key(GDK_KEY_minus);
    key(GDK_KEY_minus);
    EXPECT_NEAR(map->camera().zoom, 7, 1e-9);
    expectSamePlace(map->camera().centre, centre);
    expectMarkersAtTheirPoints({kAustin});
}

}  // namespace

namespace {

std::string pngOf(const platform::PixbufPtr& pixbuf) {
    gchar* data = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf.get(), &data, &size, "png", nullptr, nullptr);
    std::string out(data, size);
    g_free(data);
    return out;
}

}  // namespace

// The tile host learns nothing of the member: no bearer, no referer, and a
// cookie it sets is never sent back.
TEST_F(MapViewTest, TilesAreFetchedWithoutCredentialsRefererOrCookies) {
    testing_http::LoopbackServer tiles;
    tiles.server().Get(R"(/tiles/(\d+)/(\d+)/(\d+)\.png)", [](const httplib::Request& req, httplib::Response& res) {
        res.set_header("Set-Cookie", "tracker=1; Path=/");
        res.set_content(pngOf(tileOf(std::stoi(req.matches[2]) % 8, std::stoi(req.matches[3]) % 8)), "image/png");
    });
    tiles.start();
    MapView::Params p;
    p.camera = {kAustin, 6};
    p.tileUrlTemplate = tiles.url("/tiles/{z}/{x}/{y}.png");
    build(p, {kAustin});
    ASSERT_TRUE(loop.runUntil(
        [&] {
            pump();
            drawn();
            return map->tiles().size() >= 6;
        },
        std::chrono::seconds(20)));
    // Moved on: tiles of another level, asked after the cookie was set.
    map->setCamera({kNewYork, 7});
    const std::size_t before = tiles.requests().size();
    ASSERT_TRUE(loop.runUntil(
        [&] {
            pump();
            drawn();
            return tiles.requests().size() >= before + 4;
        },
        std::chrono::seconds(20)));
    const auto seen = tiles.requests();
    ASSERT_GE(seen.size(), 10u);
    for (const auto& r : seen) {
        EXPECT_FALSE(r.hasHeader("Authorization")) << r.path;
        EXPECT_FALSE(r.hasHeader("Cookie")) << r.path;
        EXPECT_FALSE(r.hasHeader("Referer")) << r.path;
        EXPECT_EQ(r.method, "GET");
    }
    tiles.stop();
}
