#include "platform/ui/selection_accessible.h"

#include <gtk/gtk-a11y.h>

#include <map>
#include <string>

namespace platform {

namespace {

GQuark selectedQuark() {
    static GQuark q = g_quark_from_static_string("platform-selection-selected");
    return q;
}

// Bits: ours, selected, checked.
constexpr int kOurs = 1, kSelected = 2, kChecked = 4;
int selectionOf(GtkWidget* w) { return GPOINTER_TO_INT(g_object_get_qdata(G_OBJECT(w), selectedQuark())); }

// Marks the accessible types made here.
GQuark ourTypeQuark() {
    static GQuark q = g_quark_from_static_string("platform-selection-accessible");
    return q;
}

// On a widget type: the accessible type its class was given.
GQuark givenTypeQuark() {
    static GQuark q = g_quark_from_static_string("platform-selection-given");
    return q;
}

// The class our own type derives from, however far below it the object's
// type is: another layer may derive from ours, and chaining up from the
// object's own class would then land back here.
AtkObjectClass* classAboveOurs(AtkObject* obj) {
    GType t = G_OBJECT_TYPE(obj);
    while (t && !g_type_get_qdata(t, ourTypeQuark())) t = g_type_parent(t);
    return ATK_OBJECT_CLASS(t ? g_type_class_peek(g_type_parent(t)) : g_type_class_peek_parent(G_OBJECT_GET_CLASS(obj)));
}

AtkStateSet* refStateSet(AtkObject* obj) {
    auto* parent = classAboveOurs(obj);
    AtkStateSet* set = parent->ref_state_set(obj);
    GtkWidget* w = GTK_IS_ACCESSIBLE(obj) ? gtk_accessible_get_widget(GTK_ACCESSIBLE(obj)) : nullptr;
    if (!set) {
        // A toolkit accessible whose widget is gone may answer no set.
        set = atk_state_set_new();
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    }
    if (!w) return set;
    const int s = selectionOf(w);
    if (!(s & kOurs)) return set;
    atk_state_set_add_state(set, ATK_STATE_SELECTABLE);
    if (s & kSelected)
        atk_state_set_add_state(set, ATK_STATE_SELECTED);
    else
        atk_state_set_remove_state(set, ATK_STATE_SELECTED);
    if (s & kChecked) atk_state_set_add_state(set, ATK_STATE_CHECKED);
    return set;
}

void classInit(gpointer klass, gpointer) { ATK_OBJECT_CLASS(klass)->ref_state_set = refStateSet; }

GType derivedFrom(GType parent) {
    static std::map<GType, GType> made;  // UI thread only
    if (auto it = made.find(parent); it != made.end()) return it->second;
    GTypeQuery q;
    g_type_query(parent, &q);
    const std::string name = std::string("PlatformSelection") + g_type_name(parent);
    GType t = g_type_from_name(name.c_str());
    if (!t) {
        GTypeInfo info{};
        info.class_size = static_cast<guint16>(q.class_size);
        info.class_init = classInit;
        info.instance_size = static_cast<guint16>(q.instance_size);
        t = g_type_register_static(parent, name.c_str(), &info, GTypeFlags(0));
    }
    g_type_set_qdata(t, ourTypeQuark(), GINT_TO_POINTER(1));
    made[parent] = t;
    return t;
}

}  // namespace

void useSelectionAccessible(GtkWidget* widget, GType parentAccessible) {
    auto* klass = GTK_WIDGET_GET_CLASS(widget);
    const GType wanted = derivedFrom(parentAccessible);
    // Only a class of our own: changing a type gtkmm shares would change every button.
    if (!g_str_has_prefix(G_OBJECT_CLASS_NAME(klass), "gtkmm__CustomObject_")) return;
    // Once per class: a later layer may have given the class a type derived
    // from ours, which setting ours again would refuse.
    const GType widgetType = G_OBJECT_CLASS_TYPE(klass);
    if (!g_type_get_qdata(widgetType, givenTypeQuark())) {
        gtk_widget_class_set_accessible_type(klass, wanted);
        g_type_set_qdata(widgetType, givenTypeQuark(), GSIZE_TO_POINTER(wanted));
    }
    if (!selectionOf(widget)) g_object_set_qdata(G_OBJECT(widget), selectedQuark(), GINT_TO_POINTER(kOurs));
}

GType selectionAccessibleTypeOf(GType widgetType) {
    return GPOINTER_TO_SIZE(g_type_get_qdata(widgetType, givenTypeQuark()));
}

void setAccessibleSelected(GtkWidget* widget, bool selected, bool checkedToo) {
    const int before = selectionOf(widget);
    const int now = kOurs | (selected ? kSelected : 0) | (selected && checkedToo ? kChecked : 0);
    g_object_set_qdata(G_OBJECT(widget), selectedQuark(), GINT_TO_POINTER(now));
    if (before == now) return;
    AtkObject* obj = gtk_widget_get_accessible(widget);
    atk_object_notify_state_change(obj, ATK_STATE_SELECTED, selected);
    if (checkedToo) atk_object_notify_state_change(obj, ATK_STATE_CHECKED, selected);
}

}  // namespace platform
