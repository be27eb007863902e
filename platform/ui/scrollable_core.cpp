#include "platform/ui/scrollable_core.h"

#include <gtk/gtk.h>

#include <cmath>

namespace {

struct PlatformScrollableCore {
    GtkContainer parent;
    platform::ScrollableCore* core;
    GtkAdjustment* hadj;
    GtkScrollablePolicy hpolicy;
    GtkScrollablePolicy vpolicy;
};
struct PlatformScrollableCoreClass {
    GtkContainerClass parent_class;
};

enum { PROP_0, PROP_HADJUSTMENT, PROP_VADJUSTMENT, PROP_HSCROLL_POLICY, PROP_VSCROLL_POLICY };

GType platform_scrollable_core_get_type();
G_DEFINE_TYPE_WITH_CODE(PlatformScrollableCore, platform_scrollable_core, GTK_TYPE_CONTAINER,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_SCROLLABLE, nullptr))

PlatformScrollableCore* self(gpointer p) { return reinterpret_cast<PlatformScrollableCore*>(p); }
platform::ScrollableCore* core(gpointer p) { return self(p)->core; }

void setProperty(GObject* o, guint id, const GValue* v, GParamSpec* spec) {
    auto* s = self(o);
    switch (id) {
        case PROP_HADJUSTMENT: {
            auto* adj = GTK_ADJUSTMENT(g_value_get_object(v));
            if (adj) g_object_ref_sink(adj);
            if (s->hadj) g_object_unref(s->hadj);
            s->hadj = adj;
            break;
        }
        case PROP_VADJUSTMENT:
            if (s->core) s->core->setAdjustment(GTK_ADJUSTMENT(g_value_get_object(v)));
            break;
        case PROP_HSCROLL_POLICY: s->hpolicy = GtkScrollablePolicy(g_value_get_enum(v)); break;
        case PROP_VSCROLL_POLICY: s->vpolicy = GtkScrollablePolicy(g_value_get_enum(v)); break;
        default: G_OBJECT_WARN_INVALID_PROPERTY_ID(o, id, spec);
    }
}

void getProperty(GObject* o, guint id, GValue* v, GParamSpec* spec) {
    auto* s = self(o);
    switch (id) {
        case PROP_HADJUSTMENT: g_value_set_object(v, s->hadj); break;
        case PROP_VADJUSTMENT: g_value_set_object(v, s->core ? s->core->vadjustment() : nullptr); break;
        case PROP_HSCROLL_POLICY: g_value_set_enum(v, s->hpolicy); break;
        case PROP_VSCROLL_POLICY: g_value_set_enum(v, s->vpolicy); break;
        default: G_OBJECT_WARN_INVALID_PROPERTY_ID(o, id, spec);
    }
}

void finalize(GObject* o) {
    auto* s = self(o);
    if (s->hadj) g_object_unref(s->hadj);
    G_OBJECT_CLASS(platform_scrollable_core_parent_class)->finalize(o);
}

void destroy(GtkWidget* w) {
    GTK_WIDGET_CLASS(platform_scrollable_core_parent_class)->destroy(w);
    if (auto* c = core(w)) {
        self(w)->core = nullptr;
        c->onDestroyed();
    }
}

void sizeAllocate(GtkWidget* w, GtkAllocation* a) {
    gtk_widget_set_allocation(w, a);
    if (gtk_widget_get_realized(w))
        gdk_window_move_resize(gtk_widget_get_window(w), a->x, a->y, a->width, a->height);
    if (auto* c = core(w)) c->onAllocate(a->x, a->y, a->width, a->height);
}

void preferredWidth(GtkWidget* w, int* min, int* nat) {
    int v = core(w) ? core(w)->preferredWidth() : 0;
    *min = v;
    *nat = v;
}

void preferredHeight(GtkWidget* w, int* min, int* nat) {
    *nat = core(w) ? int(std::ceil(core(w)->preferredHeight())) : 0;
    *min = core(w) && core(w)->needsFullHeight() ? *nat : 0;
}

void preferredHeightForWidth(GtkWidget* w, int, int* min, int* nat) { preferredHeight(w, min, nat); }

GtkSizeRequestMode requestMode(GtkWidget*) { return GTK_SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void realize(GtkWidget* w) {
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
    attrs.event_mask = gtk_widget_get_events(w) | GDK_EXPOSURE_MASK | GDK_BUTTON_PRESS_MASK |
                       GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK;
    GdkWindow* window = gdk_window_new(gtk_widget_get_parent_window(w), &attrs, GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
    gtk_widget_set_window(w, window);
    gtk_widget_register_window(w, window);
    if (auto* c = core(w)) c->onRealize();
}

void unrealize(GtkWidget* w) {
    if (auto* c = core(w)) c->onUnrealize();
    GTK_WIDGET_CLASS(platform_scrollable_core_parent_class)->unrealize(w);
}

gboolean draw(GtkWidget* w, cairo_t* cr) {
    if (gtk_cairo_should_draw_window(cr, gtk_widget_get_window(w))) {
        GtkStyleContext* style = gtk_widget_get_style_context(w);
        gtk_render_background(style, cr, 0, 0, gtk_widget_get_allocated_width(w), gtk_widget_get_allocated_height(w));
    }
    if (auto* c = core(w); c && c->onDrawChildren(cr)) return FALSE;
    return GTK_WIDGET_CLASS(platform_scrollable_core_parent_class)->draw(w, cr);
}

void forall(GtkContainer* c, gboolean internals, GtkCallback cb, gpointer data) {
    if (auto* k = core(c)) k->onForall(internals, reinterpret_cast<void (*)(GtkWidget*, void*)>(cb), data);
}

void remove(GtkContainer* c, GtkWidget* child) {
    if (auto* k = core(c)) k->onRemove(child);
    else gtk_widget_unparent(child);
}

void add(GtkContainer*, GtkWidget*) { g_warning("items of a lazy container come from its source"); }

gboolean focus(GtkWidget* w, GtkDirectionType direction) {
    if (auto* c = core(w)) {
        switch (c->onFocus(int(direction))) {
            case platform::ScrollableCore::Focus::Moved: return TRUE;
            case platform::ScrollableCore::Focus::Left: return FALSE;
            case platform::ScrollableCore::Focus::Unhandled: break;
        }
    }
    return GTK_WIDGET_CLASS(platform_scrollable_core_parent_class)->focus(w, direction);
}

gboolean buttonPress(GtkWidget* w, GdkEventButton* e) {
    if (auto* c = core(w); c && e->window == gtk_widget_get_window(w)) return c->onButtonPress(e->x, e->y);
    return FALSE;
}

void platform_scrollable_core_class_init(PlatformScrollableCoreClass* klass) {
    auto* oc = G_OBJECT_CLASS(klass);
    oc->set_property = setProperty;
    oc->get_property = getProperty;
    oc->finalize = finalize;
    auto* wc = GTK_WIDGET_CLASS(klass);
    wc->destroy = destroy;
    wc->size_allocate = sizeAllocate;
    wc->get_preferred_width = preferredWidth;
    wc->get_preferred_height = preferredHeight;
    wc->get_preferred_height_for_width = preferredHeightForWidth;
    wc->get_request_mode = requestMode;
    wc->realize = realize;
    wc->unrealize = unrealize;
    wc->draw = draw;
    wc->focus = focus;
    wc->button_press_event = buttonPress;
    auto* cc = GTK_CONTAINER_CLASS(klass);
    cc->forall = forall;
    cc->remove = remove;
    cc->add = add;
    g_object_class_override_property(oc, PROP_HADJUSTMENT, "hadjustment");
    g_object_class_override_property(oc, PROP_VADJUSTMENT, "vadjustment");
    g_object_class_override_property(oc, PROP_HSCROLL_POLICY, "hscroll-policy");
    g_object_class_override_property(oc, PROP_VSCROLL_POLICY, "vscroll-policy");
    gtk_widget_class_set_css_name(wc, "list");
    gtk_widget_class_set_accessible_role(wc, ATK_ROLE_LIST);
}

void platform_scrollable_core_init(PlatformScrollableCore* s) {
    gtk_widget_set_has_window(GTK_WIDGET(s), TRUE);
    gtk_widget_set_can_focus(GTK_WIDGET(s), FALSE);
    s->hpolicy = GTK_SCROLL_MINIMUM;
    s->vpolicy = GTK_SCROLL_MINIMUM;
}

}  // namespace

namespace platform {

ScrollableCore::ScrollableCore() {
    auto* s = self(g_object_new(platform_scrollable_core_get_type(), nullptr));
    s->core = this;
    widget_ = GTK_WIDGET(s);
}

ScrollableCore::~ScrollableCore() {
    detachWidget();
    if (vadj_) {
        g_signal_handler_disconnect(vadj_, valueId_);
        g_object_unref(vadj_);
    }
}

void ScrollableCore::detachWidget() {
    if (widget_ && self(widget_)->core == this) self(widget_)->core = nullptr;
}

void ScrollableCore::setAdjustment(GtkAdjustment* adj) {
    if (adj && adj == vadj_) return;
    if (vadj_) {
        g_signal_handler_disconnect(vadj_, valueId_);
        g_object_unref(vadj_);
    }
    if (!adj) adj = gtk_adjustment_new(0, 0, 0, 0, 0, 0);
    vadj_ = GTK_ADJUSTMENT(g_object_ref_sink(adj));
    valueId_ = g_signal_connect_swapped(vadj_, "value-changed", G_CALLBACK(+[](ScrollableCore* c) {
                                            c->onValueChanged();
                                        }),
                                        this);
    onAdjustmentReplaced();
}

bool isInsideWidget(GtkWidget* w, GtkWidget* ancestor) {
    return w && (w == ancestor || gtk_widget_is_ancestor(w, ancestor));
}

}  // namespace platform
