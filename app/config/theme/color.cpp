#include "app/config/theme/color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorvane {

namespace {
int clampChannel(double v) { return static_cast<int>(std::clamp(std::round(v), 0.0, 255.0)); }
}  // namespace

Color Color::withOpacity(double opacity) const {
    return withAlpha(clampChannel(std::clamp(opacity, 0.0, 1.0) * 255.0));
}

Color Color::lerp(Color a, Color b, double t) {
    auto mix = [t](int x, int y) { return clampChannel(x + (y - x) * t); };
    return fromArgb(mix(a.alpha(), b.alpha()), mix(a.red(), b.red()), mix(a.green(), b.green()),
                    mix(a.blue(), b.blue()));
}

std::string Color::css() const {
    char buf[48];
    if (alpha() == 255) {
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x", red(), green(), blue());
    } else {
        // Three decimals keep the alpha exact to the byte.
        std::snprintf(buf, sizeof buf, "rgba(%d,%d,%d,%.3f)", red(), green(), blue(), alpha() / 255.0);
    }
    return buf;
}

std::string Color::hex() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(value));
    return buf;
}

}  // namespace quorvane
