// The main window's geometry and states, and notifications when it moves or
// is resized.
#include "plugins/window_manager/window_manager_plugin.h"

#include <gtk/gtk.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "embedding/channel_names.h"
#include "embedding/native/method_channel.h"
#include "embedding/native/plugin_registry.h"

namespace plugins {
namespace {

using embedding::Json;
using embedding::MethodResult;

bool readSize(const Json& args, int& w, int& h) {
    if (!args.is_object()) return false;
    auto wi = args.find("width");
    auto hi = args.find("height");
    if (wi == args.end() || hi == args.end() || !wi->is_number() || !hi->is_number()) return false;
    double dw = wi->get<double>(), dh = hi->get<double>();
    if (!std::isfinite(dw) || !std::isfinite(dh) || dw < 0 || dh < 0 || dw > 1e6 || dh > 1e6) return false;
    w = static_cast<int>(std::lround(dw));
    h = static_cast<int>(std::lround(dh));
    return true;
}

bool readPoint(const Json& args, int& x, int& y) {
    if (!args.is_object()) return false;
    auto xi = args.find("x");
    auto yi = args.find("y");
    if (xi == args.end() || yi == args.end() || !xi->is_number() || !yi->is_number()) return false;
    double dx = xi->get<double>(), dy = yi->get<double>();
    if (!std::isfinite(dx) || !std::isfinite(dy) || std::fabs(dx) > 1e6 || std::fabs(dy) > 1e6) return false;
    x = static_cast<int>(std::lround(dx));
    y = static_cast<int>(std::lround(dy));
    return true;
}

class WindowManagerPlugin {
public:
    explicit WindowManagerPlugin(const std::shared_ptr<embedding::PluginRegistrar>& registrar)
        : channel_(registrar->messenger(), embedding::channels::kWindowManager), view_(registrar->view()) {
        if (view_) {
            g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
            hierarchyId_ = g_signal_connect_swapped(view_, "hierarchy-changed", G_CALLBACK(+[](WindowManagerPlugin* self) {
                                                        self->watchWindow();
                                                    }),
                                                    this);
        }
        watchWindow();
        channel_.setMethodCallHandler([this](const std::string& method, const Json& args, MethodResult result) {
            handle(method, args, std::move(result));
        });
    }

    ~WindowManagerPlugin() {
        unwatchWindow();
        if (view_) {
            g_signal_handler_disconnect(view_, hierarchyId_);
            g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
        }
    }

private:
    GtkWindow* window() const {
        if (!view_) return nullptr;
        GtkWidget* top = gtk_widget_get_toplevel(view_);
        return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
    }

    void watchWindow() {
        GtkWindow* w = window();
        if (w == watched_) return;
        unwatchWindow();
        if (!w) return;
        watched_ = w;
        g_object_add_weak_pointer(G_OBJECT(watched_), reinterpret_cast<gpointer*>(&watched_));
        gtk_window_get_position(w, &lastX_, &lastY_);
        gtk_window_get_size(w, &lastW_, &lastH_);
        ids_[0] = g_signal_connect(w, "configure-event", G_CALLBACK(&WindowManagerPlugin::onConfigure), this);
        ids_[1] = g_signal_connect(w, "window-state-event", G_CALLBACK(&WindowManagerPlugin::onState), this);
        ids_[2] = g_signal_connect_swapped(w, "focus-in-event", G_CALLBACK(+[](WindowManagerPlugin* self) -> gboolean {
                                               self->emit("focus");
                                               return FALSE;
                                           }),
                                           this);
        ids_[3] = g_signal_connect_swapped(w, "focus-out-event", G_CALLBACK(+[](WindowManagerPlugin* self) -> gboolean {
                                               self->emit("blur");
                                               return FALSE;
                                           }),
                                           this);
    }

    void unwatchWindow() {
        if (!watched_) return;
        for (gulong& id : ids_) {
            if (id) g_signal_handler_disconnect(watched_, id);
            id = 0;
        }
        g_object_remove_weak_pointer(G_OBJECT(watched_), reinterpret_cast<gpointer*>(&watched_));
        watched_ = nullptr;
    }

    void emit(const char* name) { channel_.invokeMethod("event", Json{{"name", name}}); }

    static gboolean onConfigure(GtkWidget* widget, GdkEventConfigure*, gpointer p) {
        auto* self = static_cast<WindowManagerPlugin*>(p);
        int x, y, w, h;
        gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
        gtk_window_get_size(GTK_WINDOW(widget), &w, &h);
        if (w != self->lastW_ || h != self->lastH_) self->emit("resized");
        if (x != self->lastX_ || y != self->lastY_) self->emit("moved");
        self->lastX_ = x;
        self->lastY_ = y;
        self->lastW_ = w;
        self->lastH_ = h;
        return FALSE;
    }

    static gboolean onState(GtkWidget*, GdkEventWindowState* event, gpointer p) {
        static_cast<WindowManagerPlugin*>(p)->state_ = event->new_window_state;
        return FALSE;
    }

    GdkWindowState state() const {
        GtkWindow* w = window();
        GdkWindow* gdk = w ? gtk_widget_get_window(GTK_WIDGET(w)) : nullptr;
        return gdk ? gdk_window_get_state(gdk) : state_;
    }

    void applyMinimumSize(GtkWindow* w) {
        GdkGeometry geometry = {};
        geometry.min_width = minW_;
        geometry.min_height = minH_;
        gtk_window_set_geometry_hints(w, GTK_WIDGET(w), &geometry, GDK_HINT_MIN_SIZE);
    }

    // The display under the pointer, else the primary one, else the first.
    static GdkMonitor* monitorForCentering(GdkDisplay* display) {
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        if (pointer) {
            int px = 0, py = 0;
            gdk_device_get_position(pointer, nullptr, &px, &py);
            for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
                GdkMonitor* m = gdk_display_get_monitor(display, i);
                GdkRectangle r;
                gdk_monitor_get_geometry(m, &r);
                if (px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height) return m;
            }
        }
        GdkMonitor* primary = gdk_display_get_primary_monitor(display);
        if (primary) return primary;
        return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
    }

    void handle(const std::string& method, const Json& args, MethodResult result) {
        GtkWindow* w = window();
        if (!w) return result.error("no-window", "the window is gone");
        int a = 0, b = 0;
        if (method == "getSize") {
            gtk_window_get_size(w, &a, &b);
            return result.success(Json{{"width", a}, {"height", b}});
        }
        if (method == "setSize") {
            if (!readSize(args, a, b) || a == 0 || b == 0) return result.error("bad-args", "a width and a height are needed");
            gtk_window_resize(w, a, b);
            return result.success();
        }
        if (method == "setMinimumSize") {
            if (!readSize(args, a, b)) return result.error("bad-args", "a width and a height are needed");
            minW_ = a;
            minH_ = b;
            applyMinimumSize(w);
            return result.success();
        }
        if (method == "getPosition") {
            gtk_window_get_position(w, &a, &b);
            return result.success(Json{{"x", a}, {"y", b}});
        }
        if (method == "setPosition") {
            if (!readPoint(args, a, b)) return result.error("bad-args", "x and y are needed");
            gtk_window_move(w, a, b);
            return result.success();
        }
        if (method == "center") {
            GdkMonitor* monitor = monitorForCentering(gtk_widget_get_display(GTK_WIDGET(w)));
            if (!monitor) return result.error("no-display", "no display to centre on");
            GdkRectangle area;
            gdk_monitor_get_workarea(monitor, &area);
            int width, height;
            gtk_window_get_size(w, &width, &height);
            gtk_window_move(w, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
            return result.success();
        }
        if (method == "isFullScreen") return result.success(static_cast<bool>(state() & GDK_WINDOW_STATE_FULLSCREEN));
        if (method == "setFullScreen") {
            bool on = args.is_object() && args.value("isFullScreen", false);
            if (on)
                gtk_window_fullscreen(w);
            else
                gtk_window_unfullscreen(w);
            return result.success();
        }
        if (method == "isMaximized") return result.success(static_cast<bool>(state() & GDK_WINDOW_STATE_MAXIMIZED));
        if (method == "maximize") return gtk_window_maximize(w), result.success();
        if (method == "unmaximize") return gtk_window_unmaximize(w), result.success();
        if (method == "isMinimized") return result.success(static_cast<bool>(state() & GDK_WINDOW_STATE_ICONIFIED));
        if (method == "minimize") return gtk_window_iconify(w), result.success();
        if (method == "restore") return gtk_window_deiconify(w), result.success();
        if (method == "show") {
            gtk_widget_show(GTK_WIDGET(w));
            return result.success();
        }
        if (method == "focus") {
            gtk_window_present(w);
            return result.success();
        }
        if (method == "isVisible") return result.success(static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(w))));
        if (method == "isFocused") return result.success(static_cast<bool>(gtk_window_is_active(w)));
        result.notImplemented();
    }

    embedding::MethodChannel channel_;
    GtkWidget* view_;
    GtkWindow* watched_ = nullptr;
    gulong hierarchyId_ = 0;
    gulong ids_[4] = {};
    int lastX_ = 0, lastY_ = 0, lastW_ = 0, lastH_ = 0;
    int minW_ = 0, minH_ = 0;
    GdkWindowState state_ = static_cast<GdkWindowState>(0);
};

}  // namespace

void registerWindowManagerPlugin(const std::shared_ptr<embedding::PluginRegistrar>& registrar) {
    registrar->messenger()->retain(std::make_shared<WindowManagerPlugin>(registrar));
}

}  // namespace plugins
