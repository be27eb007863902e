#pragma once
// What the drawing editor hands to whoever saves a drawing: the pen layers in
// drawing order and the on-screen size of the image they were drawn over.
// Plain data, so it can travel to an imaging worker as it is.
#include <cstdint>
#include <vector>

namespace quorvane {

struct AnnotationPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const AnnotationPoint&, const AnnotationPoint&) = default;
};

// A stroke begins at each pen-down point.
using AnnotationStroke = std::vector<AnnotationPoint>;

inline constexpr double kPenStrokeWidth = 5.0;

struct AnnotationPenLayer {
    std::uint32_t colorRgb = 0xF44336;  // opaque, 0xRRGGBB
    std::vector<AnnotationStroke> strokes;

    bool hasPoints() const {
        for (const auto& s : strokes)
            if (!s.empty()) return true;
        return false;
    }
};

struct AnnotationDrawing {
    std::vector<AnnotationPenLayer> layers;
    double canvasWidth = 0;
    double canvasHeight = 0;
};

}  // namespace quorvane
