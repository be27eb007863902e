#pragma once
// What the UI tests share: GTK started once on the test display, the bundled
// fonts and the theme, rendering a widget to a PNG through an offscreen
// window, and reading what assistive technology is told (ATK).
#include <atk/atk.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace quorvane::uitest {

// Starts GTK (failing the test when there is no display) and installs the
// light theme once.
void ensureGtk();
// Runs pending GTK events until none are left.
void pumpGtk();
// Lays `widget` out in an offscreen window of the given width (its natural
// height when `height` is 0), draws it, and writes it to `path` as PNG.
// Returns the pixel size drawn.
std::pair<int, int> renderToPng(Gtk::Widget& widget, const std::string& path, int width, int height = 0);
// Where the screenshots of this build go (created on demand).
std::string screenshotDir();

struct Accessible {
    AtkRole role = ATK_ROLE_INVALID;
    std::string name;
    bool enabled = true;
    bool selected = false;
    bool selectable = false;
    bool checked = false;
    bool liveRegion = false;
    bool excluded = false;
};
Accessible accessibleOf(Gtk::Widget& widget);
// The RGBA of one pixel of a PNG written by renderToPng, as 0xAARRGGBB.
unsigned pixelAt(const std::string& pngPath, int x, int y);
// `widget` drawn on its own (laid out already) on a transparent image with
// `pad` of room on every side, through `transform` when given: its pixels
// row by row, premultiplied 0xAARRGGBB.
std::vector<std::uint32_t> drawnPixels(Gtk::Widget& widget, int pad = 0, const cairo_matrix_t* transform = nullptr);
// Whether `widget` shows in its window with nothing drawn over it: in a
// capture of the whole window, a point just inside its left edge has the
// widget's own background colour (a scrim or a sheet over it changes that).
// The capture goes to `pngPath`.
bool drawnOnTop(Gtk::Widget& widget, const std::string& pngPath);
// The runs of one line of `text` laid out in `family` at 24 px: the family
// each run's font is from (fallbacks included) and its glyphs.
struct TextRun {
    std::string family;
    int glyphs = 0;
};
std::vector<TextRun> runsDrawn(const std::string& family, const std::string& text);
// How many glyphs `family` draws for `text` at 24 px: one for a name that is
// a ligature of an icon font.
int glyphsDrawn(const std::string& family, const std::string& text);

}  // namespace quorvane::uitest
