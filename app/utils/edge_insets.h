#pragma once
// Space around a component, in logical pixels.
namespace quorvane {

struct EdgeInsets {
    double left = 0, top = 0, right = 0, bottom = 0;
    static constexpr EdgeInsets all(double v) { return {v, v, v, v}; }
    static constexpr EdgeInsets symmetric(double horizontal, double vertical) {
        return {horizontal, vertical, horizontal, vertical};
    }
    static constexpr EdgeInsets only(double left = 0, double top = 0, double right = 0, double bottom = 0) {
        return {left, top, right, bottom};
    }
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

}  // namespace quorvane
