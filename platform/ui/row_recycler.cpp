#include "platform/ui/row_recycler.h"

#include <gtk/gtk.h>

namespace platform {

namespace {
void discard(GtkWidget* w) {
    gtk_widget_destroy(w);
    g_object_unref(w);
}
}  // namespace

RowRecycler::~RowRecycler() {
    for (auto& [type, rows] : spare_)
        for (GtkWidget* w : rows) discard(w);
}

bool RowRecycler::mayRecycle(GtkWidget* row) {
    GtkWidget* top = gtk_widget_get_toplevel(row);
    if (!GTK_IS_WINDOW(top)) return true;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top));
    return !(focus && (focus == row || gtk_widget_is_ancestor(focus, row)));
}

GtkWidget* RowRecycler::take(int type) {
    auto it = spare_.find(type);
    if (it == spare_.end() || it->second.empty()) return nullptr;
    GtkWidget* w = it->second.back();
    it->second.pop_back();
    return w;
}

void RowRecycler::give(int type, GtkWidget* row) {
    auto& rows = spare_[type];
    if (rows.size() >= perType_) {
        discard(row);
        return;
    }
    rows.push_back(row);
}

std::size_t RowRecycler::spareCount() const {
    std::size_t n = 0;
    for (auto& [type, rows] : spare_) n += rows.size();
    return n;
}

}  // namespace platform
