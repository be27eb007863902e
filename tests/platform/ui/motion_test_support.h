#pragma once
// Pictures of a window for the motion tests: drawn into memory the way the
// window paints itself, read pixel by pixel, written out for a person.
#include <cairo.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace motiontest {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

class Picture {
public:
    explicit Picture(GtkWidget* window) {
        const int w = gtk_widget_get_allocated_width(window);
        const int h = gtk_widget_get_allocated_height(window);
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(surface_);
        gtk_widget_draw(window, cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface_);
    }
    ~Picture() { cairo_surface_destroy(surface_); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    int width() const { return cairo_image_surface_get_width(surface_); }
    int height() const { return cairo_image_surface_get_height(surface_); }
    Rgb at(int x, int y) const {
        const unsigned char* data = cairo_image_surface_get_data(surface_);
        const int stride = cairo_image_surface_get_stride(surface_);
        const auto px = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
        return {int((px >> 16) & 0xff), int((px >> 8) & 0xff), int(px & 0xff)};
    }
    // Into QUORVANE_SCREENSHOT_DIR as <name>.png when that is set.
    void saveIfAsked(const std::string& name) const {
        const char* dir = std::getenv("QUORVANE_SCREENSHOT_DIR");
        if (!dir) return;
        g_mkdir_with_parents(dir, 0755);
        EXPECT_EQ(cairo_surface_write_to_png(surface_, (std::string(dir) + "/" + name + ".png").c_str()),
                  CAIRO_STATUS_SUCCESS);
    }

private:
    cairo_surface_t* surface_ = nullptr;
};

// A vertically scrolled column of `count` labels of `rowHeight` each, the
// labels added to `rows`; the view is `width` by `height`.
inline Gtk::ScrolledWindow* labelColumn(const std::string& prefix, int count, int rowHeight, int width, int height,
                                        std::vector<Gtk::Label*>& rows) {
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->set_size_request(width, height);
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    for (int i = 0; i < count; ++i) {
        auto* row = Gtk::make_managed<Gtk::Label>(prefix + " " + std::to_string(i));
        row->set_size_request(-1, rowHeight);
        list->pack_start(*row, Gtk::PACK_SHRINK);
        rows.push_back(row);
    }
    scrolled->add(*list);
    return scrolled;
}

}  // namespace motiontest
