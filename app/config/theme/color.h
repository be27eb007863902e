#pragma once
// A 32-bit ARGB colour, written 0xAARRGGBB.
#include <cstdint>
#include <string>

namespace quorvane {

struct Color {
    std::uint32_t value = 0;

    constexpr Color() = default;
    constexpr Color(std::uint32_t argb) : value(argb) {}  // NOLINT: colours are written as literals
    static constexpr Color fromArgb(int a, int r, int g, int b) {
        return Color((static_cast<std::uint32_t>(a & 0xFF) << 24) | (static_cast<std::uint32_t>(r & 0xFF) << 16) |
                     (static_cast<std::uint32_t>(g & 0xFF) << 8) | static_cast<std::uint32_t>(b & 0xFF));
    }

    constexpr int alpha() const { return static_cast<int>((value >> 24) & 0xFF); }
    constexpr int red() const { return static_cast<int>((value >> 16) & 0xFF); }
    constexpr int green() const { return static_cast<int>((value >> 8) & 0xFF); }
    constexpr int blue() const { return static_cast<int>(value & 0xFF); }
    constexpr double opacity() const { return alpha() / 255.0; }

    // The same colour with its alpha set to `opacity` times 255, rounded.
    Color withOpacity(double opacity) const;
    Color withAlpha(int alpha) const { return fromArgb(alpha, red(), green(), blue()); }
    // Each channel, alpha included, moves linearly from `a` (t = 0) to `b` (t = 1).
    static Color lerp(Color a, Color b, double t);

    // "#rrggbb" when opaque, else "rgba(r,g,b,a)", for CSS.
    std::string css() const;
    // "0xAARRGGBB".
    std::string hex() const;

    friend constexpr bool operator==(Color a, Color b) { return a.value == b.value; }
};

}  // namespace quorvane
