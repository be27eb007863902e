#include "platform/ui/overlay_host.h"

#include <atk/atk.h>
#include <glibmm/main.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <vector>

#include "platform/ui/ui_styles.h"
#include "platform/ui/discard_child.h"

namespace platform {
namespace {
// Forgets where focus was inside `w`, so traversal starts at an edge again.
void clearFocusChain(GtkWidget* w) {
    if (!GTK_IS_CONTAINER(w)) return;
    gtk_container_set_focus_child(GTK_CONTAINER(w), nullptr);
    gtk_container_forall(GTK_CONTAINER(w), [](GtkWidget* child, gpointer) { clearFocusChain(child); }, nullptr);
}

bool mayDismiss(const OverlayHost::Layer& layer);

std::vector<OverlayHost*>& hosts() {
    static std::vector<OverlayHost*> all;
    return all;
}

struct Watchers {
    std::uint64_t next = 1;
    std::vector<std::pair<std::uint64_t, OverlayHost::LayerWatcher>> list;
};
Watchers& watchers() {
    static Watchers w;
    return w;
}

template <class Pick>
void tellWatchers(const std::shared_ptr<OverlayHost::Layer>& layer, Pick pick) {
    auto copy = watchers().list;
    for (auto& [id, w] : copy)
        if (auto& f = pick(w)) f(layer);
}
}  // namespace

struct OverlayHost::Layer {
    Gtk::EventBox* scrim = nullptr;
    Gtk::EventBox* box = nullptr;
    LayerOptions options;
    GtkWidget* previousFocus = nullptr;
    GtkWidget* anchor = nullptr;
    bool removed = false;

    ~Layer() {
        if (previousFocus) g_object_remove_weak_pointer(G_OBJECT(previousFocus), reinterpret_cast<gpointer*>(&previousFocus));
        if (anchor) g_object_remove_weak_pointer(G_OBJECT(anchor), reinterpret_cast<gpointer*>(&anchor));
    }
};

namespace {
bool mayDismiss(const OverlayHost::Layer& layer) { return !layer.options.mayDismiss || layer.options.mayDismiss(); }
}  // namespace

OverlayHost::OverlayHost() {
    hosts().push_back(this);
    // Destroyed with its window: open layers are dismissed then.
    g_signal_connect_swapped(gobj(), "destroy", G_CALLBACK(+[](OverlayHost* self) { self->dismissAll(); }), this);
    signal_get_child_position().connect(sigc::mem_fun(*this, &OverlayHost::placeChild), false);
}

OverlayHost::~OverlayHost() {
    auto& all = hosts();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    focusWatch_.disconnect();
    dismissAll();
}

void OverlayHost::dismissAll() {
    // Layers still open are dismissed: their futures complete.
    auto layers = layers_;
    layers_.clear();
    for (auto& l : layers) {
        l->removed = true;
        if (l->options.onDismiss) {
            auto f = std::move(l->options.onDismiss);
            f();
        }
    }
}

void OverlayHost::closeAll() {
    while (!layers_.empty()) {
        auto top = layers_.back();
        removeLayer(top.get(), true);
        // A layer whose dismissal opened another is closed too; one that
        // could not be removed is dropped from the list all the same.
        if (!layers_.empty() && layers_.back() == top) layers_.pop_back();
    }
}

OverlayHost* OverlayHost::nearest(Gtk::Widget& widget) {
    for (Gtk::Widget* w = &widget; w; w = w->get_parent())
        if (auto* host = dynamic_cast<OverlayHost*>(w)) return host;
    return root();
}

OverlayHost* OverlayHost::root() { return hosts().empty() ? nullptr : hosts().front(); }

std::function<void()> OverlayHost::watchLayers(LayerWatcher watcher) {
    const std::uint64_t id = watchers().next++;
    watchers().list.emplace_back(id, std::move(watcher));
    return [id] {
        auto& list = watchers().list;
        list.erase(std::remove_if(list.begin(), list.end(), [id](const auto& e) { return e.first == id; }), list.end());
    };
}

bool OverlayHost::isOpen(const std::weak_ptr<Layer>& layer) {
    auto l = layer.lock();
    return l && !l->removed;
}

int OverlayHost::layerCount() const { return static_cast<int>(layers_.size()); }

std::function<void()> OverlayHost::pushLayer(Gtk::Widget& content, LayerOptions options) {
    ensureUiStyles();
    auto layer = std::make_shared<Layer>();
    layer->options = std::move(options);
    if (layer->options.anchor) {
        layer->anchor = layer->options.anchor->gobj();
        g_object_add_weak_pointer(G_OBJECT(layer->anchor), reinterpret_cast<gpointer*>(&layer->anchor));
    }
    if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) {
        if (Gtk::Widget* focus = top->get_focus()) {
            layer->previousFocus = focus->gobj();
            g_object_add_weak_pointer(G_OBJECT(layer->previousFocus), reinterpret_cast<gpointer*>(&layer->previousFocus));
        }
    }

    layer->scrim = Gtk::make_managed<Gtk::EventBox>();
    layer->scrim->get_style_context()->add_class("quorvane-scrim");
    if (layer->options.placement == LayerPlacement::anchored) layer->scrim->get_style_context()->add_class("clear");
    if (!layer->options.scrimClass.empty()) layer->scrim->get_style_context()->add_class(layer->options.scrimClass);
    layer->scrim->set_halign(Gtk::ALIGN_FILL);
    layer->scrim->set_valign(Gtk::ALIGN_FILL);
    if (!layer->options.scrimLabel.empty())
        atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(layer->scrim->gobj())),
                            layer->options.scrimLabel.c_str());
    Layer* raw = layer.get();
    layer->scrim->signal_button_press_event().connect([this, raw](GdkEventButton*) {
        if (raw->options.dismissOnScrimClick && mayDismiss(*raw)) removeLayer(raw, true);
        return true;
    });

    layer->box = Gtk::make_managed<Gtk::EventBox>();
    layer->box->add(content);
    layer->box->signal_key_press_event().connect(sigc::mem_fun(*this, &OverlayHost::onKey), false);
    if (layer->options.placement == LayerPlacement::bottom) {
        layer->box->set_halign(Gtk::ALIGN_FILL);
        layer->box->set_valign(Gtk::ALIGN_END);
    } else if (layer->options.placement == LayerPlacement::center) {
        layer->box->set_halign(Gtk::ALIGN_CENTER);
        layer->box->set_valign(Gtk::ALIGN_CENTER);
    } else if (layer->options.placement == LayerPlacement::bottomEnd) {
        layer->box->set_halign(Gtk::ALIGN_END);
        layer->box->set_valign(Gtk::ALIGN_END);
    }

    layers_.push_back(layer);
    add_overlay(*layer->scrim);
    add_overlay(*layer->box);
    layer->scrim->show();
    layer->box->show_all();
    // Focus moves into the layer (unless its content already took it).
    GtkWidget* focused = nullptr;
    if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) focused = top->get_focus() ? top->get_focus()->gobj() : nullptr;
    if (!focused || !gtk_widget_is_ancestor(focused, GTK_WIDGET(layer->box->gobj()))) focusInto(*layer);
    watchFocus();

    tellWatchers(layer, [](auto& w) -> auto& { return w.opened; });
    std::weak_ptr<Layer> weak = layer;
    return [this, weak]() {
        if (auto l = weak.lock()) removeLayer(l.get(), false);
    };
}

void OverlayHost::removeLayer(Layer* layer, bool dismissed) {
    auto it = std::find_if(layers_.begin(), layers_.end(), [&](const auto& l) { return l.get() == layer; });
    if (it == layers_.end() || layer->removed) return;
    auto keep = *it;
    layers_.erase(it);
    layer->removed = true;
    platform::discardChild(*this, *layer->box);
    platform::discardChild(*this, *layer->scrim);
    if (layer->previousFocus && gtk_widget_get_mapped(layer->previousFocus)) gtk_widget_grab_focus(layer->previousFocus);
    tellWatchers(keep, [](auto& w) -> auto& { return w.closed; });
    if (dismissed && layer->options.onDismiss) {
        auto f = std::move(layer->options.onDismiss);
        f();
    }
}

// A layer with nothing to focus takes the focus itself, so Escape still
// reaches it.
void OverlayHost::focusInto(Layer& layer) {
    if (!layer.box->child_focus(Gtk::DIR_TAB_FORWARD)) {
        layer.box->set_can_focus(true);
        layer.box->grab_focus();
    }
}

void OverlayHost::watchFocus() {
    auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (top == watchedWindow_ && focusWatch_.connected()) return;
    focusWatch_.disconnect();
    watchedWindow_ = top;
    if (!top) return;
    // A layer that rebuilds the control holding the focus (a form turning
    // busy) leaves the window with none: Escape and Tab would then reach no
    // layer. The focus goes back into the top layer.
    focusWatch_ = top->signal_set_focus().connect([this](Gtk::Widget* focus) {
        if (focus || layers_.empty() || refocusQueued_) return;
        refocusQueued_ = true;
        std::weak_ptr<Layer> weak = layers_.back();
        Glib::signal_idle().connect_once(
            [this, weak, alive = lifetime_.token()] {
                if (!alive) return;
                refocusQueued_ = false;
                auto layer = weak.lock();
                if (!layer || layer->removed || layers_.empty() || layers_.back() != layer) return;
                auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
                if (!window || window->get_focus() || !layer->box->get_mapped()) return;
                focusInto(*layer);
            },
            Glib::PRIORITY_HIGH);
    });
}

bool OverlayHost::onKey(GdkEventKey* event) {
    if (layers_.empty()) return false;
    Layer* top = layers_.back().get();
    // Keys reach only the top layer; a lower one sees none while covered.
    if (event->keyval == GDK_KEY_Escape) {
        if (mayDismiss(*top)) removeLayer(top, true);
        return true;
    }
    if (event->keyval == GDK_KEY_Tab || event->keyval == GDK_KEY_ISO_Left_Tab || event->keyval == GDK_KEY_KP_Tab) {
        bool back = event->keyval == GDK_KEY_ISO_Left_Tab || (event->state & GDK_SHIFT_MASK);
        auto dir = back ? Gtk::DIR_TAB_BACKWARD : Gtk::DIR_TAB_FORWARD;
        if (!top->box->child_focus(dir)) {
            // At the edge: wrap around inside the layer.
            clearFocusChain(GTK_WIDGET(top->box->gobj()));
            top->box->child_focus(dir);
        }
        return true;
    }
    return false;
}

bool OverlayHost::placeChild(Gtk::Widget* widget, Gdk::Rectangle& rect) {
    for (auto& l : layers_) {
        if (widget != l->box || l->options.placement != LayerPlacement::anchored) continue;
        int minW, natW, minH, natH;
        widget->get_preferred_width(minW, natW);
        widget->get_preferred_height(minH, natH);
        int hostW = get_allocated_width(), hostH = get_allocated_height();
        int x = 0, y = 0, ah = 0;
        if (l->anchor) {
            Gtk::Widget* anchor = Glib::wrap(l->anchor);
            anchor->translate_coordinates(*this, 0, 0, x, y);
            ah = anchor->get_allocated_height();
        }
        int w = std::min(natW, hostW), h = std::min(natH, hostH);
        int top = y + ah;
        if (top + h > hostH && y - h >= 0) top = y - h;
        rect.set_x(std::max(0, std::min(x, hostW - w)));
        rect.set_y(std::max(0, std::min(top, hostH - h)));
        rect.set_width(w);
        rect.set_height(h);
        return true;
    }
    return false;
}

}  // namespace platform
