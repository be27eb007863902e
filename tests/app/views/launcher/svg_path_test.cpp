// The path reader behind the assistant's mark.
#include <gtest/gtest.h>

#include "app/views/launcher/launcher_style.h"
#include "platform/ui/svg_path.h"

using platform::parseSvgPath;
using platform::PathOp;
using platform::PathPoint;
using Kind = platform::PathOp::Kind;

namespace {

std::vector<PathPoint> ends(const platform::SvgPath& p) {
    std::vector<PathPoint> out;
    for (const auto& op : p.ops) out.push_back(op.to);
    return out;
}

void expectNear(PathPoint a, PathPoint b) {
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
}

}  // namespace

TEST(SvgPath, TheSparkleHasItsFourPoints) {
    auto p = parseSvgPath(quorvane::LauncherMark::sparklePath());
    ASSERT_EQ(p.ops.size(), 6u);
    EXPECT_EQ(p.ops.front().kind, Kind::moveTo);
    EXPECT_EQ(p.ops.back().kind, Kind::close);
    auto e = ends(p);
    expectNear(e[0], {19.3, 1});
    expectNear(e[1], {23.3, 5});
    expectNear(e[2], {19.3, 9});
    expectNear(e[3], {15.3, 5});
    expectNear(e[4], {19.3, 1});
    expectNear(e[5], {19.3, 1});
    EXPECT_EQ(std::count_if(p.ops.begin(), p.ops.end(), [](const PathOp& o) { return o.kind == Kind::moveTo; }), 1);
}

TEST(SvgPath, LinesMovesAndClosing) {
    auto p = parseSvgPath("M0 0 10 0 10 10z");
    ASSERT_EQ(p.ops.size(), 4u);
    EXPECT_EQ(p.ops[1].kind, Kind::lineTo);
    EXPECT_EQ(p.ops[2].kind, Kind::lineTo);
    EXPECT_EQ(p.ops[3].kind, Kind::close);
    expectNear(p.ops[3].to, {0, 0});
    auto m = parseSvgPath("m1 1 1 0");
    ASSERT_EQ(m.ops.size(), 2u);
    EXPECT_EQ(m.ops[0], (PathOp{Kind::moveTo, {}, {}, {1, 1}}));
    EXPECT_EQ(m.ops[1], (PathOp{Kind::lineTo, {}, {}, {2, 1}}));
    auto hv = parseSvgPath("M1 1 H5 v2 h-1 V0");
    EXPECT_EQ(ends(hv), (std::vector<PathPoint>{{1, 1}, {5, 1}, {5, 3}, {4, 3}, {4, 0}}));
}

TEST(SvgPath, SmoothCubicsReflectOnlyAfterACubic) {
    auto p = parseSvgPath("M0 0 C1 1 2 2 3 3 S5 5 6 6");
    ASSERT_EQ(p.ops.size(), 3u);
    expectNear(p.ops[2].c1, {4, 4});
    expectNear(p.ops[2].c2, {5, 5});
    auto afterLine = parseSvgPath("M0 0 L3 3 S5 5 6 6");
    expectNear(afterLine.ops[2].c1, {3, 3});
    // A quadratic between clears the cubic's control point.
    auto afterQuad = parseSvgPath("M0 0 C1 1 2 2 3 3 Q4 4 5 5 S7 7 8 8");
    expectNear(afterQuad.ops[3].c1, {5, 5});
}

TEST(SvgPath, SmoothQuadraticsReflectAfterAQuadratic) {
    auto p = parseSvgPath("M0 0 Q1 1 2 0 T4 0");
    ASSERT_EQ(p.ops.size(), 3u);
    EXPECT_EQ(p.ops[2].kind, Kind::quadTo);
    expectNear(p.ops[2].c1, {3, -1});
    auto afterCubic = parseSvgPath("M0 0 C1 1 2 2 3 3 T5 5");
    expectNear(afterCubic.ops[2].c1, {3, 3});
}

TEST(SvgPath, ArcsAreSkippedAndTheirNumbersGoToTheCommandBefore) {
    auto p = parseSvgPath("M0 0 L1 1 A5 5 0 0 1 9 9");
    EXPECT_EQ(ends(p), (std::vector<PathPoint>{{0, 0}, {1, 1}, {5, 5}, {0, 0}, {1, 9}}));
}

TEST(SvgPath, NumbersAsTheyAreWritten) {
    auto p = parseSvgPath("M-.7.22L2.1-7.7 1.2.3 1e1-2E-1 3.");
    EXPECT_EQ(ends(p), (std::vector<PathPoint>{{-0.7, 0.22}, {2.1, -7.7}, {1.2, 0.3}, {10, -0.2}}));
    // Numbers before the first command, after a Z or without a whole group.
    EXPECT_TRUE(parseSvgPath("1 2 3").empty());
    EXPECT_EQ(parseSvgPath("M0 0Z 5 5").ops.size(), 2u);
    EXPECT_EQ(parseSvgPath("M0 0 C1 1 2 2 3").ops.size(), 1u);
    EXPECT_TRUE(parseSvgPath("").empty());
    EXPECT_TRUE(parseSvgPath("hello").empty());
}

TEST(SvgPath, TheToothReadsIntoOneClosedShape) {
    auto p = parseSvgPath(quorvane::LauncherMark::toothPath());
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.ops.front(), (PathOp{Kind::moveTo, {}, {}, {2, 13.2}}));
    EXPECT_EQ(p.ops.back().kind, Kind::close);
    for (const auto& op : p.ops) {
        EXPECT_GE(op.to.x, 0);
        EXPECT_LE(op.to.x, 24);
        EXPECT_GE(op.to.y, 0);
        EXPECT_LE(op.to.y, 24);
    }
}

TEST(LauncherMarkScale, TheShortestSideFitsThe24Box) {
    EXPECT_DOUBLE_EQ(quorvane::LauncherMark::scaleFor(22, 22), 22.0 / 24);
    EXPECT_DOUBLE_EQ(quorvane::LauncherMark::scaleFor(30, 20), 20.0 / 24);
}
