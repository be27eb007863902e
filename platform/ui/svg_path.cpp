#include "platform/ui/svg_path.h"

#include <cairo.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

namespace platform {

namespace {

bool isCommand(char c) { return std::string_view("MmLlHhVvCcSsQqTtZz").find(c) != std::string_view::npos; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length of a number at `i`: [-+]?(\d*\.\d+|\d+\.?)([eE][-+]?\d+)?, or 0.
std::size_t numberAt(std::string_view t, std::size_t i) {
    std::size_t p = i;
    if (p < t.size() && (t[p] == '-' || t[p] == '+')) ++p;
    std::size_t digits = p;
    while (digits < t.size() && isDigit(t[digits])) ++digits;
    std::size_t end = 0;
    if (digits < t.size() && t[digits] == '.' && digits + 1 < t.size() && isDigit(t[digits + 1])) {
        end = digits + 1;
        while (end < t.size() && isDigit(t[end])) ++end;
    } else if (digits > p) {
        end = digits;
        if (end < t.size() && t[end] == '.') ++end;
    } else {
        return 0;
    }
    if (end < t.size() && (t[end] == 'e' || t[end] == 'E')) {
        std::size_t e = end + 1;
        if (e < t.size() && (t[e] == '-' || t[e] == '+')) ++e;
        std::size_t expDigits = e;
        while (expDigits < t.size() && isDigit(t[expDigits])) ++expDigits;
        if (expDigits > e) end = expDigits;
    }
    return end - i;
}

class Runner {
public:
    SvgPath path;

    void run(char command, const std::vector<double>& n) {
        const bool rel = std::islower(static_cast<unsigned char>(command)) != 0;
        switch (std::toupper(static_cast<unsigned char>(command))) {
            case 'M':
                for (std::size_t i = 0; i + 1 < n.size(); i += 2) {
                    PathPoint p = at(rel, n[i], n[i + 1]);
                    if (i == 0) {
                        add(PathOp::Kind::moveTo, {}, {}, p);
                        start_ = p;
                    } else {
                        add(PathOp::Kind::lineTo, {}, {}, p);
                    }
                }
                clearBoth();
                break;
            case 'L':
                for (std::size_t i = 0; i + 1 < n.size(); i += 2) add(PathOp::Kind::lineTo, {}, {}, at(rel, n[i], n[i + 1]));
                clearBoth();
                break;
            case 'H':
                for (double x : n) add(PathOp::Kind::lineTo, {}, {}, {rel ? cur_.x + x : x, cur_.y});
                clearBoth();
                break;
            case 'V':
                for (double y : n) add(PathOp::Kind::lineTo, {}, {}, {cur_.x, rel ? cur_.y + y : y});
                clearBoth();
                break;
            case 'C':
                for (std::size_t i = 0; i + 5 < n.size(); i += 6) {
                    PathPoint c1 = at(rel, n[i], n[i + 1]), c2 = at(rel, n[i + 2], n[i + 3]), to = at(rel, n[i + 4], n[i + 5]);
                    add(PathOp::Kind::cubicTo, c1, c2, to);
                    cubic_ = c2;
                }
                quad_.reset();
                break;
            case 'S':
                for (std::size_t i = 0; i + 3 < n.size(); i += 4) {
                    PathPoint c1 = cubic_ ? reflect(*cubic_) : cur_;
                    PathPoint c2 = at(rel, n[i], n[i + 1]), to = at(rel, n[i + 2], n[i + 3]);
                    add(PathOp::Kind::cubicTo, c1, c2, to);
                    cubic_ = c2;
                }
                quad_.reset();
                break;
            case 'Q':
                for (std::size_t i = 0; i + 3 < n.size(); i += 4) {
                    PathPoint c = at(rel, n[i], n[i + 1]), to = at(rel, n[i + 2], n[i + 3]);
                    add(PathOp::Kind::quadTo, c, {}, to);
                    quad_ = c;
                }
                cubic_.reset();
                break;
            case 'T':
                for (std::size_t i = 0; i + 1 < n.size(); i += 2) {
                    PathPoint c = quad_ ? reflect(*quad_) : cur_;
                    add(PathOp::Kind::quadTo, c, {}, at(rel, n[i], n[i + 1]));
                    quad_ = c;
                }
                cubic_.reset();
                break;
            case 'Z':
                add(PathOp::Kind::close, {}, {}, start_);
                clearBoth();
                break;
        }
    }

private:
    PathPoint at(bool rel, double x, double y) const { return rel ? PathPoint{cur_.x + x, cur_.y + y} : PathPoint{x, y}; }
    PathPoint reflect(PathPoint c) const { return {2 * cur_.x - c.x, 2 * cur_.y - c.y}; }
    void add(PathOp::Kind k, PathPoint c1, PathPoint c2, PathPoint to) {
        path.ops.push_back({k, c1, c2, to});
        cur_ = to;
    }
    void clearBoth() {
        cubic_.reset();
        quad_.reset();
    }
    PathPoint cur_{}, start_{};
    std::optional<PathPoint> cubic_, quad_;
};

}  // namespace

SvgPath parseSvgPath(std::string_view text) {
    Runner runner;
    std::optional<char> pending;
    std::vector<double> numbers;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (isCommand(c)) {
            if (pending) runner.run(*pending, numbers);
            numbers.clear();
            pending.reset();
            if (c == 'Z' || c == 'z')
                runner.run(c, {});
            else
                pending = c;
            ++i;
            continue;
        }
        if (std::size_t len = numberAt(text, i)) {
            if (pending) numbers.push_back(std::strtod(std::string(text.substr(i, len)).c_str(), nullptr));
            i += len;
            continue;
        }
        ++i;
    }
    if (pending) runner.run(*pending, numbers);
    return runner.path;
}

void SvgPath::addTo(cairo_t* cr) const {
    PathPoint cur{};
    for (const PathOp& op : ops) {
        switch (op.kind) {
            case PathOp::Kind::moveTo:
                cairo_move_to(cr, op.to.x, op.to.y);
                break;
            case PathOp::Kind::lineTo:
                cairo_line_to(cr, op.to.x, op.to.y);
                break;
            case PathOp::Kind::cubicTo:
                cairo_curve_to(cr, op.c1.x, op.c1.y, op.c2.x, op.c2.y, op.to.x, op.to.y);
                break;
            case PathOp::Kind::quadTo:
                // A quadratic curve as the cubic with the same shape.
                cairo_curve_to(cr, cur.x + 2.0 / 3.0 * (op.c1.x - cur.x), cur.y + 2.0 / 3.0 * (op.c1.y - cur.y),
                               op.to.x + 2.0 / 3.0 * (op.c1.x - op.to.x), op.to.y + 2.0 / 3.0 * (op.c1.y - op.to.y),
                               op.to.x, op.to.y);
                break;
            case PathOp::Kind::close:
                cairo_close_path(cr);
                break;
        }
        cur = op.to;
    }
}

}  // namespace platform
