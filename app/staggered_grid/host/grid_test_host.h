#pragma once
// A page of 1,000 feed-like tiles for the grid's UI tests, screenshots and
// benchmark: text posts of one to nine lines that take their content's
// height, and picture tiles of fixed heights; every ninth tile spans two
// columns.
#include <functional>
#include <string>

#include "app/staggered_grid/staggered_grid.h"

namespace quorvane::staggered_grid::testing {

constexpr int kHostTiles = 1000;

bool isPictureTile(int index);
int textLinesOf(int index);
StaggeredTile hostTile(int index);
std::string tileAccessibleName(int index);
// A new, empty tile of its kind (managed), and the index's content in it.
Gtk::Widget* newHostTile(bool picture);
void fillHostTile(Gtk::Widget& tile, int index);
// The height a picture tile's box takes in a one-column list.
double pictureHeightOf(int index);
// The host's styles, once per display.
void installHostStyles();

// The grid of the page; `onBuild` runs at every call of the item builder.
StaggeredGrid* makeHostGrid(int columns, std::function<void(int index)> onBuild = {},
                            int tiles = kHostTiles);

}  // namespace quorvane::staggered_grid::testing
