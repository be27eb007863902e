#pragma once
// The PNG of a cairo surface the seeds and tiles draw, as bytes in a string
// (a reply's body).
#include <cairo.h>

#include <string>

namespace quorvane::devserver {

std::string pngOfSurface(cairo_surface_t* surface);

}  // namespace quorvane::devserver
