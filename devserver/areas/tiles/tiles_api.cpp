#include "devserver/areas/tiles/tiles_api.h"

#include <cairo.h>

#include <charconv>
#include <optional>

#include "devserver/server/access.h"
#include "devserver/server/drawn_png.h"

namespace quorvane::devserver {

namespace {

std::optional<long> wholeNumber(const std::string& text) {
    long v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

}  // namespace

std::string drawnTilePng(int z, int x, int y) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 256, 256);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.93, 0.92, 0.87);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.84, 0.83, 0.78);
    cairo_set_line_width(cr, 1);
    for (int i = 0; i <= 256; i += 64) {
        cairo_move_to(cr, i + 0.5, 0);
        cairo_line_to(cr, i + 0.5, 256);
        cairo_move_to(cr, 0, i + 0.5);
        cairo_line_to(cr, 256, i + 0.5);
    }
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.62, 0.61, 0.57);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    const std::string label = std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y);
    cairo_move_to(cr, 8, 20);
    cairo_show_text(cr, label.c_str());
    cairo_destroy(cr);
    std::string png = pngOfSurface(surface);
    cairo_surface_destroy(surface);
    return png;
}

void TilesApi::addRoutes(Router& router) {
    router.addReading("GET", "/tiles/:z/:x/:y", Access::open(), [](ApiRequest& r) { return tile(r); });
}

ApiReply TilesApi::tile(const ApiRequest& request) {
    std::string yText = request.param("y");
    if (yText.size() < 5 || yText.compare(yText.size() - 4, 4, ".png") != 0) return notFound("No such tile.");
    yText.resize(yText.size() - 4);
    const auto z = wholeNumber(request.param("z"));
    const auto x = wholeNumber(request.param("x"));
    const auto y = wholeNumber(yText);
    if (!z || !x || !y || *z < 0 || *z > kMaxTileZoom)
        return invalidRequest("z must be a whole number from 0 to " + std::to_string(kMaxTileZoom) + ".");
    const long n = 1L << *z;
    if (*x < 0 || *x >= n || *y < 0 || *y >= n)
        return invalidRequest("x and y must be whole numbers from 0 to " + std::to_string(n - 1) + " at this zoom.");
    ApiReply reply;
    reply.body = drawnTilePng(static_cast<int>(*z), static_cast<int>(*x), static_cast<int>(*y));
    reply.headers.push_back({"Content-Type", "image/png"});
    reply.headers.push_back({"Cache-Control", "public, max-age=86400"});
    return reply;
}

}  // namespace quorvane::devserver
