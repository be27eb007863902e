#pragma once
// A photo beside its enhanced preview in one box: the after image fills it,
// the before image lies over it clipped left of a divider the member drags,
// taps or moves with Left and Right.
#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <vector>

#include "platform/async/lifetime.h"

namespace quorvane {

inline constexpr double kSliderKeyStep = 0.05;

class BeforeAfterSlider : public Gtk::DrawingArea {
public:
    BeforeAfterSlider(std::vector<std::uint8_t> before, std::vector<std::uint8_t> after, double aspectRatio,
                      double cornerRadius = 12);
    ~BeforeAfterSlider() override;

    // New pictures keep the divider where it is.
    void setImages(std::vector<std::uint8_t> before, std::vector<std::uint8_t> after);
    double fraction() const { return fraction_; }
    // The pointer at `x` of the widget: the divider goes there, pinned to the box.
    void moveDividerTo(double x);
    bool imagesReady() const { return before_ && after_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* e) override;
    bool on_motion_notify_event(GdkEventMotion* e) override;
    bool on_button_release_event(GdkEventButton* e) override;
    bool on_key_press_event(GdkEventKey* e) override;

private:
    struct Box {
        double x = 0, y = 0, width = 0, height = 0;
    };
    Box box() const;
    void decode(std::vector<std::uint8_t> bytes, bool before);
    void setFraction(double f);

    double aspectRatio_;
    double cornerRadius_;
    double fraction_ = 0.5;
    bool dragging_ = false;
    int generation_ = 0;
    cairo_surface_t* before_ = nullptr;
    cairo_surface_t* after_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
