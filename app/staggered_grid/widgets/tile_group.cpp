#include "app/staggered_grid/widgets/tile_group.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

namespace {

struct QuorvaneTileGroup {
    GtkContainer parent;
    std::vector<GtkWidget*>* tiles;
    quorvane::staggered_grid::TileGroupRemoved removed;
    void* owner;
};
struct QuorvaneTileGroupClass {
    GtkContainerClass parent_class;
};

GType quorvane_tile_group_get_type();
G_DEFINE_TYPE(QuorvaneTileGroup, quorvane_tile_group, GTK_TYPE_CONTAINER)

QuorvaneTileGroup* group(gpointer p) { return reinterpret_cast<QuorvaneTileGroup*>(p); }

void groupFinalize(GObject* o) {
    delete group(o)->tiles;
    G_OBJECT_CLASS(quorvane_tile_group_parent_class)->finalize(o);
}

void groupSizeAllocate(GtkWidget* w, GtkAllocation* a) {
    gtk_widget_set_allocation(w, a);
    gtk_widget_set_clip(w, a);
}

void groupForall(GtkContainer* c, gboolean internals, GtkCallback cb, gpointer data) {
    if (!internals) return;
    // A copy: the callback may take the tile out.
    std::vector<GtkWidget*> tiles = *group(c)->tiles;
    for (GtkWidget* t : tiles) cb(t, data);
}

void groupRemove(GtkContainer* c, GtkWidget* child) {
    auto* g = group(c);
    if (g->removed) g->removed(child, g->owner);
    else quorvane::staggered_grid::tileGroupRemove(GTK_WIDGET(c), child);
}

void groupAdd(GtkContainer*, GtkWidget*) { g_warning("a tile group's tiles come from its grid"); }

void quorvane_tile_group_class_init(QuorvaneTileGroupClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = groupFinalize;
    auto* wc = GTK_WIDGET_CLASS(klass);
    wc->size_allocate = groupSizeAllocate;
    auto* cc = GTK_CONTAINER_CLASS(klass);
    cc->forall = groupForall;
    cc->remove = groupRemove;
    cc->add = groupAdd;
    gtk_widget_class_set_css_name(wc, "tiles");
}

void quorvane_tile_group_init(QuorvaneTileGroup* g) {
    gtk_widget_set_has_window(GTK_WIDGET(g), FALSE);
    // Its allocation means nothing on screen: moving it repaints nothing.
    gtk_widget_set_redraw_on_allocate(GTK_WIDGET(g), FALSE);
    g->tiles = new std::vector<GtkWidget*>();
    g->removed = nullptr;
    g->owner = nullptr;
}

}  // namespace

namespace quorvane::staggered_grid {

GtkWidget* newTileGroup(TileGroupRemoved removed, void* owner) {
    auto* g = group(g_object_new(quorvane_tile_group_get_type(), nullptr));
    g->removed = removed;
    g->owner = owner;
    gtk_widget_show(GTK_WIDGET(g));
    return GTK_WIDGET(g);
}

void detachTileGroup(GtkWidget* w) {
    group(w)->removed = nullptr;
    group(w)->owner = nullptr;
}

void tileGroupAdd(GtkWidget* w, GtkWidget* tile) {
    group(w)->tiles->push_back(tile);
    // A new child redraws its parent's clip, which the tiles' own clips
    // widen to cover them all (they share a window). The group draws
    // nothing of its own: the tile redraws its own area when it is shown.
    GtkAllocation own{};
    gtk_widget_get_allocation(w, &own);
    gtk_widget_set_clip(w, &own);
    gtk_widget_set_parent(tile, w);
}

void tileGroupRemove(GtkWidget* w, GtkWidget* tile) {
    auto& tiles = *group(w)->tiles;
    auto it = std::find(tiles.begin(), tiles.end(), tile);
    if (it == tiles.end()) return;
    tiles.erase(it);
    gtk_widget_unparent(tile);
}

bool isTileGroup(GtkWidget* w) { return w && G_TYPE_CHECK_INSTANCE_TYPE(w, quorvane_tile_group_get_type()); }

}  // namespace quorvane::staggered_grid
