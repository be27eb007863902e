#pragma once
// The geometry of a screen crop: the four corners of a photographed screen
// and the projective map that straightens it. Corners run top-left,
// top-right, bottom-right, bottom-left (clockwise on screen, y downwards);
// the crop page and the engine use coordinates normalised to the image's
// width and height, the detector and the warp pixels.
#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace quorvane {

struct CropPoint {
    double x = 0;
    double y = 0;

    CropPoint operator-(const CropPoint& o) const { return {x - o.x, y - o.y}; }
    bool operator==(const CropPoint& o) const { return x == o.x && y == o.y; }
    double distanceTo(const CropPoint& o) const;
    CropPoint scale(double sx, double sy) const { return {x * sx, y * sy}; }
    // "CropPoint(0.250, 1.000)"
    std::string toString() const;
};

class CropQuad {
public:
    CropQuad(CropPoint topLeft, CropPoint topRight, CropPoint bottomRight, CropPoint bottomLeft)
        : points_{topLeft, topRight, bottomRight, bottomLeft} {}

    // Four points in any order, sorted round their centroid and started at
    // the one nearest the top-left (the smallest x + y). Throws
    // std::invalid_argument ("points: need 4 corners") for another count.
    static CropQuad fromUnordered(const std::vector<CropPoint>& points);
    // The quadrilateral offered when nothing was detected.
    static CropQuad inset(double margin = 0.08);

    const std::array<CropPoint, 4>& points() const { return points_; }
    const CropPoint& operator[](std::size_t i) const { return points_[i]; }
    bool operator==(const CropQuad& o) const { return points_ == o.points_; }

    // Positive for the clockwise-on-screen order.
    double signedArea() const;
    double area() const;
    // Every turn strictly the same way round (a cross product above 1e-9):
    // a counter-clockwise or crossed quadrilateral is not convex.
    bool isConvex() const;
    CropQuad clamp() const;
    CropQuad scale(double sx, double sy) const;
    // Corner `i` moved to `p` clamped into the unit square; corners may cross.
    CropQuad withCorner(std::size_t i, CropPoint p) const;
    // The straightened result's size for a quadrilateral in pixels: the
    // longer of the opposite sides, capped at 3000 on the longer axis,
    // rounded, at least 1. Width, then height.
    std::pair<int, int> outputSize() const;
    std::size_t hash() const;
    // "CropQuad(CropPoint(...), CropPoint(...), CropPoint(...), CropPoint(...))"
    std::string toString() const;

private:
    std::array<CropPoint, 4> points_;
};

inline constexpr int kScreenCropMaxOutputSide = 3000;

// Row-major 3 by 3, h[8] = 1: (u, v) in [0, width] x [0, height] maps to
// ((h0 u + h1 v + h2) / d, (h3 u + h4 v + h5) / d), d = h6 u + h7 v + h8.
// Throws std::logic_error ("degenerate quad: corners are collinear").
std::array<double, 9> homographyRectToQuad(const CropQuad& quad, double width, double height);

// Gauss-Jordan elimination with partial pivoting of an 8 by 9 augmented
// matrix; throws std::logic_error for a pivot below 1e-12.
std::array<double, 8> solve8(std::array<std::array<double, 9>, 8> a);

// Halves away from zero.
inline long roundHalfAway(double v) { return v < 0 ? -static_cast<long>(-v + 0.5) : static_cast<long>(v + 0.5); }

}  // namespace quorvane

template <>
struct std::hash<quorvane::CropQuad> {
    std::size_t operator()(const quorvane::CropQuad& q) const { return q.hash(); }
};
