#pragma once
// A box whose theme background, a blurred box-shadow included, is drawn
// once per size and look and painted from that copy in every later frame.
// The theme blurs a shadow afresh each time it is drawn; a box standing over
// content that scrolls is drawn with every scrolled frame.
#include <cairo.h>
#include <gtkmm/box.h>

#include "platform/ui/kept_surface.h"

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
    // The look the kept copy was drawn for.
    struct Look {
        int width = 0, height = 0;
        int left = 0, top = 0;
        GtkStateFlags state = GTK_STATE_FLAG_NORMAL;
        GdkRGBA background{};
    };
    platform::KeptSurface kept_;
    Look look_;
    int made_ = 0;
};

}  // namespace quorvane
