#pragma once
// A run of consecutive tiles under one node of their own between them and
// the grid. GTK 3 restyles every child of a node whose list of children
// changes; tiles kept in one long list would all be restyled whenever one is
// added, tiles in groups only restyle their group. The group neither lays
// out nor draws: the grid sizes, places and paints the tiles itself. Its
// child walk gives its tiles to GTK's internal walks (mapping, state, style)
// and none to the public one, so the group stays out of the accessibility
// tree.
typedef struct _GtkWidget GtkWidget;

namespace quorvane::staggered_grid {

// Where the group sends a child GTK removes from it (a tile destroyed from
// outside): the owner drops it and takes it out with `tileGroupRemove`.
using TileGroupRemoved = void (*)(GtkWidget* child, void* owner);

// A new group (floating), shown.
GtkWidget* newTileGroup(TileGroupRemoved removed, void* owner);
// The owner is going: removals after this just unparent.
void detachTileGroup(GtkWidget* group);
void tileGroupAdd(GtkWidget* group, GtkWidget* tile);
void tileGroupRemove(GtkWidget* group, GtkWidget* tile);
bool isTileGroup(GtkWidget* w);

}  // namespace quorvane::staggered_grid
