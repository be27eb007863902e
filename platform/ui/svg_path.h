#pragma once
// A small reader of SVG path data (M, L, H, V, C, S, Q, T, Z in both
// cases; arcs are not read) into drawing operations for cairo.
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;

namespace platform {

struct PathPoint {
    double x = 0, y = 0;
    bool operator==(const PathPoint&) const = default;
};

struct PathOp {
    enum class Kind { moveTo, lineTo, cubicTo, quadTo, close };
    Kind kind;
    // cubicTo: c1, c2, to; quadTo: c1, to; moveTo and lineTo: to; close:
    // to is the subpath's start.
    PathPoint c1{}, c2{}, to{};
    bool operator==(const PathOp&) const = default;
};

struct SvgPath {
    std::vector<PathOp> ops;
    bool empty() const { return ops.empty(); }
    // Appends the operations to cairo's current path.
    void addTo(cairo_t* cr) const;
};

// Tokens are command letters and numbers ("-.7", "2.1-7.7", "1.2.3" read as
// 1.2 and .3); anything else is skipped. An arc's letter is skipped and its
// numbers go to the command before it; an incomplete last group is dropped.
SvgPath parseSvgPath(std::string_view text);

}  // namespace platform
