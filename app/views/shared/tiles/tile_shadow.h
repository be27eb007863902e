#pragma once
// The resting shadow of a tile card: 1 down, blurred 3, black at 8 %, under
// a card with corners of 16. The theme draws a blurred shadow through a
// clip and a mask of the card's whole area in every frame, which on a
// display without GL costs the X server more than the rest of a scrolled
// frame; these paint it from pieces made once per display and scale (four
// corners and four edges repeated along the card), outside the card only.
#include <cairo.h>
#include <gtk/gtk.h>

namespace quorvane {

// How far the shadow reaches past the card on every side.
int tileShadowReach();

// The shadow of a card whose border box is `w` by `h` at `x`, `y`.
void paintTileShadow(cairo_t* cr, double x, double y, int w, int h);

// The same shadow drawn whole at `scale` device pixels a unit, without the
// pieces (sizes too small for them).
void paintTileShadowWhole(cairo_t* cr, double x, double y, int w, int h, double scale);

// The card itself as the theme of `style` draws it (its background and a
// border of one width and colour), from its corners and edges made once per
// look, display and scale: drawn whole, the rounded card costs the X server
// a mask of the card's whole area for the background and another for the
// border in every frame. False, having drawn nothing, for a look the pieces
// cannot stand for (a state other than at rest, an image, a mixed border, a
// card too small); the theme's own drawing is then the way.
bool paintTileCard(GtkStyleContext* style, cairo_t* cr, double x, double y, int w, int h);

}  // namespace quorvane
