#include "app/services/screen_crop/crop_quad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace quorvane {

double CropPoint::distanceTo(const CropPoint& o) const { return std::hypot(x - o.x, y - o.y); }

std::string CropPoint::toString() const {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "CropPoint(%.3f, %.3f)", x, y);
    return buffer;
}

CropQuad CropQuad::fromUnordered(const std::vector<CropPoint>& points) {
    if (points.size() != 4) throw std::invalid_argument("points: need 4 corners");
    double cx = 0, cy = 0;
    for (const auto& p : points) {
        cx += p.x;
        cy += p.y;
    }
    cx /= 4;
    cy /= 4;
    std::vector<CropPoint> sorted = points;
    std::stable_sort(sorted.begin(), sorted.end(), [cx, cy](const CropPoint& a, const CropPoint& b) {
        return std::atan2(a.y - cy, a.x - cx) < std::atan2(b.y - cy, b.x - cx);
    });
    std::size_t start = 0;
    for (std::size_t i = 1; i < 4; ++i) {
        if (sorted[i].x + sorted[i].y < sorted[start].x + sorted[start].y) start = i;
    }
    return CropQuad(sorted[start], sorted[(start + 1) % 4], sorted[(start + 2) % 4], sorted[(start + 3) % 4]);
}

CropQuad CropQuad::inset(double margin) {
    const double m = std::clamp(margin, 0.0, 0.45);
    return CropQuad({m, m}, {1 - m, m}, {1 - m, 1 - m}, {m, 1 - m});
}

double CropQuad::signedArea() const {
    double sum = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const CropPoint& a = points_[i];
        const CropPoint& b = points_[(i + 1) % 4];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum / 2;
}

double CropQuad::area() const { return std::abs(signedArea()); }

bool CropQuad::isConvex() const {
    for (std::size_t i = 0; i < 4; ++i) {
        const CropPoint& a = points_[i];
        const CropPoint& b = points_[(i + 1) % 4];
        const CropPoint& c = points_[(i + 2) % 4];
        if ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) <= 1e-9) return false;
    }
    return true;
}

CropQuad CropQuad::clamp() const {
    auto c = [](const CropPoint& p) { return CropPoint{std::clamp(p.x, 0.0, 1.0), std::clamp(p.y, 0.0, 1.0)}; };
    return CropQuad(c(points_[0]), c(points_[1]), c(points_[2]), c(points_[3]));
}

CropQuad CropQuad::scale(double sx, double sy) const {
    return CropQuad(points_[0].scale(sx, sy), points_[1].scale(sx, sy), points_[2].scale(sx, sy),
                    points_[3].scale(sx, sy));
}

CropQuad CropQuad::withCorner(std::size_t i, CropPoint p) const {
    CropQuad out = *this;
    out.points_.at(i) = {std::clamp(p.x, 0.0, 1.0), std::clamp(p.y, 0.0, 1.0)};
    return out;
}

std::pair<int, int> CropQuad::outputSize() const {
    double width = std::max(points_[0].distanceTo(points_[1]), points_[3].distanceTo(points_[2]));
    double height = std::max(points_[0].distanceTo(points_[3]), points_[1].distanceTo(points_[2]));
    const double larger = std::max(width, height);
    if (larger > kScreenCropMaxOutputSide) {
        width *= kScreenCropMaxOutputSide / larger;
        height *= kScreenCropMaxOutputSide / larger;
    }
    return {static_cast<int>(std::max(1L, roundHalfAway(width))), static_cast<int>(std::max(1L, roundHalfAway(height)))};
}

std::size_t CropQuad::hash() const {
    std::size_t h = 0;
    for (const auto& p : points_) {
        for (double v : {p.x, p.y}) h = h * 1000003u ^ std::hash<double>{}(v);
    }
    return h;
}

std::string CropQuad::toString() const {
    return "CropQuad(" + points_[0].toString() + ", " + points_[1].toString() + ", " + points_[2].toString() + ", " +
           points_[3].toString() + ")";
}

std::array<double, 8> solve8(std::array<std::array<double, 9>, 8> a) {
    for (int i = 0; i < 8; ++i) {
        int pivot = i;
        for (int j = i + 1; j < 8; ++j) {
            if (std::abs(a[j][i]) > std::abs(a[pivot][i])) pivot = j;
        }
        if (std::abs(a[pivot][i]) < 1e-12) throw std::logic_error("degenerate quad: corners are collinear");
        std::swap(a[i], a[pivot]);
        const double p = a[i][i];
        for (int c = i; c < 9; ++c) a[i][c] /= p;
        for (int j = 0; j < 8; ++j) {
            if (j == i || a[j][i] == 0) continue;
            const double f = a[j][i];
            for (int c = i; c < 9; ++c) a[j][c] -= f * a[i][c];
        }
    }
    std::array<double, 8> out{};
    for (int i = 0; i < 8; ++i) out[i] = a[i][8];
    return out;
}

std::array<double, 9> homographyRectToQuad(const CropQuad& quad, double width, double height) {
    const CropPoint rect[4] = {{0, 0}, {width, 0}, {width, height}, {0, height}};
    std::array<std::array<double, 9>, 8> a{};
    for (int k = 0; k < 4; ++k) {
        const double X = rect[k].x, Y = rect[k].y, x = quad[k].x, y = quad[k].y;
        a[2 * k] = {X, Y, 1, 0, 0, 0, -x * X, -x * Y, x};
        a[2 * k + 1] = {0, 0, 0, X, Y, 1, -y * X, -y * Y, y};
    }
    const auto h = solve8(a);
    return {h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], 1.0};
}

}  // namespace quorvane
