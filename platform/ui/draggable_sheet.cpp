#include "platform/ui/draggable_sheet.h"

#include <atk/atk.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ui/overlay_host.h"

namespace platform {
namespace {
constexpr double kSamePoint = 1e-6;
// A release this far below the lowest point closes the sheet; nearer, it
// springs back, so a small slip does not throw the sheet away.
constexpr double kCloseSlop = 32;
constexpr int kHandleHeight = 28;
constexpr int kBarWidth = 48, kBarHeight = 4, kBarTop = 8;

double clampFraction(double f) { return std::clamp(f, kSamePoint, 1.0); }

std::string percentText(double fraction) {
    return std::to_string(static_cast<int>(std::lround(fraction * 100))) + " % of the window height";
}
}  // namespace

std::vector<double> SheetSnapPoints::all() const {
    std::vector<double> points{clampFraction(lowest), clampFraction(initial), clampFraction(highest)};
    for (double p : more) points.push_back(clampFraction(p));
    std::sort(points.begin(), points.end());
    points.erase(
        std::unique(points.begin(), points.end(), [](double a, double b) { return std::abs(a - b) < kSamePoint; }),
        points.end());
    return points;
}

double SheetSnapPoints::nearest(double fraction) const {
    std::vector<double> points = all();
    double best = points.front();
    for (double p : points)
        if (std::abs(p - fraction) < std::abs(best - fraction) - kSamePoint) best = p;
    return best;
}

namespace detail {

struct SheetControl {
    std::string title;
    std::string styleClass;
    SheetSnapPoints snaps;
    double fraction = 0.5;
    bool dismissible = true;
    std::optional<double> dragHeight;  // pixels, while a drag is on
    double dragStartHeight = 0;
    std::function<void()> onDismiss;

    // Set while the sheet is shown.
    OverlayHost* host = nullptr;
    Gtk::Widget* layerBox = nullptr;
    Gtk::DrawingArea* handle = nullptr;
    Glib::RefPtr<Gtk::GestureDrag> drag;
    sigc::connection placement;

    bool shown() const { return host && layerBox; }
    int hostHeight() const { return host ? host->get_allocated_height() : 0; }
    double restingHeight() const { return fraction * hostHeight(); }

    // The one place the sheet moves to a point; it goes at once, as under
    // reduced motion.
    void moveTo(double point) {
        fraction = point;
        dragHeight.reset();
        describe();
        if (layerBox) layerBox->queue_resize();
    }

    void describe() {
        if (!handle) return;
        atk_object_set_description(gtk_widget_get_accessible(GTK_WIDGET(handle->gobj())),
                                   percentText(fraction).c_str());
    }

    // Where a released drag comes to rest.
    void settle(double height) {
        int full = hostHeight();
        if (full <= 0) return moveTo(fraction);
        if (height < snaps.lowest * full - kCloseSlop) {
            if (dismissible) {
                if (auto dismiss = onDismiss) dismiss();
                return;
            }
            return moveTo(snaps.all().front());
        }
        moveTo(snaps.nearest(height / full));
    }

    // The next point up (+1) or down (-1), if there is one.
    void step(int direction) {
        std::vector<double> points = snaps.all();
        if (direction > 0) {
            auto it = std::find_if(points.begin(), points.end(), [&](double p) { return p > fraction + kSamePoint; });
            if (it != points.end()) moveTo(*it);
        } else {
            auto it = std::find_if(points.rbegin(), points.rend(), [&](double p) { return p < fraction - kSamePoint; });
            if (it != points.rend()) moveTo(*it);
        }
    }

    bool place(Gtk::Widget* widget, Gdk::Rectangle& rect) {
        if (!layerBox || widget != layerBox) return false;
        int full = host->get_allocated_height(), width = host->get_allocated_width();
        int minimum = 0, natural = 0;
        widget->get_preferred_height_for_width(width, minimum, natural);
        double wanted = dragHeight ? *dragHeight : restingHeight();
        int height = std::clamp(static_cast<int>(std::lround(wanted)), std::min(minimum, full), full);
        rect.set_x(0);
        rect.set_y(full - height);
        rect.set_width(width);
        rect.set_height(height);
        return true;
    }

    void detach() {
        placement.disconnect();
        host = nullptr;
        layerBox = nullptr;
        handle = nullptr;
        drag.reset();
    }
};

std::shared_ptr<SheetControl> makeSheetControl(const DraggableSheetOptions& options) {
    auto control = std::make_shared<SheetControl>();
    control->title = options.title;
    control->styleClass = options.styleClass;
    control->snaps = options.snaps;
    std::vector<double> points = control->snaps.all();
    control->fraction = std::clamp(clampFraction(options.snaps.initial), points.front(), points.back());
    control->dismissible = options.dismissible;
    return control;
}

void setSheetDismissible(SheetControl& control, bool on) { control.dismissible = on; }
bool sheetDismissible(const SheetControl& control) { return control.dismissible; }
void snapSheetTo(SheetControl& control, double fraction) { control.moveTo(control.snaps.nearest(fraction)); }
double sheetFraction(const SheetControl& control) { return control.fraction; }

namespace {

Gtk::DrawingArea& makeHandle(const std::shared_ptr<SheetControl>& control) {
    auto* handle = Gtk::make_managed<Gtk::DrawingArea>();
    handle->set_size_request(-1, kHandleHeight);
    handle->set_can_focus(true);
    handle->add_events(Gdk::KEY_PRESS_MASK);
    handle->get_style_context()->add_class("quorvane-sheet-handle");
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(handle->gobj()));
    atk_object_set_role(accessible, ATK_ROLE_SLIDER);
    atk_object_set_name(accessible, "Drag handle");
    handle->signal_draw().connect([handle](const Cairo::RefPtr<Cairo::Context>& cr) {
        auto style = handle->get_style_context();
        double x = (handle->get_allocated_width() - kBarWidth) / 2.0;
        Gdk::RGBA colour = style->get_color(style->get_state());
        cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), 0.38);
        double r = kBarHeight / 2.0;
        cr->arc(x + r, kBarTop + r, r, M_PI / 2, 3 * M_PI / 2);
        cr->arc(x + kBarWidth - r, kBarTop + r, r, -M_PI / 2, M_PI / 2);
        cr->close_path();
        cr->fill();
        if (handle->has_focus())
            gtk_render_focus(style->gobj(), cr->cobj(), x - 6, kBarTop - 5, kBarWidth + 12, kBarHeight + 10);
        return true;
    });
    std::weak_ptr<SheetControl> weak = control;
    handle->signal_key_press_event().connect([weak](GdkEventKey* event) {
        auto c = weak.lock();
        if (!c) return false;
        if (event->keyval == GDK_KEY_Up || event->keyval == GDK_KEY_KP_Up) {
            c->step(+1);
            return true;
        }
        if (event->keyval == GDK_KEY_Down || event->keyval == GDK_KEY_KP_Down) {
            c->step(-1);
            return true;
        }
        return false;
    });
    return *handle;
}

void attachDrag(Gtk::Widget& surface, const std::shared_ptr<SheetControl>& control) {
    control->drag = Gtk::GestureDrag::create(surface);
    control->drag->set_button(GDK_BUTTON_PRIMARY);
    std::weak_ptr<SheetControl> weak = control;
    control->drag->signal_drag_begin().connect([weak](double, double) {
        if (auto c = weak.lock()) {
            c->dragStartHeight = c->restingHeight();
            c->dragHeight = c->dragStartHeight;
        }
    });
    control->drag->signal_drag_update().connect([weak](double, double dy) {
        auto c = weak.lock();
        if (!c || !c->dragHeight || !c->layerBox) return;
        // Up to the highest point; down to nothing, where a release closes it.
        c->dragHeight = std::clamp(c->dragStartHeight - dy, 0.0, c->snaps.all().back() * c->hostHeight());
        c->layerBox->queue_resize();
    });
    control->drag->signal_drag_end().connect([weak](double, double) {
        auto c = weak.lock();
        if (!c || !c->dragHeight) return;
        double height = *c->dragHeight;
        c->dragHeight.reset();
        c->settle(height);
    });
    control->drag->signal_cancel().connect([weak](GdkEventSequence*) {
        if (auto c = weak.lock()) c->moveTo(c->fraction);
    });
}

}  // namespace

std::function<void()> presentSheet(Gtk::Widget& context, Gtk::Widget& content, std::shared_ptr<SheetControl> control,
                                   std::shared_ptr<void> keepAlive, std::function<void()> onDismiss) {
    OverlayHost* host = OverlayHost::nearest(context);
    if (!host) {
        // Nowhere to show it: it counts as dismissed.
        if (!content.get_parent()) delete &content;
        if (onDismiss) onDismiss();
        return [] {};
    }
    auto* surface = Gtk::make_managed<Gtk::EventBox>();
    surface->get_style_context()->add_class("quorvane-sheet");
    if (!control->styleClass.empty()) surface->get_style_context()->add_class(control->styleClass);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->pack_start(makeHandle(control), Gtk::PACK_SHRINK);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* padded = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    padded->set_margin_start(16);
    padded->set_margin_end(16);
    padded->set_margin_bottom(16);
    padded->pack_start(content, Gtk::PACK_EXPAND_WIDGET);
    scroller->add(*padded);
    column->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    surface->add(*column);
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(surface->gobj()));
    atk_object_set_role(accessible, ATK_ROLE_DIALOG);
    if (!control->title.empty()) atk_object_set_name(accessible, control->title.c_str());

    std::weak_ptr<SheetControl> weak = control;
    control->onDismiss = onDismiss;
    control->handle = static_cast<Gtk::DrawingArea*>(column->get_children().front());
    attachDrag(*surface, control);
    keepWhileAlive(*surface, std::move(keepAlive));
    // The sheet's parts go with it; a handle kept by the caller then only
    // remembers its point.
    keepWhileAlive(*surface, std::shared_ptr<void>(nullptr, [weak](void*) {
        if (auto c = weak.lock()) c->detach();
    }));

    LayerOptions options;
    options.placement = LayerPlacement::bottom;
    options.onDismiss = std::move(onDismiss);
    options.mayDismiss = [weak] {
        auto c = weak.lock();
        return !c || c->dismissible;
    };
    auto closer = host->pushLayer(*surface, std::move(options));
    control->host = host;
    control->layerBox = surface->get_parent();
    // The height is placed below, not aligned down to the natural one.
    control->layerBox->set_valign(Gtk::ALIGN_FILL);
    control->placement = host->signal_get_child_position().connect(
        [weak](Gtk::Widget* widget, Gdk::Rectangle& rect) {
            auto c = weak.lock();
            return c && c->place(widget, rect);
        },
        false);
    control->describe();
    control->layerBox->queue_resize();
    return closer;
}

}  // namespace detail
}  // namespace platform
