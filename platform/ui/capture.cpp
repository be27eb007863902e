#include "platform/ui/capture.h"

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

namespace platform {
namespace {

std::optional<CapturedImage> render(GtkWidget* widget) {
    if (!widget || !gtk_widget_get_mapped(widget)) return std::nullopt;
    int w = gtk_widget_get_allocated_width(widget);
    int h = gtk_widget_get_allocated_height(widget);
    if (w <= 0 || h <= 0) return std::nullopt;
    int scale = gtk_widget_get_scale_factor(widget);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * scale, h * scale);
    cairo_surface_set_device_scale(surface, scale, scale);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    CapturedImage image;
    image.width = w * scale;
    image.height = h * scale;
    image.scale = scale;
    cairo_status_t status = cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* out = static_cast<std::vector<unsigned char>*>(closure);
            out->insert(out->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &image.png);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) return std::nullopt;
    return image;
}

}  // namespace

std::optional<CapturedImage> captureWidget(Gtk::Widget& widget) { return render(widget.gobj()); }

std::optional<CapturedImage> captureWindow(Gtk::Widget& widget) {
    GtkWidget* top = gtk_widget_get_toplevel(widget.gobj());
    if (!GTK_IS_WINDOW(top)) return std::nullopt;
    return render(top);
}

bool writeCapture(const CapturedImage& image, const std::string& path) {
    GError* error = nullptr;
    gboolean ok = g_file_set_contents(path.c_str(), reinterpret_cast<const gchar*>(image.png.data()),
                                      static_cast<gssize>(image.png.size()), &error);
    g_clear_error(&error);
    return ok;
}

}  // namespace platform
