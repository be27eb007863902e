#include "platform/ui/popover_accessibility.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

namespace platform {

namespace {

struct GuardedPopoverAccessible {
    GtkPopoverAccessible parent;
};

struct GuardedPopoverAccessibleClass {
    GtkPopoverAccessibleClass parent_class;
};

G_DEFINE_TYPE(GuardedPopoverAccessible, guarded_popover_accessible, GTK_TYPE_POPOVER_ACCESSIBLE)

AtkStateSet* guardedPopoverStates(AtkObject* accessible) {
    if (gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible)) == nullptr) {
        AtkStateSet* states = atk_state_set_new();
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    return ATK_OBJECT_CLASS(guarded_popover_accessible_parent_class)->ref_state_set(accessible);
}

void guarded_popover_accessible_class_init(GuardedPopoverAccessibleClass* klass) {
    ATK_OBJECT_CLASS(klass)->ref_state_set = guardedPopoverStates;
}

void guarded_popover_accessible_init(GuardedPopoverAccessible*) {}

}  // namespace

void guardPopoverAccessibles() {
    static bool done = false;
    if (done) return;
    done = true;
    // The class stays referenced: the type keeps the accessible it was given.
    auto* popoverClass = static_cast<GtkWidgetClass*>(g_type_class_ref(GTK_TYPE_POPOVER));
    gtk_widget_class_set_accessible_type(popoverClass, guarded_popover_accessible_get_type());
}

}  // namespace platform
