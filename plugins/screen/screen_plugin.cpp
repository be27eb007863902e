// Displays, their geometry and the pointer position, from GDK.
#include "plugins/screen/screen_plugin.h"

#include <gtk/gtk.h>

#include <nlohmann/json.hpp>

#include "embedding/channel_names.h"
#include "embedding/native/method_channel.h"
#include "embedding/native/plugin_registry.h"

namespace plugins {
namespace {

using embedding::Json;
using embedding::MethodResult;

Json rectJson(const GdkRectangle& r) { return Json{{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}}; }

GdkMonitor* primaryMonitor(GdkDisplay* display) {
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    if (!primary && gdk_display_get_n_monitors(display) > 0) primary = gdk_display_get_monitor(display, 0);
    return primary;
}

Json monitorJson(GdkDisplay* display, int index) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, index);
    GdkRectangle geometry, workArea;
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &workArea);
    const char* model = gdk_monitor_get_model(monitor);
    const char* maker = gdk_monitor_get_manufacturer(monitor);
    std::string name = model ? model : (maker ? maker : "");
    return Json{{"id", std::to_string(index)},
                {"name", name},
                {"bounds", rectJson(geometry)},
                {"workArea", rectJson(workArea)},
                {"scaleFactor", gdk_monitor_get_scale_factor(monitor)},
                {"primary", monitor == primaryMonitor(display)}};
}

void handle(const std::string& method, const Json&, MethodResult result) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return result.error("unavailable", "no display");
    if (method == "getCursorScreenPoint") {
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        int x = 0, y = 0;
        if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
        return result.success(Json{{"x", x}, {"y", y}});
    }
    if (method == "getPrimaryDisplay") {
        GdkMonitor* primary = primaryMonitor(display);
        for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
            if (gdk_display_get_monitor(display, i) == primary) return result.success(monitorJson(display, i));
        return result.error("unavailable", "no monitor");
    }
    if (method == "getAllDisplays") {
        Json all = Json::array();
        for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) all.push_back(monitorJson(display, i));
        return result.success(all);
    }
    result.notImplemented();
}

}  // namespace

void registerScreenPlugin(const std::shared_ptr<embedding::PluginRegistrar>& registrar) {
    auto channel = std::make_shared<embedding::MethodChannel>(registrar->messenger(), embedding::channels::kScreen);
    channel->setMethodCallHandler(&handle);
    registrar->messenger()->retain(channel);
}

}  // namespace plugins
