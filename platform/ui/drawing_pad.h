#pragma once
// A transparent surface to draw on with the pointer: every pen-down starts a
// stroke, and the points are kept in the pad's own coordinates (the pad is
// laid exactly over what is drawn on). How strokes look is the owner's: it
// hands in the painter.
#include <gtkmm/drawingarea.h>
#include <sigc++/signal.h>

#include <functional>
#include <vector>

namespace platform::ui {

struct PadPoint {
    double x = 0;
    double y = 0;
};
using PadStroke = std::vector<PadPoint>;

class DrawingPad : public Gtk::DrawingArea {
public:
    using Painter = std::function<void(cairo_t*, const std::vector<PadStroke>&)>;
    explicit DrawingPad(Painter painter);

    const std::vector<PadStroke>& strokes() const { return strokes_; }
    bool hasPoints() const;
    void clear();

    // What the pointer handlers do; public so other input can draw too.
    void penDown(double x, double y);
    void penMove(double x, double y);
    void penUp();

    // After every change of the points.
    sigc::signal<void()>& signalChanged() { return changed_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* e) override;
    bool on_motion_notify_event(GdkEventMotion* e) override;
    bool on_button_release_event(GdkEventButton* e) override;

private:
    Painter painter_;
    std::vector<PadStroke> strokes_;
    bool down_ = false;
    sigc::signal<void()> changed_;
};

}  // namespace platform::ui
