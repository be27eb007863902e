#pragma once
// A Material icon drawn from the bundled icon font by its name
// ("error_outline", "chevron_right_rounded", "wb_sunny_outlined").
#include <cairomm/surface.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/label.h>

#include <string>

namespace quorvane {

class MIcon : public Gtk::Label {
public:
    MIcon(const std::string& name, double size);
    void setIcon(const std::string& name);
    void setSize(double size);
    const std::string& iconName() const { return name_; }
    // The font family and glyph name for an icon name with its style suffix.
    static std::pair<std::string, std::string> fontAndGlyph(const std::string& name);
    // The icon drawn into an image of `size` by `size` pixels, for places
    // that take images (entry icons).
    static Glib::RefPtr<Gdk::Pixbuf> pixbuf(const std::string& name, int size, unsigned argb);
    // The icon in `rgba` on a `size` by `size` square at `scale` device
    // pixels a point (the surface carries that device scale), for widgets
    // that paint it themselves.
    static Cairo::RefPtr<Cairo::ImageSurface> surface(const std::string& name, int size, int scale,
                                                      const GdkRGBA& rgba);
    // The on-surface-variant colour of the theme around `widget`.
    static unsigned colorFor(const Gtk::Widget& widget);

private:
    void refresh();
    std::string name_;
    double size_;
};

}  // namespace quorvane
