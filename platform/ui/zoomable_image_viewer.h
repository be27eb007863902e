#pragma once
// Shows decoded pixels fitted whole, and lets the member look closer: the
// wheel and a touchpad pinch zoom about the pointer, a drag pans, a
// double-click zooms in and a second one back to the fit, and the keyboard
// does the same (+, -, 0, the arrows). The scale stays between the limits.
#include <string>

#include <gtkmm/drawingarea.h>

#include "platform/ui/image_decode.h"

namespace platform {

// Scale limits relative to the image's two natural fits: contained (the
// whole image visible) and covering (the viewport filled).
struct ZoomLimits {
    double minOfContained = 1.0;
    double maxOfCovered = 4.0;
};

// The one conversion from wheel steps (positive is down, away from the
// member; fractions from touchpads) to a zoom factor.
double zoomFactorForWheelSteps(double steps);

class ZoomableImageViewer : public Gtk::DrawingArea {
public:
    explicit ZoomableImageViewer(ZoomLimits limits = {});
    ~ZoomableImageViewer() override;

    // New pixels are shown fitted.
    void setImage(PixbufPtr pixels);
    const PixbufPtr& image() const { return pixels_; }
    // What assistive technology says the image shows.
    void setAccessibleLabel(const std::string& label);

    double scale() const { return scale_; }
    double fitScale() const;
    double minScale() const;
    double maxScale() const;
    // The image point (in image pixels) drawn at widget point (x, y).
    std::pair<double, double> imagePointAt(double x, double y) const;

    // Zooms by `factor` keeping the image point under (x, y) in place
    // (as far as the limits and the viewport edges allow).
    void zoomAbout(double factor, double x, double y);
    // True when the image moved.
    bool panBy(double dx, double dy);
    void resetToFit();

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_scroll_event(GdkEventScroll* event) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_key_press_event(GdkEventKey* event) override;

private:
    bool onPinch(GdkEventTouchpadPinch* event);
    void setScaleAbout(double scale, double x, double y);
    void constrain();
    void changed();

    PixbufPtr pixels_;
    ZoomLimits limits_;
    double scale_ = 1.0;
    double offsetX_ = 0;
    double offsetY_ = 0;
    // Still at the fit: a resize fits again rather than keeping the scale.
    bool fitted_ = true;
    bool dragging_ = false;
    double dragX_ = 0;
    double dragY_ = 0;
    double pinchBase_ = 1.0;
    std::string label_;
};

}  // namespace platform
