#pragma once
// A box whose theme background, a blurred box-shadow included, is drawn
// once per size and look and painted from that copy in every later frame.
// The theme blurs a shadow afresh each time it is drawn; a box standing over
// content that scrolls is drawn with every scrolled frame.
#include <cairo.h>
#include <gtkmm/box.h>

#include <memory>

namespace quorvane {

class KeptBackgroundBox : public Gtk::Box {
public:
    explicit KeptBackgroundBox(Gtk::Orientation orientation = Gtk::ORIENTATION_HORIZONTAL, int spacing = 0);

    // How many times the background was drawn by the theme (for tests).
    int backgroundsMade() const { return made_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;

private:
    struct Kept {
        cairo_surface_t* surface = nullptr;
        cairo_device_t* device = nullptr;
        cairo_surface_type_t type = CAIRO_SURFACE_TYPE_IMAGE;
        double scale = 1;
        int width = 0, height = 0;
        int left = 0, top = 0, areaWidth = 0, areaHeight = 0;
        GtkStateFlags state = GTK_STATE_FLAG_NORMAL;
        GdkRGBA background{};
        ~Kept();
    };
    std::unique_ptr<Kept> kept_;
    int made_ = 0;
};

}  // namespace quorvane
