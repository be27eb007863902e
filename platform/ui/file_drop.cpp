#include "platform/ui/file_drop.h"

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <memory>

#include "platform/ui/overlay_host.h"

namespace platform {

namespace {

struct Registered {
    int id = 0;
    GtkWidget* widget = nullptr;  // cleared by a weak reference when it goes
    FileDropCallbacks callbacks;
};

struct Registry {
    std::vector<std::shared_ptr<Registered>> targets;
    int nextId = 1;
    int hovered = 0;  // id of the target the drag is over, 0 for none
};

Registry& registry() {
    static Registry r;
    return r;
}

std::shared_ptr<Registered> findTarget(int id) {
    for (const auto& t : registry().targets)
        if (t->id == id) return t;
    return nullptr;
}

bool contains(GtkWidget* widget, double x, double y) {
    if (!widget || !gtk_widget_get_mapped(widget)) return false;
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    if (!top || !gtk_widget_is_toplevel(top)) return false;
    int wx = 0, wy = 0;
    if (!gtk_widget_translate_coordinates(top, widget, static_cast<int>(x), static_cast<int>(y), &wx, &wy))
        return false;
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    return wx >= 0 && wy >= 0 && wx < a.width && wy < a.height;
}

// The innermost target under the point: one whose widget lies inside every
// other candidate's.
std::shared_ptr<Registered> targetAt(double x, double y) {
    std::shared_ptr<Registered> best;
    for (const auto& t : registry().targets) {
        if (!contains(t->widget, x, y)) continue;
        if (!best || gtk_widget_is_ancestor(t->widget, best->widget)) best = t;
    }
    return best;
}

void hover(const std::shared_ptr<Registered>& next) {
    Registry& r = registry();
    const int nextId = next ? next->id : 0;
    if (nextId == r.hovered) return;
    auto previous = findTarget(r.hovered);
    r.hovered = nextId;
    if (previous && previous->callbacks.onLeave) previous->callbacks.onLeave();
    if (next && next->callbacks.onEnter) next->callbacks.onEnter();
}

void widgetGone(gpointer data, GObject*) {
    if (auto t = findTarget(GPOINTER_TO_INT(data))) t->widget = nullptr;
}

}  // namespace

FileDropTarget::FileDropTarget(Gtk::Widget& widget, FileDropCallbacks callbacks) : id_(registry().nextId++) {
    auto t = std::make_shared<Registered>();
    t->id = id_;
    t->widget = widget.gobj();
    t->callbacks = std::move(callbacks);
    g_object_weak_ref(G_OBJECT(t->widget), &widgetGone, GINT_TO_POINTER(id_));
    registry().targets.push_back(std::move(t));
}

FileDropTarget::~FileDropTarget() {
    Registry& r = registry();
    auto t = findTarget(id_);
    if (t && t->widget) g_object_weak_unref(G_OBJECT(t->widget), &widgetGone, GINT_TO_POINTER(id_));
    std::erase_if(r.targets, [this](const auto& e) { return e->id == id_; });
    if (r.hovered == id_) r.hovered = 0;
}

void deliverWindowFileDrop(const WindowFileDrop& event) {
    switch (event.kind) {
        case WindowFileDrop::Kind::entered:
        case WindowFileDrop::Kind::moved:
            hover(targetAt(event.x, event.y));
            return;
        case WindowFileDrop::Kind::exited:
            hover(nullptr);
            return;
        case WindowFileDrop::Kind::dropped: {
            auto target = targetAt(event.x, event.y);
            // The drop ends the drag: whoever was highlighted lets go first.
            hover(nullptr);
            if (target && target->callbacks.onDrop) target->callbacks.onDrop(event.paths);
            return;
        }
    }
}

bool widgetRouteIsCurrent(Gtk::Widget& widget) {
    if (!widget.get_mapped()) return false;
    OverlayHost* host = OverlayHost::nearest(widget);
    return !host || host->layerCount() == 0;
}

}  // namespace platform
