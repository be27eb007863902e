#include "app/views/shared/tiles/tile_shadow.h"

#include <cairomm/context.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/widgets/quorvane/m_tappable.h"

namespace quorvane {

namespace {

constexpr double kShadowOffsetY = 1;
// A blur radius is twice the deviation of its gaussian.
constexpr double kShadowSigma = 3.0 / 2;
constexpr double kShadowCardRadius = 16;
constexpr double kShadowAlpha = 0.08;
// The offset and three deviations, whole.
constexpr int kShadowReach = 6;
// A corner piece holds the reach, the card's corner and the blur of its
// curve, so the edge pieces between are the same all along an edge.
constexpr int kShadowCorner = kShadowReach + 16 + 5;
constexpr int kShadowEdge = 8;

void tileShadowBox(cairo_t* cr, double x, double y, double w, double h) {
    roundedRectPath(Cairo::RefPtr<Cairo::Context>(new Cairo::Context(cr, false)), x, y, w, h, kShadowCardRadius);
}

// A separable gaussian over a coverage map, zero outside it.
void tileShadowBlur(std::vector<float>& v, int w, int h, double sigma) {
    const int r = static_cast<int>(std::ceil(3 * sigma));
    std::vector<float> k(static_cast<std::size_t>(2 * r + 1));
    float sum = 0;
    for (int i = -r; i <= r; ++i) sum += k[static_cast<std::size_t>(i + r)] = std::exp(-(i * i) / (2 * sigma * sigma));
    for (float& f : k) f /= sum;
    std::vector<float> across(v.size(), 0.f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float acc = 0;
            for (int i = std::max(-r, -x); i <= std::min(r, w - 1 - x); ++i)
                acc += k[static_cast<std::size_t>(i + r)] * v[static_cast<std::size_t>(y * w + x + i)];
            across[static_cast<std::size_t>(y * w + x)] = acc;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float acc = 0;
            for (int i = std::max(-r, -y); i <= std::min(r, h - 1 - y); ++i)
                acc += k[static_cast<std::size_t>(i + r)] * across[static_cast<std::size_t>((y + i) * w + x)];
            v[static_cast<std::size_t>(y * w + x)] = acc;
        }
}

// The shadow of a w by h card as an image reaching past it on every side,
// the card itself cut out.
cairo_surface_t* tileShadowImage(int w, int h, double scale) {
    const int iw = static_cast<int>(std::ceil((w + 2 * kShadowReach) * scale));
    const int ih = static_cast<int>(std::ceil((h + 2 * kShadowReach) * scale));
    cairo_surface_t* shape = cairo_image_surface_create(CAIRO_FORMAT_A8, iw, ih);
    cairo_t* cr = cairo_create(shape);
    cairo_scale(cr, scale, scale);
    tileShadowBox(cr, kShadowReach, kShadowReach + kShadowOffsetY, w, h);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(shape);
    std::vector<float> cover(static_cast<std::size_t>(iw) * static_cast<std::size_t>(ih));
    const unsigned char* from = cairo_image_surface_get_data(shape);
    const int fromStride = cairo_image_surface_get_stride(shape);
    for (int y = 0; y < ih; ++y)
        for (int x = 0; x < iw; ++x)
            cover[static_cast<std::size_t>(y * iw + x)] = from[y * fromStride + x] / 255.f;
    cairo_surface_destroy(shape);
    tileShadowBlur(cover, iw, ih, kShadowSigma * scale);

    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, iw, ih);
    unsigned char* into = cairo_image_surface_get_data(out);
    const int stride = cairo_image_surface_get_stride(out);
    for (int y = 0; y < ih; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(into + y * stride);
        for (int x = 0; x < iw; ++x) {
            const auto a = static_cast<std::uint32_t>(
                std::lround(std::clamp(cover[static_cast<std::size_t>(y * iw + x)], 0.f, 1.f) * kShadowAlpha * 255));
            row[x] = a << 24;  // black, premultiplied
        }
    }
    cairo_surface_mark_dirty(out);
    cairo_surface_set_device_scale(out, scale, scale);
    cr = cairo_create(out);
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
    tileShadowBox(cr, kShadowReach, kShadowReach, w, h);
    cairo_fill(cr);
    cairo_destroy(cr);
    return out;
}

// The corners and edges, made once for each display and scale on the
// display's side (server pixmaps on X11).
struct TileShadowPieces {
    cairo_device_t* device = nullptr;
    cairo_surface_type_t type = CAIRO_SURFACE_TYPE_IMAGE;
    double scale = 1;
    // Top left, top right, bottom left, bottom right, top, bottom, left, right.
    std::array<cairo_surface_t*, 8> part{};
};

// The corners (`corner` square) and the edges (`edge` along, `corner`
// across) of `whole`, a box of two corners and an edge each way: top left,
// top right, bottom left, bottom right, top, bottom, left, right, each on
// the side of `target` (server pixmaps on X11).
std::array<cairo_surface_t*, 8> cutTilePieces(cairo_surface_t* target, cairo_surface_t* whole, int corner, int edge) {
    struct Cut {
        int x, y, w, h;
    };
    const int c = corner, e = edge, far = corner + edge;
    const Cut cuts[8] = {{0, 0, c, c}, {far, 0, c, c}, {0, far, c, c}, {far, far, c, c},
                         {c, 0, e, c}, {c, far, e, c}, {0, c, c, e}, {far, c, c, e}};
    std::array<cairo_surface_t*, 8> parts{};
    for (int i = 0; i < 8; ++i) {
        cairo_surface_t* part = cairo_surface_create_similar(target, CAIRO_CONTENT_COLOR_ALPHA, cuts[i].w, cuts[i].h);
        cairo_t* cr = cairo_create(part);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, whole, -cuts[i].x, -cuts[i].y);
        cairo_paint(cr);
        cairo_destroy(cr);
        parts[static_cast<std::size_t>(i)] = part;
    }
    return parts;
}

const TileShadowPieces& tileShadowPiecesFor(cairo_surface_t* target, double scale) {
    static std::vector<TileShadowPieces> made;
    cairo_device_t* device = cairo_surface_get_device(target);
    const cairo_surface_type_t type = cairo_surface_get_type(target);
    for (const auto& p : made)
        if (p.device == device && p.type == type && p.scale == scale) return p;
    constexpr int box = 2 * (kShadowCorner - kShadowReach) + kShadowEdge;
    cairo_surface_t* whole = tileShadowImage(box, box, scale);
    constexpr int c = kShadowCorner, e = kShadowEdge;
    TileShadowPieces p;
    p.device = device ? cairo_device_reference(device) : nullptr;
    p.type = type;
    p.scale = scale;
    p.part = cutTilePieces(target, whole, c, e);
    cairo_surface_destroy(whole);
    made.push_back(p);
    return made.back();
}

void paintTileShadowPiece(cairo_t* cr, cairo_surface_t* piece, double x, double y, double w, double h) {
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(piece);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, -x, -y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(cr, pattern);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
}

}  // namespace

int tileShadowReach() { return kShadowReach; }

void paintTileShadowWhole(cairo_t* cr, double x, double y, int w, int h, double scale) {
    if (w <= 0 || h <= 0) return;
    cairo_surface_t* image = tileShadowImage(w, h, scale);
    cairo_save(cr);
    cairo_set_source_surface(cr, image, x - kShadowReach, y - kShadowReach);
    cairo_rectangle(cr, x - kShadowReach, y - kShadowReach, w + 2 * kShadowReach, h + 2 * kShadowReach);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);
}

void paintTileShadow(cairo_t* cr, double x, double y, int w, int h) {
    cairo_surface_t* target = cairo_get_group_target(cr);
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(target, &sx, &sy);
    const double scale = std::max(1.0, sx);
    const int outerW = w + 2 * kShadowReach, outerH = h + 2 * kShadowReach;
    if (outerW < 2 * kShadowCorner || outerH < 2 * kShadowCorner) {
        paintTileShadowWhole(cr, x, y, w, h, scale);
        return;
    }
    const TileShadowPieces& p = tileShadowPiecesFor(target, scale);
    const double left = x - kShadowReach, top = y - kShadowReach;
    const double right = left + outerW - kShadowCorner, bottom = top + outerH - kShadowCorner;
    const double c = kShadowCorner, across = outerW - 2 * c, down = outerH - 2 * c;
    cairo_save(cr);
    paintTileShadowPiece(cr, p.part[0], left, top, c, c);
    paintTileShadowPiece(cr, p.part[1], right, top, c, c);
    paintTileShadowPiece(cr, p.part[2], left, bottom, c, c);
    paintTileShadowPiece(cr, p.part[3], right, bottom, c, c);
    if (across > 0) {
        paintTileShadowPiece(cr, p.part[4], left + c, top, across, c);
        paintTileShadowPiece(cr, p.part[5], left + c, bottom, across, c);
    }
    if (down > 0) {
        paintTileShadowPiece(cr, p.part[6], left, top + c, c, down);
        paintTileShadowPiece(cr, p.part[7], right, top + c, c, down);
    }
    cairo_restore(cr);
}

namespace {

struct TileCardPieces {
    cairo_device_t* device = nullptr;
    cairo_surface_type_t type = CAIRO_SURFACE_TYPE_IMAGE;
    double scale = 1;
    GdkRGBA background{}, border{};
    int width = 0, radius = 0;
    GtkStateFlags state{};
    // The corner side: the radius, the border and a pixel to spare.
    int corner = 0;
    // Top left, top right, bottom left, bottom right, top, bottom, left, right.
    std::array<cairo_surface_t*, 8> part{};
};

}  // namespace

bool paintTileCard(GtkStyleContext* style, cairo_t* cr, double x, double y, int w, int h) {
    const GtkStateFlags state = gtk_style_context_get_state(style);
    constexpr int kMoving = GTK_STATE_FLAG_ACTIVE | GTK_STATE_FLAG_PRELIGHT | GTK_STATE_FLAG_SELECTED |
                            GTK_STATE_FLAG_INSENSITIVE | GTK_STATE_FLAG_FOCUSED | GTK_STATE_FLAG_CHECKED |
                            GTK_STATE_FLAG_DROP_ACTIVE | GTK_STATE_FLAG_INCONSISTENT;
    if (state & kMoving) return false;
    GdkRGBA *background = nullptr, *top = nullptr, *right = nullptr, *bottom = nullptr, *left = nullptr;
    cairo_pattern_t* image = nullptr;
    int radius = 0;
    GtkBorderStyle tops = GTK_BORDER_STYLE_NONE, rights = tops, bottoms = tops, lefts = tops;
    gtk_style_context_get(style, state, "background-color", &background, "border-top-color", &top,
                          "border-right-color", &right, "border-bottom-color", &bottom, "border-left-color", &left,
                          "background-image", &image, "border-radius", &radius, "border-top-style", &tops,
                          "border-right-style", &rights, "border-bottom-style", &bottoms, "border-left-style", &lefts,
                          nullptr);
    GtkBorder width{};
    gtk_style_context_get_border(style, state, &width);
    const bool solid = [&] {
        for (GtkBorderStyle s : {tops, rights, bottoms, lefts})
            if (s != GTK_BORDER_STYLE_SOLID && s != GTK_BORDER_STYLE_NONE) return false;
        return tops == rights && tops == bottoms && tops == lefts;
    }();
    const bool plain = background && top && right && bottom && left && !image && solid &&
                       gdk_rgba_equal(top, right) && gdk_rgba_equal(top, bottom) && gdk_rgba_equal(top, left) &&
                       width.top == width.right && width.top == width.bottom && width.top == width.left &&
                       radius >= 0 && radius <= 64;
    TileCardPieces want;
    if (plain) {
        want.background = *background;
        want.border = tops == GTK_BORDER_STYLE_NONE ? GdkRGBA{} : *top;
        want.width = tops == GTK_BORDER_STYLE_NONE ? 0 : width.top;
        want.radius = radius;
    }
    for (GdkRGBA* c : {background, top, right, bottom, left})
        if (c) gdk_rgba_free(c);
    if (image) cairo_pattern_destroy(image);
    if (!plain) return false;
    want.corner = radius + want.width + 1;
    if (w < 2 * want.corner + 1 || h < 2 * want.corner + 1) return false;

    cairo_surface_t* target = cairo_get_group_target(cr);
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(target, &sx, &sy);
    want.scale = std::max(1.0, sx);
    want.device = cairo_surface_get_device(target);
    want.type = cairo_surface_get_type(target);
    want.state = state;
    // The few looks of a window's cards (light, dark, its window unfocused).
    static std::vector<TileCardPieces> made;
    const TileCardPieces* pieces = nullptr;
    for (const auto& p : made)
        if (p.device == want.device && p.type == want.type && p.scale == want.scale && p.width == want.width &&
            p.radius == want.radius && p.state == want.state && gdk_rgba_equal(&p.background, &want.background) &&
            gdk_rgba_equal(&p.border, &want.border)) {
            pieces = &p;
            break;
        }
    const int c = want.corner;
    if (!pieces) {
        // A card one pixel wider and higher than two corners, drawn by the
        // theme, cut into its corners and its middle rows and columns.
        const int box = 2 * c + 1;
        cairo_surface_t* whole = cairo_surface_create_similar(target, CAIRO_CONTENT_COLOR_ALPHA, box, box);
        cairo_t* painting = cairo_create(whole);
        gtk_render_background(style, painting, 0, 0, box, box);
        gtk_render_frame(style, painting, 0, 0, box, box);
        cairo_destroy(painting);
        if (want.device) cairo_device_reference(want.device);
        want.part = cutTilePieces(target, whole, c, 1);
        cairo_surface_destroy(whole);
        constexpr std::size_t kKeptLooks = 8;
        if (made.size() >= kKeptLooks) {
            for (cairo_surface_t* part : made.front().part) cairo_surface_destroy(part);
            if (made.front().device) cairo_device_destroy(made.front().device);
            made.erase(made.begin());
        }
        made.push_back(want);
        pieces = &made.back();
    }
    const double east = x + w - c, south = y + h - c, across = w - 2 * c, down = h - 2 * c;
    cairo_save(cr);
    paintTileShadowPiece(cr, pieces->part[0], x, y, c, c);
    paintTileShadowPiece(cr, pieces->part[1], east, y, c, c);
    paintTileShadowPiece(cr, pieces->part[2], x, south, c, c);
    paintTileShadowPiece(cr, pieces->part[3], east, south, c, c);
    paintTileShadowPiece(cr, pieces->part[4], x + c, y, across, c);
    paintTileShadowPiece(cr, pieces->part[5], x + c, south, across, c);
    paintTileShadowPiece(cr, pieces->part[6], x, y + c, c, down);
    paintTileShadowPiece(cr, pieces->part[7], east, y + c, c, down);
    gdk_cairo_set_source_rgba(cr, &pieces->background);
    cairo_rectangle(cr, x + c, y + c, across, down);
    cairo_fill(cr);
    cairo_restore(cr);
    return true;
}

}  // namespace quorvane
