#pragma once
// A raster tile map in spherical (web) Mercator with fractional zoom:
// drag, fling, pinch, double-click, double-click-and-drag and wheel zoom,
// arrow keys to pan and plus and minus to zoom, no rotation. Tiles come
// from a URL template over plain HTTP without credentials, are decoded on
// workers and kept in a bounded cache. Markers are real child widgets, so
// they take focus and are announced, and move with the camera.
#include <cairomm/surface.h>
#include <gdkmm/rgba.h>
#include <gtkmm/container.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <sigc++/connection.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/ui/image_decode.h"
#include "platform/ui/tween.h"

namespace Gtk {
class GestureDrag;
class GestureZoom;
class GestureMultiPress;
}

namespace platform {

class Vexo;
class WorkerPool;

namespace map {

struct LatLng {
    double latitude = 0;
    double longitude = 0;
};

struct Camera {
    LatLng centre;
    double zoom = 0;
};

// The part of the world a view shows, in degrees.
struct Bounds {
    double west = 0;
    double south = 0;
    double east = 0;
    double north = 0;
};

constexpr double kTileSize = 256;

// Mercator world pixels at `zoom` (the world is 256 * 2^zoom wide).
double worldX(double longitude, double zoom);
double worldY(double latitude, double zoom);
LatLng fromWorld(double x, double y, double zoom);

// The camera that shows every point inside `margin` pixels of a
// `width` x `height` view, zoom kept within [minZoom, maxZoom], not snapped
// to whole levels. One point (or points at one place) gets maxZoom.
Camera fitCamera(const std::vector<LatLng>& points, int width, int height, int margin, double minZoom,
                 double maxZoom);

// "{z}/{x}/{y}" filled in.
std::string tileUrl(const std::string& urlTemplate, int z, int x, int y);

// Fetches tiles over plain HTTP (no session, no bearer) and decodes them on
// workers; keeps the last `capacity` tiles in memory.
class TileCache {
public:
    using Key = std::tuple<int, int, int>;
    TileCache(std::string urlTemplate, std::size_t capacity = 256);
    ~TileCache();

    // Tiles are kept as cairo surfaces, so a frame paints them without
    // converting pixels again.
    using Tile = Cairo::RefPtr<Cairo::Surface>;
    // The tile when in memory; otherwise starts its fetch once and calls
    // `ready` on the UI loop when it has arrived. Given the surface being
    // drawn on, a tile is moved once into that surface's kind (a server
    // side pixmap on X), so frames copy it there instead of uploading it.
    Tile tile(int z, int x, int y, const std::function<void()>& ready, const Tile& drawnOn = {});
    // Puts a decoded tile in the cache (benchmarks and tests).
    void insert(int z, int x, int y, const PixbufPtr& pixbuf);
    std::size_t size() const { return entries_.size(); }
    std::size_t capacity() const { return capacity_; }

private:
    void touch(const Key& key);
    Future<void> fetch(Key key);

    std::string template_;
    std::size_t capacity_;
    std::shared_ptr<Vexo> http_;
    std::unique_ptr<WorkerPool> workers_;
    std::list<Key> order_;  // most recent first
    std::map<Key, std::pair<Tile, std::list<Key>::iterator>> entries_;
    std::map<Key, std::vector<std::function<void()>>> pending_;
    WidgetLifetime lifetime_;
};

// A marker that can paint itself as it looks when nothing happens to it
// (no pointer over it, not pressed, not focused): the map's frames then
// paint it at once instead of running every marker through the toolkit.
class PlainMarker {
public:
    virtual ~PlainMarker() = default;
    // Paints the marker with the origin at its allocation's top left, or
    // returns false when it must be drawn the usual way now.
    virtual bool paintPlain(const Cairo::RefPtr<Cairo::Context>& cr) = 0;
};

// Holds the markers and the attribution where the map puts them. It asks
// no size of its own, so a marker far off screen never grows the map, and
// what lies outside the map is cut off by the map's window. A child well
// outside the layer is neither mapped nor drawn; while the camera moves,
// such a child keeps its old place until the loop is idle with the camera
// at rest, so a frame costs what is on screen, not every marker. A child on
// screen is meanwhile drawn where the camera puts it without going through
// the toolkit's allocation, which also waits for the camera to rest.
class MarkerLayer : public Gtk::Container {
public:
    // Where a child of the given size goes in a layer of `width` x `height`.
    using Placer =
        std::function<Gdk::Rectangle(Gtk::Widget& child, int childWidth, int childHeight, int width, int height)>;
    // Where the layer's top left lies in world pixels, and world pixels per
    // world pixel at zoom 0, for a layer of `width` x `height`.
    struct View {
        double left = 0, top = 0, scale = 1;
    };
    using Viewer = std::function<View(int width, int height)>;
    MarkerLayer(Placer placer, Viewer viewer);
    ~MarkerLayer() override;
    // `child` is centred on these world pixels at zoom 0 instead of placed.
    void anchor(Gtk::Widget& child, double worldX, double worldY);
    // Runs the placer again for every child (the camera moved).
    void relayout();
    // Whether some child off screen still has the place of an earlier camera.
    bool settling() const { return stale_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void on_add(Gtk::Widget* child) override;
    void on_remove(Gtk::Widget* child) override;
    void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
    GType child_type_vfunc() const override;
    // The children on screen only.
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    struct Child {
        Gtk::Widget* widget;
        // Measured when last placed; a child left off screen keeps it.
        int width = -1, height = -1;
        // Where the last layout put it in the layer. While the camera moves
        // a child is drawn there without being allocated again: its
        // allocation catches up once the camera rests.
        int x = 0, y = 0;
        bool allocated = false;
        bool anchored = false;
        double worldX = 0, worldY = 0;
        PlainMarker* plain = nullptr;
    };
    void settleWhenIdle();

    Placer placer_;
    Viewer viewer_;
    std::vector<Child> children_;
    // The camera moved since the last allocation.
    bool moving_ = false;
    bool stale_ = false;
    std::uint64_t moves_ = 0;
    std::uint64_t settleAt_ = 0;
    sigc::connection settle_;
};

class MapView : public Gtk::EventBox {
public:
    struct Params {
        std::string tileUrlTemplate;
        Camera camera;
        // When set, the first allocation fits these points instead.
        std::optional<std::vector<LatLng>> fitPoints{};
        int fitMargin = 0;
        double fitMinZoom = 0;
        double fitMaxZoom = 19;
        std::string attribution{};
        double minZoom = 0;
        double maxZoom = 19;
        // A tap on the map itself, not on a marker.
        std::function<void()> onBackgroundTap{};
        // Once, on the loop after the view first has a real size.
        std::function<void()> onReady{};
        // After every move of the camera (a drag, a zoom, setCamera).
        std::function<void()> onCameraChanged{};
        // What shows where no tile is drawn; light grey when none.
        std::optional<Gdk::RGBA> background{};
    };
    explicit MapView(Params params);
    ~MapView() override;

    // `marker` is centred on `point`; the map owns it.
    void addMarker(Gtk::Widget& marker, LatLng point);
    // Takes the marker off the map and destroys it.
    void removeMarker(Gtk::Widget& marker);
    void clearMarkers();
    std::size_t markerCount() const { return markers_.size(); }
    // West, south, east and north of what the view shows now.
    Bounds visibleBounds() const;
    bool ready() const { return ready_; }
    const Camera& camera() const { return camera_; }
    void setCamera(Camera camera);
    // Screen position of a point in this view.
    std::pair<double, double> project(LatLng point) const;
    // The point under a screen position of this view.
    LatLng pointAt(double x, double y) const;
    // Whether the member has moved or zoomed the map (a fit no longer applies).
    bool movedByMember() const { return movedByMember_; }
    bool flinging() const { return fling_.running(); }
    TileCache& tiles() { return *tiles_; }
    Gtk::Label& attributionLabel() { return attribution_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_scroll_event(GdkEventScroll* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    // Tab walks from the map into its markers, in the order added.
    bool on_focus(Gtk::DirectionType direction) override;

private:
    struct Marker {
        Gtk::Widget* widget;
        LatLng point;
    };
    void place();
    Gdk::Rectangle placeChild(Gtk::Widget& child, int childWidth, int childHeight, int width, int height) const;
    void moveTo(Camera camera);
    void panBy(double dx, double dy);
    void zoomAround(double newZoom, double x, double y);
    void startFling(double vx, double vy);
    void stopFling();

    Params params_;
    Camera camera_;
    // The size the fit was made for; refitted when the size changes until
    // the member moves the map.
    int fittedWidth_ = 0, fittedHeight_ = 0;
    bool movedByMember_ = false;
    bool ready_ = false;
    bool readyPosted_ = false;
    std::unique_ptr<TileCache> tiles_;
    MarkerLayer layer_;
    Gtk::Label attribution_;
    std::vector<Marker> markers_;
    Glib::RefPtr<Gtk::GestureDrag> drag_;
    Glib::RefPtr<Gtk::GestureZoom> pinch_;
    Glib::RefPtr<Gtk::GestureMultiPress> press_;
    double dragX_ = 0, dragY_ = 0;
    bool dragged_ = false;
    bool zoomDrag_ = false;
    double zoomDragStart_ = 0;
    double pinchStartZoom_ = 0;
    // Recent drag positions on the loop's clock, for the fling's speed.
    struct Sample {
        MonoTime at;
        double x, y;
    };
    std::vector<Sample> samples_;
    Tween fling_;
    WidgetLifetime lifetime_;
};

}  // namespace map
}  // namespace platform
