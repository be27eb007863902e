#pragma once
// A slider with its value shown beside it. With divisions, a moved slider
// settles on the nearest step; the keys move by one step.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>

#include <functional>
#include <string>

namespace platform {

class ValueSlider : public Gtk::Box {
public:
    struct Params {
        double min = 0;
        double max = 1;
        double value = 0;
        // Steps between min and max; 0 for a continuous slider.
        int divisions = 0;
        std::string accessibleName{};
        // The value's text; whole numbers by default.
        std::function<std::string(double)> formatValue{};
        std::function<void(double)> onChanged{};
    };
    explicit ValueSlider(Params params);

    double value() const { return scale_.get_value(); }
    void setValue(double value);
    Gtk::Scale& scale() { return scale_; }
    Gtk::Label& valueLabel() { return valueLabel_; }

private:
    double settle(double v) const;
    std::string text(double v) const;
    void changed();

    Params params_;
    Gtk::Scale scale_;
    Gtk::Label valueLabel_;
    bool quiet_ = false;
};

}  // namespace platform
