#include "platform/ui/list_item_row.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <string>

namespace {

struct PlatformListItemRow {
    GtkBin parent;
    int position;
    int count;
};
struct PlatformListItemRowClass {
    GtkBinClass parent_class;
};

struct PlatformListItemAccessible {
    GtkContainerAccessible parent;
};
struct PlatformListItemAccessibleClass {
    GtkContainerAccessibleClass parent_class;
};

GType platform_list_item_row_get_type();
GType platform_list_item_accessible_get_type();
G_DEFINE_TYPE(PlatformListItemRow, platform_list_item_row, GTK_TYPE_BIN)
G_DEFINE_TYPE(PlatformListItemAccessible, platform_list_item_accessible, GTK_TYPE_CONTAINER_ACCESSIBLE)

PlatformListItemRow* row(gpointer p) { return reinterpret_cast<PlatformListItemRow*>(p); }

GtkWidget* child(GtkWidget* w) { return gtk_bin_get_child(GTK_BIN(w)); }

void rowPreferredWidth(GtkWidget* w, int* min, int* nat) {
    *min = *nat = 0;
    if (GtkWidget* c = child(w); c && gtk_widget_get_visible(c)) gtk_widget_get_preferred_width(c, min, nat);
}

void rowPreferredHeightForWidth(GtkWidget* w, int width, int* min, int* nat) {
    *min = *nat = 0;
    if (GtkWidget* c = child(w); c && gtk_widget_get_visible(c))
        gtk_widget_get_preferred_height_for_width(c, width, min, nat);
}

void rowPreferredHeight(GtkWidget* w, int* min, int* nat) {
    *min = *nat = 0;
    if (GtkWidget* c = child(w); c && gtk_widget_get_visible(c)) gtk_widget_get_preferred_height(c, min, nat);
}

void rowPreferredWidthForHeight(GtkWidget* w, int, int* min, int* nat) { rowPreferredWidth(w, min, nat); }

GtkSizeRequestMode rowRequestMode(GtkWidget*) { return GTK_SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

// The row has a window of its own: a list moves its rows on every scroll
// step, and a moved window keeps its content's allocations (and so leaves
// every widget inside unmeasured and unallocated). A row made without one
// draws in its parent's.
void rowRealize(GtkWidget* w) {
    if (!gtk_widget_get_has_window(w)) {
        GTK_WIDGET_CLASS(platform_list_item_row_parent_class)->realize(w);
        return;
    }
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    gtk_widget_set_realized(w, TRUE);
    GdkWindowAttr attrs{};
    attrs.window_type = GDK_WINDOW_CHILD;
    attrs.x = a.x;
    attrs.y = a.y;
    attrs.width = a.width;
    attrs.height = a.height;
    attrs.wclass = GDK_INPUT_OUTPUT;
    attrs.visual = gtk_widget_get_visual(w);
    attrs.event_mask = gtk_widget_get_events(w) | GDK_EXPOSURE_MASK;
    GdkWindow* window = gdk_window_new(gtk_widget_get_parent_window(w), &attrs, GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
    gtk_widget_set_window(w, window);
    gtk_widget_register_window(w, window);
}

void rowSizeAllocate(GtkWidget* w, GtkAllocation* a) {
    gtk_widget_set_allocation(w, a);
    if (!gtk_widget_get_has_window(w)) {
        if (GtkWidget* c = child(w); c && gtk_widget_get_visible(c)) gtk_widget_size_allocate(c, a);
        gtk_widget_set_clip(w, a);
        return;
    }
    if (gtk_widget_get_realized(w))
        gdk_window_move_resize(gtk_widget_get_window(w), a->x, a->y, a->width, a->height);
    if (GtkWidget* c = child(w); c && gtk_widget_get_visible(c)) {
        GtkAllocation inside{0, 0, a->width, a->height};
        gtk_widget_size_allocate(c, &inside);
    }
}

gboolean rowDraw(GtkWidget* w, cairo_t* cr) {
    GtkStyleContext* style = gtk_widget_get_style_context(w);
    int width = gtk_widget_get_allocated_width(w), height = gtk_widget_get_allocated_height(w);
    gtk_render_background(style, cr, 0, 0, width, height);
    gtk_render_frame(style, cr, 0, 0, width, height);
    GTK_WIDGET_CLASS(platform_list_item_row_parent_class)->draw(w, cr);
    if (gtk_widget_has_visible_focus(w)) gtk_render_focus(style, cr, 0, 0, width, height);
    return FALSE;
}

// The row first, then the controls inside it; out of the last control to
// the next row. A focusable container's own handler would take the focus
// back onto the row from inside it instead.
gboolean rowFocus(GtkWidget* w, GtkDirectionType direction) {
    if (!gtk_widget_get_can_focus(w)) return GTK_WIDGET_CLASS(platform_list_item_row_parent_class)->focus(w, direction);
    const bool forward = direction == GTK_DIR_TAB_FORWARD || direction == GTK_DIR_DOWN || direction == GTK_DIR_RIGHT;
    GtkWidget* c = child(w);
    const bool usable = c && gtk_widget_get_visible(c) && gtk_widget_is_sensitive(c);
    if (gtk_container_get_focus_child(GTK_CONTAINER(w))) {
        if (usable && gtk_widget_child_focus(c, direction)) return TRUE;
        if (forward) return FALSE;
        gtk_widget_grab_focus(w);
        return TRUE;
    }
    if (gtk_widget_has_focus(w)) return forward && usable && gtk_widget_child_focus(c, direction);
    if (!forward && usable && gtk_widget_child_focus(c, direction)) return TRUE;
    gtk_widget_grab_focus(w);
    return TRUE;
}

void platform_list_item_row_class_init(PlatformListItemRowClass* klass) {
    auto* wc = GTK_WIDGET_CLASS(klass);
    wc->get_preferred_width = rowPreferredWidth;
    wc->get_preferred_height = rowPreferredHeight;
    wc->get_preferred_height_for_width = rowPreferredHeightForWidth;
    wc->get_preferred_width_for_height = rowPreferredWidthForHeight;
    wc->get_request_mode = rowRequestMode;
    wc->realize = rowRealize;
    wc->size_allocate = rowSizeAllocate;
    wc->draw = rowDraw;
    wc->focus = rowFocus;
    gtk_widget_class_set_css_name(wc, "row");
    gtk_widget_class_set_accessible_type(wc, platform_list_item_accessible_get_type());
    gtk_widget_class_set_accessible_role(wc, ATK_ROLE_LIST_ITEM);
}

void platform_list_item_row_init(PlatformListItemRow* r) {
    gtk_widget_set_has_window(GTK_WIDGET(r), TRUE);
    gtk_widget_set_can_focus(GTK_WIDGET(r), TRUE);
    r->position = 0;
    r->count = 0;
}

AtkAttributeSet* addAttribute(AtkAttributeSet* set, const char* name, int value) {
    auto* attr = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    attr->name = g_strdup(name);
    attr->value = g_strdup(std::to_string(value).c_str());
    return g_slist_append(set, attr);
}

AtkAttributeSet* attributes(AtkObject* acc) {
    AtkAttributeSet* set = ATK_OBJECT_CLASS(platform_list_item_accessible_parent_class)->get_attributes(acc);
    GtkWidget* w = gtk_accessible_get_widget(GTK_ACCESSIBLE(acc));
    if (!w) return set;
    set = addAttribute(set, "posinset", row(w)->position);
    set = addAttribute(set, "setsize", row(w)->count);
    return set;
}

void platform_list_item_accessible_class_init(PlatformListItemAccessibleClass* klass) {
    auto* ac = ATK_OBJECT_CLASS(klass);
    ac->get_attributes = attributes;
}

void platform_list_item_accessible_init(PlatformListItemAccessible*) {}

}  // namespace

namespace platform {

GtkWidget* newListItemRow(ListItemWindow window) {
    GtkWidget* w = GTK_WIDGET(g_object_new(platform_list_item_row_get_type(), nullptr));
    if (window == ListItemWindow::parents) gtk_widget_set_has_window(w, FALSE);
    return w;
}

bool isListItemRow(GtkWidget* w) { return w && G_TYPE_CHECK_INSTANCE_TYPE(w, platform_list_item_row_get_type()); }

void setListItemPosition(GtkWidget* w, int position, int count) {
    if (!isListItemRow(w)) return;
    row(w)->position = position;
    row(w)->count = count;
}

int listItemPosition(GtkWidget* w) { return isListItemRow(w) ? row(w)->position : 0; }
int listItemCount(GtkWidget* w) { return isListItemRow(w) ? row(w)->count : 0; }

}  // namespace platform
