#pragma once
// Proposes the corners of a photographed screen: strong straight edges
// from a gradient filter and a line transform, two roughly horizontal and
// two roughly vertical lines paired into quadrilaterals, each scored by how
// well the photo's edges follow its sides. Pure computation on a reduced
// copy of at most 320 pixels on the longer side; runs on a worker.
#include <functional>
#include <optional>
#include <vector>

#include "app/services/screen_crop/crop_quad.h"
#include "platform/image/rgb_raster.h"

namespace quorvane {

class ScreenRectDetector {
public:
    static constexpr int kWorkingSize = 320;
    // The screen's corners normalised to the image and clamped into [0, 1],
    // top-left first; none when no quadrilateral is acceptable.
    std::optional<CropQuad> detect(const platform::image::RgbImage& image) const;
};

// The steps of `detect`, open to tests.
namespace screen_rect {

// x cos(theta) + y sin(theta) = rho, in working pixels, theta in degrees.
struct Line {
    double theta = 0;
    double rho = 0;
    int votes = 0;
    // theta into (-45, 135].
    Line normalized() const;
};

struct Gradient {
    std::vector<bool> edges;
    std::vector<float> orientation;  // degrees in [0, 180)
};

struct Candidate {
    CropQuad quad;
    double score = 0;
};

// A 5-tap mean along rows, then along columns, inside the image only.
std::vector<float> boxBlur(const std::vector<float>& values, int w, int h);
// None when there is no interior pixel or no edge pixel.
std::optional<Gradient> sobel(const std::vector<float>& blurred, int w, int h);
// At most 24 lines, most votes first.
std::vector<Line> houghPeaks(const Gradient& gradient, int w, int h);
std::optional<CropPoint> intersect(const Line& a, const Line& b);
bool anglesReasonable(const CropQuad& quad);
double support(const Gradient& gradient, int w, int h, CropPoint a, CropPoint b);
std::optional<Candidate> candidate(const Gradient& gradient, int w, int h, const Line& h1, const Line& h2,
                                   const Line& v1, const Line& v2);

// Vertical |theta| < 40, horizontal 50 < theta < 130, of normalised lines.
struct LineClasses {
    std::vector<Line> vertical;
    std::vector<Line> horizontal;
};
LineClasses classify(const std::vector<Line>& lines);

using CandidateMaker =
    std::function<std::optional<Candidate>(const Line& h1, const Line& h2, const Line& v1, const Line& v2)>;
// Every pair of horizontal lines far enough apart and close enough in angle,
// with every such pair of vertical lines; a later candidate replaces the
// best only with a strictly higher score.
std::optional<Candidate> bestCandidate(const LineClasses& lines, int w, int h, const CandidateMaker& make);

}  // namespace screen_rect
}  // namespace quorvane
