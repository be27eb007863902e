#pragma once
// The resting shadow of a tile card: 1 down, blurred 3, black at 8 %, under
// a card with corners of 16. The theme draws a blurred shadow through a
// clip and a mask of the card's whole area in every frame, which on a
// display without GL costs the X server more than the rest of a scrolled
// frame; these paint it from pieces made once per display and scale (four
// corners and four edges repeated along the card), outside the card only.
#include <cairo.h>

namespace quorvane {

// How far the shadow reaches past the card on every side.
int tileShadowReach();

// The shadow of a card whose border box is `w` by `h` at `x`, `y`.
void paintTileShadow(cairo_t* cr, double x, double y, int w, int h);

// The same shadow drawn whole at `scale` device pixels a unit, without the
// pieces (sizes too small for them).
void paintTileShadowWhole(cairo_t* cr, double x, double y, int w, int h, double scale);

}  // namespace quorvane
