#include "platform/ui/map/map_view.h"

#include <gdkmm/general.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/gesturezoom.h>

#include <algorithm>
#include <cmath>

#include "platform/async/worker_pool.h"
#include "platform/http/vexo.h"

namespace platform::map {

namespace {

constexpr double kMaxLatitude = 85.05112878;
constexpr double kKeyPan = 64;
// Fling: the speed's time constant in seconds, and the speeds (pixels a
// second) below which a release does not fling and a fling stops.
constexpr double kFlingDecay = 0.325;
constexpr double kFlingMinSpeed = 100;
constexpr double kFlingStopSpeed = 10;

double worldSize(double zoom) { return kTileSize * std::exp2(zoom); }

}  // namespace

double worldX(double longitude, double zoom) { return (longitude + 180.0) / 360.0 * worldSize(zoom); }

double worldY(double latitude, double zoom) {
    const double lat = std::clamp(latitude, -kMaxLatitude, kMaxLatitude) * M_PI / 180.0;
    return (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / M_PI) / 2.0 * worldSize(zoom);
}

LatLng fromWorld(double x, double y, double zoom) {
    const double size = worldSize(zoom);
    const double lng = x / size * 360.0 - 180.0;
    const double n = M_PI - 2.0 * M_PI * y / size;
    const double lat = 180.0 / M_PI * std::atan(0.5 * (std::exp(n) - std::exp(-n)));
    return {lat, lng};
}

Camera fitCamera(const std::vector<LatLng>& points, int width, int height, int margin, double minZoom,
                 double maxZoom) {
    if (points.empty()) return {{0, 0}, minZoom};
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (const auto& p : points) {
        const double x = worldX(p.longitude, 0), y = worldY(p.latitude, 0);
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    const double w = std::max(1, width - 2 * margin), h = std::max(1, height - 2 * margin);
    double zoom = maxZoom;
    const double dx = x1 - x0, dy = y1 - y0;
    if (dx > 0 || dy > 0) {
        const double scale = std::min(dx > 0 ? w / dx : 1e300, dy > 0 ? h / dy : 1e300);
        zoom = std::clamp(std::log2(scale), minZoom, maxZoom);
    }
    return {fromWorld((x0 + x1) / 2, (y0 + y1) / 2, 0), zoom};
}

std::string tileUrl(const std::string& urlTemplate, int z, int x, int y) {
    std::string out = urlTemplate;
    auto fill = [&out](const char* name, int value) {
        for (std::size_t at = out.find(name); at != std::string::npos; at = out.find(name))
            out.replace(at, std::string(name).size(), std::to_string(value));
    };
    fill("{z}", z);
    fill("{x}", x);
    fill("{y}", y);
    return out;
}

// ---- Tiles ---------------------------------------------------------------

TileCache::TileCache(std::string urlTemplate, std::size_t capacity)
    : template_(std::move(urlTemplate)), capacity_(std::max<std::size_t>(1, capacity)) {
    BaseOptions options;
    options.responseType = ResponseType::bytes;
    // A plain client: no session hooks, so no credentials ever go out.
    http_ = Vexo::create(std::move(options));
    workers_ = std::make_unique<WorkerPool>(2);
}

TileCache::~TileCache() {
    lifetime_.end();
    http_->close("map closed");
}

void TileCache::touch(const Key& key) {
    auto& entry = entries_.at(key);
    order_.erase(entry.second);
    order_.push_front(key);
    entry.second = order_.begin();
}

void TileCache::insert(int z, int x, int y, const PixbufPtr& pixbuf) {
    const Key key{z, x, y};
    Tile surface(new Cairo::Surface(gdk_cairo_surface_create_from_pixbuf(pixbuf.get(), 1, nullptr), true));
    if (entries_.count(key)) {
        entries_.at(key).first = std::move(surface);
        touch(key);
        return;
    }
    order_.push_front(key);
    entries_.emplace(key, std::make_pair(std::move(surface), order_.begin()));
    while (entries_.size() > capacity_) {
        entries_.erase(order_.back());
        order_.pop_back();
    }
}

Future<void> TileCache::fetch(Key key) {
    auto alive = lifetime_.token();
    PixbufPtr pixbuf;
    try {
        auto fetching = http_->get(tileUrl(template_, std::get<0>(key), std::get<1>(key), std::get<2>(key)));
        Response response = co_await std::move(fetching);
        if (!alive) co_return;
        if (const auto* bytes = response.data.bytes()) {
            auto decoding = decodeImage(*workers_, *bytes);
            pixbuf = co_await std::move(decoding);
        }
    } catch (...) {
        // A missing tile stays grey; it is asked again when next drawn.
        pixbuf.reset();
    }
    if (!alive) co_return;
    auto waiting = std::move(pending_[key]);
    pending_.erase(key);
    if (!pixbuf) co_return;
    insert(std::get<0>(key), std::get<1>(key), std::get<2>(key), pixbuf);
    for (auto& f : waiting) f();
}

TileCache::Tile TileCache::tile(int z, int x, int y, const std::function<void()>& ready, const Tile& drawnOn) {
    const Key key{z, x, y};
    if (auto it = entries_.find(key); it != entries_.end()) {
        touch(key);
        Tile& stored = it->second.first;
        if (drawnOn && stored->get_type() != drawnOn->get_type()) {
            auto like = Cairo::Surface::create(drawnOn, Cairo::CONTENT_COLOR_ALPHA, int(kTileSize), int(kTileSize));
            auto cr = Cairo::Context::create(like);
            cr->set_source(stored, 0, 0);
            cr->set_operator(Cairo::OPERATOR_SOURCE);
            cr->paint();
            stored = like;
        }
        return stored;
    }
    if (template_.empty()) return {};
    auto [slot, fresh] = pending_.try_emplace(key);
    if (ready) slot->second.push_back(ready);
    if (!fresh) return {};
    fetch(key).ignore();
    return {};
}

// ---- Markers -------------------------------------------------------------

MarkerLayer::MarkerLayer(Placer placer, Viewer viewer)
    : Glib::ObjectBase("PlatformMapMarkerLayer"), placer_(std::move(placer)), viewer_(std::move(viewer)) {
    set_has_window(false);
    set_redraw_on_allocate(false);
}

MarkerLayer::~MarkerLayer() {
    settle_.disconnect();
    for (const Child& child : std::vector<Child>(children_)) child.widget->unparent();
    children_.clear();
}

void MarkerLayer::on_add(Gtk::Widget* child) {
    Child c{child};
    c.plain = dynamic_cast<PlainMarker*>(child);
    children_.push_back(c);
    child->set_parent(*this);
    // Nothing of ours to measure again: only the children move.
    if (get_visible()) queue_allocate();
}

void MarkerLayer::anchor(Gtk::Widget& child, double worldX, double worldY) {
    for (Child& c : children_)
        if (c.widget == &child) c.anchored = true, c.worldX = worldX, c.worldY = worldY;
}

void MarkerLayer::on_remove(Gtk::Widget* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const Child& c) { return c.widget == child; });
    if (it == children_.end()) return;
    child->unparent();
    children_.erase(it);
    queue_draw();
}

void MarkerLayer::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
    std::vector<Gtk::Widget*> all;
    all.reserve(children_.size());
    for (const Child& c : children_) all.push_back(c.widget);
    for (auto* child : all) callback(child->gobj(), data);
}

bool MarkerLayer::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    GtkAllocation own;
    gtk_widget_get_allocation(GTK_WIDGET(gobj()), &own);
    for (const Child& c : children_) {
        GtkWidget* w = c.widget->gobj();
        if (!gtk_widget_get_child_visible(w) || !gtk_widget_get_visible(w)) continue;
        GtkAllocation a;
        gtk_widget_get_allocation(w, &a);
        // Where the last layout put it, however long ago it was allocated.
        const int x = c.allocated ? c.x : a.x - own.x, y = c.allocated ? c.y : a.y - own.y;
        if (c.plain) {
            cr->save();
            cr->translate(x, y);
            const bool painted = c.plain->paintPlain(cr);
            cr->restore();
            if (painted) continue;
        }
        cr->save();
        cr->translate(x - (a.x - own.x), y - (a.y - own.y));
        propagate_draw(*c.widget, cr);
        cr->restore();
    }
    return false;
}

GType MarkerLayer::child_type_vfunc() const { return Gtk::Widget::get_type(); }

Gtk::SizeRequestMode MarkerLayer::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_CONSTANT_SIZE; }

void MarkerLayer::get_preferred_width_vfunc(int& minimum, int& natural) const { minimum = natural = 0; }

void MarkerLayer::get_preferred_height_vfunc(int& minimum, int& natural) const { minimum = natural = 0; }

void MarkerLayer::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
    minimum = natural = 0;
}

void MarkerLayer::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    minimum = natural = 0;
}

void MarkerLayer::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    const bool moving = moving_;
    moving_ = false;
    const int w = allocation.get_width(), h = allocation.get_height();
    bool skipped = false;
    const View view = viewer_(w, h);
    for (Child& c : children_) {
        Gtk::Widget* child = c.widget;
        GtkWidget* raw = child->gobj();
        if (!gtk_widget_get_visible(raw)) continue;
        const bool wasOnScreen = gtk_widget_get_child_visible(raw);
        // While the camera moves, children keep the size they were last
        // measured at: a child asking another size asks for a layout of its
        // own, which measures everything again.
        auto measure = [&] {
            int natural = 0;
            gtk_widget_get_preferred_width(raw, &c.width, &natural);
            gtk_widget_get_preferred_height(raw, &c.height, &natural);
        };
        if (!moving || c.width < 0) measure();
        auto place = [&]() -> Gdk::Rectangle {
            if (!c.anchored) return placer_(*child, c.width, c.height, w, h);
            const double x = c.worldX * view.scale - view.left, y = c.worldY * view.scale - view.top;
            return {static_cast<int>(std::lround(x - c.width / 2.0)), static_cast<int>(std::lround(y - c.height / 2.0)),
                    c.width, c.height};
        };
        Gdk::Rectangle r = place();
        const bool onScreen = r.get_x() + r.get_width() > 0 && r.get_x() < w && r.get_y() + r.get_height() > 0 &&
                              r.get_y() < h;
        if (wasOnScreen != onScreen) {
            gtk_widget_set_child_visible(raw, onScreen);
            // Its size may have changed while it was away.
            if (onScreen && moving) {
                measure();
                r = place();
            }
        }
        // Off screen while moving: placed once the camera rests.
        if (!onScreen && moving) {
            skipped = true;
            continue;
        }
        c.x = r.get_x(), c.y = r.get_y();
        // On screen while moving, at the size it was allocated at: only its
        // place changed, and the drawing follows that by itself.
        if (moving && c.allocated && gtk_widget_get_allocated_width(raw) == r.get_width() &&
            gtk_widget_get_allocated_height(raw) == r.get_height()) {
            skipped = true;
            continue;
        }
        GtkAllocation a{allocation.get_x() + r.get_x(), allocation.get_y() + r.get_y(), r.get_width(), r.get_height()};
        gtk_widget_size_allocate(raw, &a);
        c.allocated = true;
    }
    stale_ = skipped;
    if (!skipped) return;
    settleAt_ = moves_;
    settleWhenIdle();
}

void MarkerLayer::settleWhenIdle() {
    if (settle_.connected()) return;
    // Idle after the frame: a camera still moving has moved again by the
    // next layout, which then leaves the far children alone once more.
    settle_ = Glib::signal_idle().connect(
        [this] {
            settle_ = {};
            // Moved since: that move's layout asks again.
            if (stale_ && moves_ == settleAt_) queue_allocate();
            return false;
        },
        Glib::PRIORITY_DEFAULT_IDLE);
}

void MarkerLayer::relayout() {
    // Positions only: the layer's own request never changes.
    if (!get_realized()) return;
    moving_ = true;
    ++moves_;
    queue_allocate();
}

// ---- View ----------------------------------------------------------------

MapView::MapView(Params params)
    : params_(std::move(params)), camera_(params_.camera),
      tiles_(std::make_unique<TileCache>(params_.tileUrlTemplate)),
      layer_([this](Gtk::Widget& child, int cw, int ch, int w, int h) { return placeChild(child, cw, ch, w, h); },
             [this](int w, int h) {
                 const double cx = worldX(camera_.centre.longitude, camera_.zoom);
                 const double cy = worldY(camera_.centre.latitude, camera_.zoom);
                 return MarkerLayer::View{cx - w / 2.0, cy - h / 2.0, std::exp2(camera_.zoom)};
             }) {
    set_name("map-view");
    set_can_focus(true);
    set_visible_window(true);
    set_above_child(false);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::SCROLL_MASK |
               Gdk::SMOOTH_SCROLL_MASK | Gdk::KEY_PRESS_MASK | Gdk::TOUCH_MASK);
    add(layer_);
    attribution_.set_markup("<small>" + Glib::Markup::escape_text(params_.attribution) + "</small>");
    attribution_.set_name("map-attribution");
    attribution_.get_style_context()->add_class("map-attribution");
    if (!params_.attribution.empty()) layer_.add(attribution_);
    layer_.show();
    attribution_.show();

    drag_ = Gtk::GestureDrag::create(*this);
    drag_->set_propagation_phase(Gtk::PHASE_BUBBLE);
    drag_->signal_drag_begin().connect([this](double, double) {
        dragX_ = dragY_ = 0;
        dragged_ = false;
        samples_.clear();
        samples_.push_back({EventLoop::current().now(), 0, 0});
        stopFling();
    });
    drag_->signal_drag_update().connect([this](double ox, double oy) {
        const double dx = ox - dragX_, dy = oy - dragY_;
        dragX_ = ox, dragY_ = oy;
        if (std::abs(ox) + std::abs(oy) > 4) dragged_ = true;
        if (!dragged_) return;
        if (zoomDrag_) {
            // Down zooms in, up zooms out.
            zoomAround(std::clamp(zoomDragStart_ + oy / 100.0, params_.minZoom, params_.maxZoom),
                       get_allocated_width() / 2.0, get_allocated_height() / 2.0);
            return;
        }
        const MonoTime now = EventLoop::current().now();
        samples_.push_back({now, ox, oy});
        // The speed is that of the last tenth of a second.
        while (samples_.size() > 2 && now - samples_.front().at > std::chrono::milliseconds(100))
            samples_.erase(samples_.begin());
        panBy(-dx, -dy);
    });
    drag_->signal_drag_end().connect([this](double, double) {
        const bool zoomed = zoomDrag_;
        zoomDrag_ = false;
        if (!dragged_ || zoomed || samples_.size() < 2) return;
        const MonoTime now = EventLoop::current().now();
        const Sample& first = samples_.front();
        const Sample& last = samples_.back();
        // A drag that came to rest before letting go does not fling.
        if (now - last.at > std::chrono::milliseconds(80)) return;
        const double span = std::chrono::duration<double>(last.at - first.at).count();
        if (span <= 0) return;
        startFling((last.x - first.x) / span, (last.y - first.y) / span);
    });

    press_ = Gtk::GestureMultiPress::create(*this);
    press_->signal_pressed().connect([this](int n, double x, double y) {
        grab_focus();
        if (n == 2) {
            // Held after the second press, the drag zooms instead.
            zoomDrag_ = true;
            zoomAround(std::min(params_.maxZoom, camera_.zoom + 1), x, y);
            zoomDragStart_ = camera_.zoom;
        }
    });
    press_->signal_released().connect([this](int n, double, double) {
        if (n == 1 && !dragged_ && params_.onBackgroundTap) params_.onBackgroundTap();
    });

    pinch_ = Gtk::GestureZoom::create(*this);
    pinch_->signal_begin().connect([this](GdkEventSequence*) {
        stopFling();
        pinchStartZoom_ = camera_.zoom;
    });
    pinch_->signal_scale_changed().connect([this](double scale) {
        double x = get_allocated_width() / 2.0, y = get_allocated_height() / 2.0;
        pinch_->get_bounding_box_center(x, y);
        zoomAround(std::clamp(pinchStartZoom_ + std::log2(scale), params_.minZoom, params_.maxZoom), x, y);
    });
}

MapView::~MapView() {
    lifetime_.end();
    fling_.cancel();
}

void MapView::addMarker(Gtk::Widget& marker, LatLng point) {
    markers_.push_back({&marker, point});
    layer_.add(marker);
    layer_.anchor(marker, worldX(point.longitude, 0), worldY(point.latitude, 0));
    marker.show_all();
}

void MapView::removeMarker(Gtk::Widget& marker) {
    auto it = std::find_if(markers_.begin(), markers_.end(), [&](const Marker& m) { return m.widget == &marker; });
    if (it == markers_.end()) return;
    markers_.erase(it);
    layer_.remove(marker);
    gtk_widget_destroy(GTK_WIDGET(marker.gobj()));
}

void MapView::clearMarkers() {
    std::vector<Marker> all;
    all.swap(markers_);
    for (const Marker& m : all) {
        layer_.remove(*m.widget);
        gtk_widget_destroy(GTK_WIDGET(m.widget->gobj()));
    }
}

Bounds MapView::visibleBounds() const {
    const double w = get_allocated_width(), h = get_allocated_height();
    const LatLng northWest = pointAt(0, 0);
    const LatLng southEast = pointAt(w, h);
    return {std::max(-180.0, northWest.longitude), southEast.latitude, std::min(180.0, southEast.longitude),
            northWest.latitude};
}

void MapView::setCamera(Camera camera) {
    movedByMember_ = true;
    stopFling();
    moveTo(camera);
}

void MapView::moveTo(Camera camera) {
    camera.zoom = std::clamp(camera.zoom, params_.minZoom, params_.maxZoom);
    camera_ = camera;
    place();
    queue_draw();
    if (params_.onCameraChanged) params_.onCameraChanged();
}

std::pair<double, double> MapView::project(LatLng p) const {
    const double cx = worldX(camera_.centre.longitude, camera_.zoom), cy = worldY(camera_.centre.latitude, camera_.zoom);
    return {worldX(p.longitude, camera_.zoom) - cx + get_allocated_width() / 2.0,
            worldY(p.latitude, camera_.zoom) - cy + get_allocated_height() / 2.0};
}

LatLng MapView::pointAt(double x, double y) const {
    const double cx = worldX(camera_.centre.longitude, camera_.zoom), cy = worldY(camera_.centre.latitude, camera_.zoom);
    return fromWorld(cx + x - get_allocated_width() / 2.0, cy + y - get_allocated_height() / 2.0, camera_.zoom);
}

void MapView::panBy(double dx, double dy) {
    movedByMember_ = true;
    const double cx = worldX(camera_.centre.longitude, camera_.zoom) + dx;
    const double cy = worldY(camera_.centre.latitude, camera_.zoom) + dy;
    moveTo({fromWorld(cx, cy, camera_.zoom), camera_.zoom});
}

void MapView::zoomAround(double newZoom, double x, double y) {
    movedByMember_ = true;
    newZoom = std::clamp(newZoom, params_.minZoom, params_.maxZoom);
    // The point under (x, y) stays under it.
    const double w = get_allocated_width() / 2.0, h = get_allocated_height() / 2.0;
    const double px = worldX(camera_.centre.longitude, camera_.zoom) + (x - w);
    const double py = worldY(camera_.centre.latitude, camera_.zoom) + (y - h);
    const LatLng anchor = fromWorld(px, py, camera_.zoom);
    const double ax = worldX(anchor.longitude, newZoom), ay = worldY(anchor.latitude, newZoom);
    moveTo({fromWorld(ax - (x - w), ay - (y - h), newZoom), newZoom});
}

void MapView::startFling(double vx, double vy) {
    const double speed = std::hypot(vx, vy);
    if (speed < kFlingMinSpeed) return;
    // The speed decays exponentially; the map glides vx * kFlingDecay in all
    // and stops once it is slower than kFlingStopSpeed.
    const double seconds = kFlingDecay * std::log(speed / kFlingStopSpeed);
    auto travelled = std::make_shared<std::pair<double, double>>(0, 0);
    TweenOptions o;
    o.duration = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
    o.curve = Curve::linear;
    o.reducedMotion = reducedMotionFor(*this);
    auto ended = fling_.start(o, [this, vx, vy, seconds, travelled](double t) {
        const double k = kFlingDecay * (1 - std::exp(-t * seconds / kFlingDecay));
        const double x = vx * k, y = vy * k;
        const double dx = x - travelled->first, dy = y - travelled->second;
        *travelled = {x, y};
        panBy(-dx, -dy);
    });
    ended.ignore();
}

void MapView::stopFling() { fling_.cancel(); }

void MapView::on_size_allocate(Gtk::Allocation& allocation) {
    const int w = allocation.get_width(), h = allocation.get_height();
    // A fit needs the real size: until the first one (and again when the
    // size changes, as long as the member has not moved the map).
    if (params_.fitPoints && !movedByMember_ && w > 1 && h > 1 && (w != fittedWidth_ || h != fittedHeight_)) {
        fittedWidth_ = w, fittedHeight_ = h;
        camera_ = fitCamera(*params_.fitPoints, w, h, params_.fitMargin, params_.fitMinZoom, params_.fitMaxZoom);
        queue_draw();
    }
    Gtk::EventBox::on_size_allocate(allocation);
    if (!readyPosted_ && w > 1 && h > 1) {
        // Not from inside the allocation: the caller may move the camera.
        readyPosted_ = true;
        auto alive = lifetime_.token();
        EventLoop::current().post(Task([this, alive] {
            if (!alive) return;
            ready_ = true;
            if (params_.onReady) params_.onReady();
        }));
    }
}

void MapView::place() { layer_.relayout(); }

Gdk::Rectangle MapView::placeChild(Gtk::Widget& child, int cw, int ch, int w, int h) const {
    if (&child == &attribution_) return {std::max(0, w - cw - 6), std::max(0, h - ch - 4), cw, ch};
    return {0, 0, cw, ch};
}

bool MapView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width(), h = get_allocated_height();
    // Markers beyond the edges widen the widget's clip past the map: what
    // lies outside would be painted over the neighbours above and below.
    cr->rectangle(0, 0, w, h);
    cr->clip();
    // The caller's colour (light grey by default) until the tiles arrive.
    if (params_.background) Gdk::Cairo::set_source_rgba(cr, *params_.background);
    else cr->set_source_rgb(0xE0 / 255.0, 0xE0 / 255.0, 0xE0 / 255.0);
    cr->paint();
    // No template: no tile layer, the background and markers only, unless
    // tiles were put in the cache by hand.
    const bool tiled = !params_.tileUrlTemplate.empty() || tiles_->size() > 0;
    const int z = std::clamp(static_cast<int>(std::floor(camera_.zoom + 0.25)), 0, 19);
    const double scale = std::exp2(camera_.zoom - z);
    const double tile = kTileSize * scale;
    const double cx = worldX(camera_.centre.longitude, camera_.zoom), cy = worldY(camera_.centre.latitude, camera_.zoom);
    const double left = cx - w / 2, top = cy - h / 2;
    const int n = 1 << z;
    auto alive = lifetime_.token();
    auto redraw = [this, alive] {
        if (alive) queue_draw();
    };
    const TileCache::Tile target = cr->get_target();
    // At a whole zoom the tiles stand on whole pixels, as the markers do:
    // a plain copy, no filtering.
    const bool whole = std::abs(scale - 1) < 1e-9;
    for (int ty = static_cast<int>(std::floor(top / tile)); tiled && ty * tile < top + h; ++ty) {
        if (ty < 0 || ty >= n) continue;
        for (int tx = static_cast<int>(std::floor(left / tile)); tx * tile < left + w; ++tx) {
            const int wrapped = ((tx % n) + n) % n;
            TileCache::Tile surface = tiles_->tile(z, wrapped, ty, redraw, target);
            if (!surface) continue;
            double x = tx * tile - left, y = ty * tile - top;
            if (whole) x = std::round(x), y = std::round(y);
            cr->save();
            cr->translate(x, y);
            cr->scale(scale, scale);
            cr->set_source(surface, 0, 0);
            // Scaled, an edge would blend with the nothing beyond it: a
            // light seam between tiles.
            cr->get_source()->set_extend(Cairo::EXTEND_PAD);
            cr->rectangle(0, 0, kTileSize, kTileSize);
            cr->fill();
            cr->restore();
        }
    }
    if (has_focus()) {
        cr->set_source_rgba(0.2, 0.4, 0.8, 0.8);
        cr->set_line_width(2);
        cr->rectangle(1, 1, w - 2, h - 2);
        cr->stroke();
    }
    propagate_draw(layer_, cr);
    return true;
}

bool MapView::on_focus(Gtk::DirectionType direction) {
    const bool forward = direction == Gtk::DIR_TAB_FORWARD || direction == Gtk::DIR_DOWN || direction == Gtk::DIR_RIGHT;
    // Only the markers on screen: the others are not shown.
    std::vector<Gtk::Widget*> shown;
    for (const Marker& m : markers_)
        if (m.widget->get_child_visible()) shown.push_back(m.widget);
    Gtk::Widget* inside = layer_.get_focus_child();
    const std::size_t at = std::find(shown.begin(), shown.end(), inside) - shown.begin();
    // The focus within the window, whether or not the window is active.
    if (is_focus()) {
        if (!forward || shown.empty()) return false;
        shown.front()->grab_focus();
        return true;
    }
    if (at == shown.size()) {
        // Coming in: forward lands on the map, backward on the last marker.
        if (forward || shown.empty()) grab_focus();
        else shown.back()->grab_focus();
        return true;
    }
    if (forward) {
        if (at + 1 >= shown.size()) return false;
        shown[at + 1]->grab_focus();
        return true;
    }
    if (at == 0) grab_focus();
    else shown[at - 1]->grab_focus();
    return true;
}

bool MapView::on_scroll_event(GdkEventScroll* event) {
    double step = 0;
    if (event->direction == GDK_SCROLL_UP) step = 0.5;
    else if (event->direction == GDK_SCROLL_DOWN) step = -0.5;
    else if (event->direction == GDK_SCROLL_SMOOTH) step = -event->delta_y * 0.5;
    if (step == 0) return false;
    zoomAround(camera_.zoom + step, event->x, event->y);
    return true;
}

bool MapView::on_key_press_event(GdkEventKey* event) {
    // Only the map's own keys: Tab still walks to the markers.
    if (!is_focus()) return Gtk::EventBox::on_key_press_event(event);
    switch (event->keyval) {
        case GDK_KEY_Left: panBy(-kKeyPan, 0); return true;
        case GDK_KEY_Right: panBy(kKeyPan, 0); return true;
        case GDK_KEY_Up: panBy(0, -kKeyPan); return true;
        case GDK_KEY_Down: panBy(0, kKeyPan); return true;
        case GDK_KEY_plus:
        case GDK_KEY_equal:
        case GDK_KEY_KP_Add: zoomAround(camera_.zoom + 1, get_allocated_width() / 2.0, get_allocated_height() / 2.0); return true;
        case GDK_KEY_minus:
        case GDK_KEY_KP_Subtract: zoomAround(camera_.zoom - 1, get_allocated_width() / 2.0, get_allocated_height() / 2.0); return true;
        default: break;
    }
    return Gtk::EventBox::on_key_press_event(event);
}

}  // namespace platform::map
