#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "app/services/screen_crop/crop_quad.h"

namespace quorvane {
namespace {

TEST(CropQuadOrder, ARectangleInAnyOrderComesBackClockwiseFromTheTopLeft) {
    const std::vector<CropPoint> rect = {{0.1, 0.2}, {0.9, 0.2}, {0.9, 0.8}, {0.1, 0.8}};
    std::vector<int> order = {0, 1, 2, 3};
    int permutations = 0;
    do {
        std::vector<CropPoint> shuffled;
        for (int i : order) shuffled.push_back(rect[i]);
        const CropQuad q = CropQuad::fromUnordered(shuffled);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(q[i], rect[i]) << q.toString();
        EXPECT_TRUE(q.isConvex());
        EXPECT_GT(q.signedArea(), 0);
        ++permutations;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(permutations, 24);
}

TEST(CropQuadOrder, ADiamondStartsAtItsTopCorner) {
    // The top and left corners tie on x + y; the top comes first by angle.
    const CropQuad q = CropQuad::fromUnordered({{0, 0.5}, {0.5, 1}, {1, 0.5}, {0.5, 0}});
    EXPECT_EQ(q[0], (CropPoint{0.5, 0}));
    EXPECT_EQ(q[1], (CropPoint{1, 0.5}));
    EXPECT_EQ(q[2], (CropPoint{0.5, 1}));
    EXPECT_EQ(q[3], (CropPoint{0, 0.5}));
}

TEST(CropQuadOrder, OnlyFourCornersMakeAQuadrilateral) {
    for (std::size_t n : {0u, 3u, 5u}) {
        std::vector<CropPoint> points(n, CropPoint{0.5, 0.5});
        try {
            CropQuad::fromUnordered(points);
            ADD_FAILURE() << n << " points were accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("points"), std::string::npos);
            EXPECT_NE(std::string(e.what()).find("need 4 corners"), std::string::npos);
        }
    }
}

TEST(CropQuadEdits, CornersAreClampedAndMayCross) {
    const CropQuad q = CropQuad::inset();
    EXPECT_EQ(q.toString(),
              "CropQuad(CropPoint(0.080, 0.080), CropPoint(0.920, 0.080), CropPoint(0.920, 0.920), "
              "CropPoint(0.080, 0.920))");
    EXPECT_EQ(CropQuad::inset(0.6)[0], (CropPoint{0.45, 0.45}));
    EXPECT_EQ(CropQuad::inset(-1)[2], (CropPoint{1, 1}));

    const CropQuad moved = q.withCorner(1, {1.4, -0.2});
    EXPECT_EQ(moved[1], (CropPoint{1, 0}));
    EXPECT_EQ(moved[0], q[0]);
    EXPECT_EQ(moved[3], q[3]);
    EXPECT_TRUE(moved.isConvex());
    // Corner 0 dragged to the right of corner 1.
    EXPECT_FALSE(q.withCorner(0, {0.95, 0.1}).isConvex());
    // Listed counter-clockwise on screen.
    const CropQuad ccw({0.1, 0.1}, {0.1, 0.9}, {0.9, 0.9}, {0.9, 0.1});
    EXPECT_FALSE(ccw.isConvex());
    EXPECT_LT(ccw.signedArea(), 0);
    EXPECT_DOUBLE_EQ(ccw.area(), 0.64);
    EXPECT_EQ(CropQuad({-1, 2}, {0.5, 0.5}, {3, 0.2}, {0.1, -0.1}).clamp(),
              CropQuad({0, 1}, {0.5, 0.5}, {1, 0.2}, {0.1, 0}));
}

TEST(CropQuadEdits, EqualQuadrilateralsHashAlike) {
    std::unordered_set<CropQuad> set{CropQuad::inset(), CropQuad::inset(0.08), CropQuad::inset(0.1)};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ((CropPoint{0.5, 0.25}).toString(), "CropPoint(0.500, 0.250)");
    EXPECT_EQ((CropPoint{3, 4}).distanceTo({0, 0}), 5);
}

TEST(CropQuadOutputSize, LongerOppositeSidesCappedAtThreeThousand) {
    struct Case {
        CropQuad quad;
        int width, height;
    };
    const Case cases[] = {
        {CropQuad({0, 0}, {4000, 0}, {4000, 1000}, {0, 1000}), 3000, 750},
        {CropQuad({7, 7}, {7, 7}, {7, 7}, {7, 7}), 1, 1},
        // Top 100, bottom 200; left and right both the hypotenuse of 50 by 100.
        {CropQuad({50, 0}, {150, 0}, {200, 100}, {0, 100}), 200, 112},
        {CropQuad({0, 0}, {1000.5, 0}, {1000.5, 2999.5}, {0, 2999.5}), 1001, 3000},
        {CropQuad({0, 0}, {10, 0}, {10, 6000}, {0, 6000}), 5, 3000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.quad.outputSize(), std::make_pair(c.width, c.height)) << c.quad.toString();
    }
}

TEST(Homography, MapsTheRectangleOntoTheCorners) {
    const CropQuad quad({12, 30}, {410, 18}, {380, 300}, {40, 280});
    const auto h = homographyRectToQuad(quad, 400, 250);
    EXPECT_EQ(h[8], 1.0);
    const CropPoint rect[4] = {{0, 0}, {400, 0}, {400, 250}, {0, 250}};
    for (int k = 0; k < 4; ++k) {
        const double u = rect[k].x, v = rect[k].y;
        const double d = h[6] * u + h[7] * v + h[8];
        EXPECT_NEAR((h[0] * u + h[1] * v + h[2]) / d, quad[k].x, 1e-9);
        EXPECT_NEAR((h[3] * u + h[4] * v + h[5]) / d, quad[k].y, 1e-9);
    }
}

TEST(Homography, CollinearCornersAreAStateError) {
    const CropQuad line({0, 0}, {1, 1}, {2, 2}, {3, 3});
    try {
        homographyRectToQuad(line, 10, 10);
        ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "degenerate quad: corners are collinear");
    }
}

TEST(Homography, TheSolverPivotsOnTheLargestEntry) {
    // A zero on the diagonal is solved by the row swap; the answer is 1..8.
    std::array<std::array<double, 9>, 8> a{};
    for (int i = 0; i < 8; ++i) {
        const int col = (i + 1) % 8;
        a[i][col] = 2.0 + i;
        a[i][8] = (2.0 + i) * (col + 1);
    }
    const auto x = solve8(a);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(x[i], i + 1, 1e-12);
}

}  // namespace
}  // namespace quorvane
