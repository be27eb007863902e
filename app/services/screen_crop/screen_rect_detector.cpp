#include "app/services/screen_crop/screen_rect_detector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "app/services/screen_crop/raster_ops.h"

namespace quorvane {
namespace screen_rect {
namespace {

constexpr int kLineCount = 24;
constexpr int kVoteWindow = 6;
constexpr int kPeakThetaWindow = 4;
constexpr int kPeakRhoWindow = 6;
constexpr int kHistogramBins = 2048;
constexpr int kMagnitudeFloor = 40;

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }
double degrees(double rad) { return rad * 180.0 / std::numbers::pi; }

// Into [0, 180).
double mod180(double v) {
    double r = std::fmod(v, 180.0);
    if (r < 0) r += 180.0;
    return r >= 180.0 ? 0.0 : r;
}

struct TrigTable {
    std::array<double, 180> cos{}, sin{};
    TrigTable() {
        for (int t = 0; t < 180; ++t) {
            cos[t] = std::cos(radians(t));
            sin[t] = std::sin(radians(t));
        }
    }
};
const TrigTable& trig() {
    static const TrigTable table;
    return table;
}

}  // namespace

Line Line::normalized() const {
    if (theta > 135) return {theta - 180, -rho, votes};
    return *this;
}

namespace {
// The 5-tap mean along `lines` lines of `length` values, `along` apart within
// a line and `across` apart between lines; only values inside a line count.
std::vector<float> meanOfFive(const std::vector<float>& in, int length, int lines, std::size_t along, std::size_t across) {
    std::vector<float> out(in.size());
    for (int line = 0; line < lines; ++line) {
        const std::size_t base = std::size_t(line) * across;
        for (int i = 0; i < length; ++i) {
            float sum = 0;
            int n = 0;
            for (int k = std::max(0, i - 2); k <= std::min(length - 1, i + 2); ++k, ++n) sum += in[base + k * along];
            out[base + i * along] = sum / n;
        }
    }
    return out;
}
}  // namespace

std::vector<float> boxBlur(const std::vector<float>& values, int w, int h) {
    return meanOfFive(meanOfFive(values, w, h, 1, std::size_t(w)), h, w, std::size_t(w), 1);
}

std::optional<Gradient> sobel(const std::vector<float>& v, int w, int h) {
    std::vector<float> magnitude(std::size_t(w) * h, 0.0f);
    Gradient g;
    g.orientation.assign(std::size_t(w) * h, 0.0f);
    g.edges.assign(std::size_t(w) * h, false);
    std::vector<long> histogram(kHistogramBins, 0);
    long interior = 0;
    auto at = [&](int x, int y) { return v[std::size_t(y) * w + x]; };
    for (int y = 2; y < h - 2; ++y) {
        for (int x = 2; x < w - 2; ++x) {
            const double gx = at(x + 1, y - 1) + 2.0 * at(x + 1, y) + at(x + 1, y + 1) - at(x - 1, y - 1) -
                              2.0 * at(x - 1, y) - at(x - 1, y + 1);
            const double gy = at(x - 1, y + 1) + 2.0 * at(x, y + 1) + at(x + 1, y + 1) - at(x - 1, y - 1) -
                              2.0 * at(x, y - 1) - at(x + 1, y - 1);
            const float m = static_cast<float>(std::sqrt(gx * gx + gy * gy));
            magnitude[std::size_t(y) * w + x] = m;
            g.orientation[std::size_t(y) * w + x] = static_cast<float>(mod180(degrees(std::atan2(gy, gx))));
            histogram[std::min<long>(std::lround(m), kHistogramBins - 1)]++;
            ++interior;
        }
    }
    if (interior == 0) return std::nullopt;
    const long target = std::lround(0.8 * interior);
    long running = 0;
    int percentile = 0;
    for (int bin = 0; bin < kHistogramBins; ++bin) {
        running += histogram[bin];
        if (running >= target) {
            percentile = bin;
            break;
        }
    }
    const float threshold = static_cast<float>(std::max(percentile, kMagnitudeFloor));
    bool any = false;
    for (int y = 2; y < h - 2; ++y) {
        for (int x = 2; x < w - 2; ++x) {
            if (magnitude[std::size_t(y) * w + x] >= threshold) {
                g.edges[std::size_t(y) * w + x] = true;
                any = true;
            }
        }
    }
    if (!any) return std::nullopt;
    return g;
}

std::vector<Line> houghPeaks(const Gradient& g, int w, int h) {
    const int D = static_cast<int>(std::ceil(std::sqrt(double(w) * w + double(h) * h)));
    const int cells = 2 * D + 1;
    std::vector<int> acc(std::size_t(180) * cells, 0);
    const auto& table = trig();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * w + x;
            if (!g.edges[i]) continue;
            const long b = std::lround(g.orientation[i]);
            for (int k = -kVoteWindow; k <= kVoteWindow; ++k) {
                const int theta = static_cast<int>(((b + k) % 180 + 180) % 180);
                const long rho = std::lround(table.cos[theta] * x + table.sin[theta] * y);
                acc[std::size_t(theta) * cells + (rho + D)]++;
            }
        }
    }
    const int minVotes = static_cast<int>(std::lround(std::min(w, h) * 0.15));
    std::vector<Line> lines;
    for (int t = 0; t < 180; ++t) {
        for (int r = 0; r < cells; ++r) {
            const int votes = acc[std::size_t(t) * cells + r];
            if (votes < minVotes || votes == 0) continue;
            bool peak = true;
            for (int nt = std::max(0, t - kPeakThetaWindow); peak && nt <= std::min(179, t + kPeakThetaWindow); ++nt) {
                for (int nr = std::max(0, r - kPeakRhoWindow); nr <= std::min(cells - 1, r + kPeakRhoWindow); ++nr) {
                    if (nt == t && nr == r) continue;
                    const int other = acc[std::size_t(nt) * cells + nr];
                    const bool earlier = nt < t || (nt == t && nr < r);
                    if (other > votes || (other == votes && earlier)) {
                        peak = false;
                        break;
                    }
                }
            }
            if (peak) lines.push_back(Line{double(t), double(r - D), votes});
        }
    }
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.votes > b.votes; });
    if (lines.size() > kLineCount) lines.resize(kLineCount);
    return lines;
}

LineClasses classify(const std::vector<Line>& lines) {
    LineClasses out;
    for (const Line& raw : lines) {
        const Line l = raw.normalized();
        if (std::abs(l.theta) < 40) {
            out.vertical.push_back(l);
        } else if (l.theta > 50 && l.theta < 130) {
            out.horizontal.push_back(l);
        }
    }
    return out;
}

std::optional<CropPoint> intersect(const Line& a, const Line& b) {
    const double c1 = std::cos(radians(a.theta)), s1 = std::sin(radians(a.theta));
    const double c2 = std::cos(radians(b.theta)), s2 = std::sin(radians(b.theta));
    const double det = c1 * s2 - s1 * c2;
    if (std::abs(det) < 1e-6) return std::nullopt;
    return CropPoint{(s2 * a.rho - s1 * b.rho) / det, (c1 * b.rho - c2 * a.rho) / det};
}

bool anglesReasonable(const CropQuad& quad) {
    for (std::size_t i = 0; i < 4; ++i) {
        const CropPoint& p = quad[i];
        const CropPoint u = quad[(i + 3) % 4] - p;
        const CropPoint v = quad[(i + 1) % 4] - p;
        const double lu = std::hypot(u.x, u.y), lv = std::hypot(v.x, v.y);
        if (lu < 1e-6 || lv < 1e-6) return false;
        const double angle = degrees(std::acos(std::clamp((u.x * v.x + u.y * v.y) / (lu * lv), -1.0, 1.0)));
        if (angle < 45 || angle > 135) return false;
    }
    return true;
}

double support(const Gradient& g, int w, int h, CropPoint a, CropPoint b) {
    const double L = a.distanceTo(b);
    if (L < 4) return 0;
    const double phi = mod180(degrees(std::atan2(b.y - a.y, b.x - a.x)) + 90);
    const long n = std::max(std::lround(L), 12L);
    long counted = 0, hits = 0;
    for (long i = 0; i < n; ++i) {
        const double t = (i + 0.5) / n;
        const long x = std::lround(a.x + t * (b.x - a.x));
        const long y = std::lround(a.y + t * (b.y - a.y));
        if (x <= 1 || y <= 1 || x >= w - 2 || y >= h - 2) continue;
        ++counted;
        bool hit = false;
        for (long ny = y - 1; !hit && ny <= y + 1; ++ny) {
            for (long nx = x - 1; nx <= x + 1; ++nx) {
                const std::size_t at = std::size_t(ny) * w + nx;
                if (!g.edges[at]) continue;
                double d = std::fmod(std::abs(g.orientation[at] - phi), 180.0);
                if (d > 90) d = 180 - d;
                if (d <= 20) {
                    hit = true;
                    break;
                }
            }
        }
        if (hit) ++hits;
    }
    if (counted < 0.6 * n) return 0;
    return double(hits) / counted;
}

std::optional<Candidate> candidate(const Gradient& g, int w, int h, const Line& h1, const Line& h2, const Line& v1,
                                   const Line& v2) {
    std::vector<CropPoint> corners;
    for (const Line* horizontal : {&h1, &h2}) {
        for (const Line* vertical : {&v1, &v2}) {
            auto p = intersect(*horizontal, *vertical);
            if (!p || p->x < -0.03 * w || p->x > 1.03 * w || p->y < -0.03 * h || p->y > 1.03 * h) return std::nullopt;
            corners.push_back(*p);
        }
    }
    const CropQuad quad = CropQuad::fromUnordered(corners);
    const double areaRatio = quad.area() / (double(w) * h);
    if (!quad.isConvex() || areaRatio < 0.12 || areaRatio > 0.97 || !anglesReasonable(quad)) return std::nullopt;
    double lowest = 1e300, sum = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const double s = support(g, w, h, quad[i], quad[(i + 1) % 4]);
        lowest = std::min(lowest, s);
        sum += s;
    }
    const double mean = sum / 4;
    if (lowest < 0.35 || mean < 0.55) return std::nullopt;
    return Candidate{quad, mean * (0.85 + 0.15 * areaRatio) + 0.1 * lowest};
}

std::optional<Candidate> bestCandidate(const LineClasses& lines, int w, int h, const CandidateMaker& make) {
    std::optional<Candidate> best;
    const auto& hs = lines.horizontal;
    const auto& vs = lines.vertical;
    for (std::size_t i = 0; i < hs.size(); ++i) {
        for (std::size_t j = i + 1; j < hs.size(); ++j) {
            if (std::abs(hs[i].rho - hs[j].rho) < 0.15 * h || std::abs(hs[i].theta - hs[j].theta) > 30) continue;
            for (std::size_t k = 0; k < vs.size(); ++k) {
                for (std::size_t l = k + 1; l < vs.size(); ++l) {
                    if (std::abs(vs[k].rho - vs[l].rho) < 0.15 * w || std::abs(vs[k].theta - vs[l].theta) > 30) continue;
                    auto c = make(hs[i], hs[j], vs[k], vs[l]);
                    if (c && (!best || c->score > best->score)) best = std::move(c);
                }
            }
        }
    }
    return best;
}

}  // namespace screen_rect

std::optional<CropQuad> ScreenRectDetector::detect(const platform::image::RgbImage& image) const {
    using namespace screen_rect;
    if (image.width <= 0 || image.height <= 0) return std::nullopt;
    const double scale = double(kWorkingSize) / std::max(image.width, image.height);
    const platform::image::RgbImage working =
        scale < 1 ? resampleArea(image, static_cast<int>(roundHalfAway(image.width * scale)),
                                 static_cast<int>(roundHalfAway(image.height * scale)))
                  : image;
    const int w = working.width, h = working.height;
    if (w <= 15 || h <= 15) return std::nullopt;
    std::vector<float> grey(std::size_t(w) * h);
    for (std::size_t i = 0; i < grey.size(); ++i) {
        const std::uint8_t* p = &working.pixels[i * 3];
        grey[i] = static_cast<float>(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
    }
    const auto blurred = boxBlur(boxBlur(grey, w, h), w, h);
    const auto gradient = sobel(blurred, w, h);
    if (!gradient) return std::nullopt;
    const LineClasses lines = classify(houghPeaks(*gradient, w, h));
    if (lines.horizontal.size() < 2 || lines.vertical.size() < 2) return std::nullopt;
    const auto best = bestCandidate(lines, w, h, [&](const Line& h1, const Line& h2, const Line& v1, const Line& v2) {
        return candidate(*gradient, w, h, h1, h2, v1, v2);
    });
    if (!best) return std::nullopt;
    return best->quad.scale(1.0 / w, 1.0 / h).clamp();
}

}  // namespace quorvane
