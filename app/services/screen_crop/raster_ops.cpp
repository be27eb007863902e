#include "app/services/screen_crop/raster_ops.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvane {
namespace {

// For one axis: which source pixels each target pixel covers, and by how much.
struct AreaTaps {
    std::vector<int> first;       // per target pixel
    std::vector<int> count;       // per target pixel
    std::vector<float> weights;   // per target pixel, `count` of them, summing to 1
    std::vector<std::size_t> at;  // where each pixel's weights start
};

AreaTaps areaTaps(int sourceSize, int targetSize) {
    AreaTaps taps;
    taps.first.resize(targetSize);
    taps.count.resize(targetSize);
    taps.at.resize(targetSize);
    const double step = double(sourceSize) / targetSize;
    for (int t = 0; t < targetSize; ++t) {
        const double from = t * step, to = std::min(double(sourceSize), (t + 1) * step);
        const int first = static_cast<int>(std::floor(from));
        const int last = std::min(sourceSize - 1, static_cast<int>(std::ceil(to)) - 1);
        taps.first[t] = first;
        taps.count[t] = last - first + 1;
        taps.at[t] = taps.weights.size();
        for (int s = first; s <= last; ++s) {
            const double cover = std::min(to, s + 1.0) - std::max(from, double(s));
            taps.weights.push_back(static_cast<float>(cover / step));
        }
    }
    return taps;
}

std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

// round() with halves away from zero, clamped into 0..255, without the
// library call: for v >= 0 it is the truncation of v + 0.5, but for the one
// value below a half whose sum rounds up to 1.
std::uint8_t roundedByte(double v) {
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    int r = static_cast<int>(v + 0.5);
    if (r - v > 0.5) --r;
    return static_cast<std::uint8_t>(r);
}

}  // namespace

RgbImage resampleArea(const RgbImage& source, int width, int height) {
    width = std::clamp(width, 1, source.width);
    height = std::clamp(height, 1, source.height);
    if (width == source.width && height == source.height) return source;
    const AreaTaps across = areaTaps(source.width, width);
    const AreaTaps down = areaTaps(source.height, height);
    const std::size_t rowLength = std::size_t(width) * 3;
    // One source row resampled across at a time; a row shared by two
    // target rows (the last of one, the first of the next) is kept.
    std::vector<float> row(rowLength), sum(rowLength);
    int rowY = -1;
    auto resampleRow = [&](int y) {
        const std::uint8_t* in = &source.pixels[std::size_t(y) * source.width * 3];
        for (int x = 0; x < width; ++x) {
            float r = 0, g = 0, b = 0;
            const float* w = &across.weights[across.at[x]];
            const std::uint8_t* p = in + std::size_t(across.first[x]) * 3;
            for (int k = 0; k < across.count[x]; ++k, p += 3) {
                r += w[k] * p[0];
                g += w[k] * p[1];
                b += w[k] * p[2];
            }
            row[x * 3] = r;
            row[x * 3 + 1] = g;
            row[x * 3 + 2] = b;
        }
        rowY = y;
    };
    RgbImage target{width, height, platform::image::PixelBuffer(std::size_t(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const float* w = &down.weights[down.at[y]];
        for (int k = 0; k < down.count[y]; ++k) {
            if (down.first[y] + k != rowY) resampleRow(down.first[y] + k);
            for (std::size_t i = 0; i < rowLength; ++i) sum[i] += w[k] * row[i];
        }
        std::uint8_t* out = &target.pixels[std::size_t(y) * rowLength];
        for (std::size_t i = 0; i < rowLength; ++i) out[i] = toByte(sum[i]);
    }
    return target;
}

std::optional<RgbImage> warpImage(const RgbImage& source, const CropQuad& normalizedQuad) {
    if (!normalizedQuad.isConvex()) return std::nullopt;
    const int W = source.width, H = source.height;
    const CropQuad quad = normalizedQuad.scale(W, H);
    const auto [w, h] = quad.outputSize();
    const auto m = homographyRectToQuad(quad, w, h);
    RgbImage out{w, h, platform::image::PixelBuffer(std::size_t(w) * h * 3)};
    const std::uint8_t* src = source.pixels.data();
    const std::size_t stride = std::size_t(W) * 3;
    const double maxX = W - 1, maxY = H - 1;
    std::uint8_t* dst = out.pixels.data();
    for (int y = 0; y < h; ++y) {
        const double v = y + 0.5;
        const double rowX = m[1] * v + m[2], rowY = m[4] * v + m[5], rowD = m[7] * v + m[8];
        for (int x = 0; x < w; ++x, dst += 3) {
            const double u = x + 0.5;
            const double inverse = 1.0 / (m[6] * u + rowD);
            const double sx = std::clamp((m[0] * u + rowX) * inverse - 0.5, 0.0, maxX);
            const double sy = std::clamp((m[3] * u + rowY) * inverse - 0.5, 0.0, maxY);
            // Both are at least 0 here, so truncation is the floor.
            const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
            const int x1 = std::min(x0 + 1, W - 1), y1 = std::min(y0 + 1, H - 1);
            const double fx = sx - x0, fy = sy - y0;
            const std::uint8_t* p00 = src + y0 * stride + std::size_t(x0) * 3;
            const std::uint8_t* p10 = src + y0 * stride + std::size_t(x1) * 3;
            const std::uint8_t* p01 = src + y1 * stride + std::size_t(x0) * 3;
            const std::uint8_t* p11 = src + y1 * stride + std::size_t(x1) * 3;
            for (int c = 0; c < 3; ++c) {
                const double top = p00[c] + (p10[c] - p00[c]) * fx;
                const double bottom = p01[c] + (p11[c] - p01[c]) * fx;
                dst[c] = roundedByte(top + (bottom - top) * fy);
            }
        }
    }
    return out;
}

}  // namespace quorvane
