#include "app/widgets/quorvane/accessibility.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/selection_accessible.h"

namespace quorvane::a11y {

namespace {

struct Extra {
    bool selectable = false;
    bool selected = false;
    bool live = false;
    bool expandable = false;
    bool expanded = false;
    bool checkable = false;
    bool checked = false;
    bool merged = false;
    gulong mapHandler = 0;
    // The name given instead of an icon's glyph, kept for the caller.
    std::string glyphFallback;
    // What the accessible "click" does, for a control that is no button.
    std::function<void()> click;
};

GQuark extraQuark() {
    static GQuark q = g_quark_from_static_string("quorvane-a11y-extra");
    return q;
}

Extra* extraOf(GtkWidget* w, bool create) {
    auto* e = static_cast<Extra*>(g_object_get_qdata(G_OBJECT(w), extraQuark()));
    if (!e && create) {
        e = new Extra();
        g_object_set_qdata_full(G_OBJECT(w), extraQuark(), e, [](gpointer p) { delete static_cast<Extra*>(p); });
    }
    return e;
}

GtkWidget* widgetOf(AtkObject* obj) {
    return GTK_IS_ACCESSIBLE(obj) ? gtk_accessible_get_widget(GTK_ACCESSIBLE(obj)) : nullptr;
}

AtkObjectClass* parentClassOf(AtkObject* obj) {
    return ATK_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(obj)));
}

// What a node whose widget is gone reports. Some toolkit accessibles (an
// entry's) answer no set at all then, which assistive technology walking
// its cache of nodes takes as a fault on every walk.
AtkStateSet* defunctStateSet() {
    AtkStateSet* set = atk_state_set_new();
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
}

AtkStateSet* refStateSet(AtkObject* obj) {
    // Some toolkit accessibles (a popover's) read their widget unchecked.
    if (GTK_IS_ACCESSIBLE(obj) && !widgetOf(obj)) return defunctStateSet();
    AtkStateSet* set = parentClassOf(obj)->ref_state_set(obj);
    if (!set) return defunctStateSet();
    if (GtkWidget* w = widgetOf(obj)) {
        if (const Extra* e = extraOf(w, false)) {
            if (e->selectable) {
                atk_state_set_add_state(set, ATK_STATE_SELECTABLE);
                if (e->selected) atk_state_set_add_state(set, ATK_STATE_SELECTED);
            } else {
                atk_state_set_remove_state(set, ATK_STATE_SELECTABLE);
                atk_state_set_remove_state(set, ATK_STATE_SELECTED);
            }
            if (e->checkable) {
                atk_state_set_add_state(set, ATK_STATE_CHECKABLE);
                if (e->checked)
                    atk_state_set_add_state(set, ATK_STATE_CHECKED);
                else
                    atk_state_set_remove_state(set, ATK_STATE_CHECKED);
            }
            if (e->expandable) {
                atk_state_set_add_state(set, ATK_STATE_EXPANDABLE);
                if (e->expanded)
                    atk_state_set_add_state(set, ATK_STATE_EXPANDED);
                else
                    atk_state_set_remove_state(set, ATK_STATE_EXPANDED);
            }
        }
    }
    return set;
}

AtkAttributeSet* addAttribute(AtkAttributeSet* set, const char* name, const char* value) {
    auto* at = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    at->name = g_strdup(name);
    at->value = g_strdup(value);
    return g_slist_append(set, at);
}

AtkAttributeSet* getAttributes(AtkObject* obj) {
    AtkObjectClass* parent = parentClassOf(obj);
    AtkAttributeSet* set = parent->get_attributes ? parent->get_attributes(obj) : nullptr;
    if (GtkWidget* w = widgetOf(obj)) {
        if (const Extra* e = extraOf(w, false); e && e->live) {
            set = addAttribute(set, "live", "polite");
            set = addAttribute(set, "container-live", "polite");
        }
    }
    return set;
}

// The controls under `w`, in order; a control's own insides are its business.
void collectControls(GtkWidget* w, std::vector<GtkWidget*>& out) {
    if (!GTK_IS_CONTAINER(w)) return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* l = children; l; l = l->next) {
        auto* child = GTK_WIDGET(l->data);
        if (!gtk_widget_get_visible(child)) continue;
        if (GTK_IS_BUTTON(child) || GTK_IS_PROGRESS_BAR(child))
            out.push_back(child);
        else
            collectControls(child, out);
    }
    g_list_free(children);
}

const Extra* mergedExtra(AtkObject* obj) {
    GtkWidget* w = widgetOf(obj);
    const Extra* e = w ? extraOf(w, false) : nullptr;
    return e && e->merged ? e : nullptr;
}

gint nChildren(AtkObject* obj) {
    if (!mergedExtra(obj)) {
        AtkObjectClass* parent = parentClassOf(obj);
        return parent->get_n_children ? parent->get_n_children(obj) : 0;
    }
    std::vector<GtkWidget*> controls;
    collectControls(widgetOf(obj), controls);
    return static_cast<gint>(controls.size());
}

AtkObject* refChild(AtkObject* obj, gint i) {
    if (!mergedExtra(obj)) {
        AtkObjectClass* parent = parentClassOf(obj);
        return parent->ref_child ? parent->ref_child(obj, i) : nullptr;
    }
    std::vector<GtkWidget*> controls;
    collectControls(widgetOf(obj), controls);
    if (i < 0 || static_cast<std::size_t>(i) >= controls.size()) return nullptr;
    AtkObject* child = gtk_widget_get_accessible(controls[static_cast<std::size_t>(i)]);
    // Its parent is the merged node, so the tree reads the same both ways.
    if (atk_object_get_parent(child) != obj) atk_object_set_parent(child, obj);
    return ATK_OBJECT(g_object_ref(child));
}

GQuark iconQuark() {
    static GQuark q = g_quark_from_static_string("quorvane-a11y-icon-glyph");
    return q;
}

// Whether a label under `w` that draws an icon's glyph shows `text`.
bool drawsGlyph(GtkWidget* w, const char* text) {
    if (GTK_IS_LABEL(w))
        return g_object_get_qdata(G_OBJECT(w), iconQuark()) && g_strcmp0(gtk_label_get_text(GTK_LABEL(w)), text) == 0;
    if (!GTK_IS_CONTAINER(w)) return false;
    GList* children = gtk_container_get_children(GTK_CONTAINER(w));
    bool found = false;
    for (GList* l = children; l && !found; l = l->next) found = drawsGlyph(GTK_WIDGET(l->data), text);
    g_list_free(children);
    return found;
}

// The text of the first label under `w` that draws words, not a glyph.
const char* firstWordsLabel(GtkWidget* w) {
    if (GTK_IS_LABEL(w)) {
        const char* text = gtk_label_get_text(GTK_LABEL(w));
        return !g_object_get_qdata(G_OBJECT(w), iconQuark()) && text && *text ? text : nullptr;
    }
    if (!GTK_IS_CONTAINER(w)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(w));
    const char* found = nullptr;
    for (GList* l = children; l && !found; l = l->next) found = firstWordsLabel(GTK_WIDGET(l->data));
    g_list_free(children);
    return found;
}

// A control named after the text inside it (a button) is never read as
// the glyph an icon font draws: the words beside the icon, else its
// tooltip, say what it does.
const gchar* getName(AtkObject* obj) {
    AtkObjectClass* parent = parentClassOf(obj);
    const gchar* name = parent->get_name ? parent->get_name(obj) : nullptr;
    GtkWidget* w = widgetOf(obj);
    if (!name || !*name || !w || !GTK_IS_CONTAINER(w) || !drawsGlyph(w, name)) return name;
    Extra* e = extraOf(w, true);
    if (const char* words = firstWordsLabel(w)) {
        e->glyphFallback = words;
    } else {
        gchar* tip = gtk_widget_get_tooltip_text(w);
        e->glyphFallback = tip ? tip : "";
        g_free(tip);
    }
    return e->glyphFallback.c_str();
}

void classInit(gpointer klass, gpointer) {
    auto* ac = ATK_OBJECT_CLASS(klass);
    ac->get_name = getName;
    ac->ref_state_set = refStateSet;
    ac->get_attributes = getAttributes;
    ac->get_n_children = nChildren;
    ac->ref_child = refChild;
}

const Extra* clickExtra(AtkAction* action) {
    GtkWidget* w = widgetOf(ATK_OBJECT(action));
    const Extra* e = w ? extraOf(w, false) : nullptr;
    return e && e->click ? e : nullptr;
}

gint nActions(AtkAction* action) { return clickExtra(action) ? 1 : 0; }

gboolean doAction(AtkAction* action, gint i) {
    const Extra* e = clickExtra(action);
    if (!e || i != 0) return FALSE;
    // After the call: the action may rebuild what asked.
    auto click = e->click;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(click)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    return TRUE;
}

const gchar* actionName(AtkAction* action, gint i) { return clickExtra(action) && i == 0 ? "click" : nullptr; }

void actionInit(gpointer iface, gpointer) {
    auto* a = static_cast<AtkActionIface*>(iface);
    a->get_n_actions = nActions;
    a->do_action = doAction;
    a->get_name = actionName;
}

// Our subclass of a widget's accessible type, made once per type.
GType derivedType(GType parent) {
    static std::mutex m;
    static std::map<GType, GType> made;
    std::lock_guard lock(m);
    if (auto it = made.find(parent); it != made.end()) return it->second;
    GTypeQuery q;
    g_type_query(parent, &q);
    GTypeInfo info{};
    info.class_size = static_cast<guint16>(q.class_size);
    info.class_init = classInit;
    info.instance_size = static_cast<guint16>(q.instance_size);
    const std::string name = std::string("Quorvane") + g_type_name(parent);
    GType t = g_type_from_name(name.c_str());
    if (!t) {
        t = g_type_register_static(parent, name.c_str(), &info, static_cast<GTypeFlags>(0));
        // A control that is no button can still be clicked by assistive
        // technology (setClickAction).
        if (!g_type_is_a(parent, ATK_TYPE_ACTION)) {
            const GInterfaceInfo action{actionInit, nullptr, nullptr};
            g_type_add_interface_static(t, ATK_TYPE_ACTION, &action);
        }
    }
    made[parent] = t;
    made[t] = t;
    return t;
}

// Giving a class its accessible type forgets the role the toolkit gave it
// (a switch would be announced as "unknown"): the role comes back. A box's
// filler stays forgotten: a box that is named is a panel.
void keepRole(GtkWidgetClass* klass, AtkRole role) {
    if (role == ATK_ROLE_INVALID || role == ATK_ROLE_UNKNOWN || role == ATK_ROLE_FILLER) return;
    gtk_widget_class_set_accessible_role(klass, role);
}

// Makes sure the widget's accessible is one of ours, so extra states and
// attributes are reported. Applies to the widget's class.
void ensureOurAccessible(GtkWidget* w) {
    static GQuark classDone = g_quark_from_static_string("quorvane-a11y-class");
    GType type = G_OBJECT_TYPE(w);
    if (g_type_get_qdata(type, classDone)) return;
    // The accessible type the class uses now: ask a throw-away instance of
    // the nearest GTK type (our C++ widgets share the GTK type's accessible).
    GType probeType = type;
    // A selection control's class already has an accessible of its own, which
    // ours must derive from.
    GType current = platform::selectionAccessibleTypeOf(type);
    AtkRole role = ATK_ROLE_INVALID;
    while (probeType && !current) {
        const char* name = g_type_name(probeType);
        const bool ours = name && std::string(name).rfind("gtkmm__", 0) == 0;
        if (probeType == GTK_TYPE_WIDGET) {
            current = GTK_TYPE_WIDGET_ACCESSIBLE;
        } else if (probeType == GTK_TYPE_CONTAINER || probeType == GTK_TYPE_BIN) {
            current = GTK_TYPE_CONTAINER_ACCESSIBLE;
        } else if (!ours && !G_TYPE_IS_ABSTRACT(probeType)) {
            GtkWidget* probe = GTK_WIDGET(g_object_new(probeType, nullptr));
            g_object_ref_sink(probe);
            AtkObject* accessible = gtk_widget_get_accessible(probe);
            current = G_OBJECT_TYPE(accessible);
            role = atk_object_get_role(accessible);
            gtk_widget_destroy(probe);
            g_object_unref(probe);
        } else {
            probeType = g_type_parent(probeType);
        }
    }
    if (!current) return;
    GtkWidgetClass* klass = GTK_WIDGET_CLASS(G_OBJECT_GET_CLASS(w));
    gtk_widget_class_set_accessible_type(klass, derivedType(current));
    keepRole(klass, role);
    g_type_set_qdata(type, classDone, GINT_TO_POINTER(1));
}

// Our accessible for `type` and the gtkmm class made over it, whichever
// exist now; a gtkmm class made later takes the toolkit class's.
void guardType(GType type, const char* gtkmmName) {
    GtkWidget* probe = GTK_WIDGET(g_object_new(type, nullptr));
    g_object_ref_sink(probe);
    AtkObject* accessible = gtk_widget_get_accessible(probe);
    const GType current = G_OBJECT_TYPE(accessible);
    const AtkRole role = atk_object_get_role(accessible);
    gtk_widget_destroy(probe);
    g_object_unref(probe);
    const GType ours = derivedType(current);
    GtkWidgetClass* klass = GTK_WIDGET_CLASS(g_type_class_ref(type));
    gtk_widget_class_set_accessible_type(klass, ours);
    keepRole(klass, role);
    if (GType wrapped = g_type_from_name(gtkmmName)) {
        GtkWidgetClass* wrappedClass = GTK_WIDGET_CLASS(g_type_class_ref(wrapped));
        gtk_widget_class_set_accessible_type(wrappedClass, ours);
        keepRole(wrappedClass, role);
    }
}

AtkObject* atkOf(Gtk::Widget& w) {
    ensureOurAccessible(w.gobj());
    return gtk_widget_get_accessible(w.gobj());
}

}  // namespace

namespace {

// Many toolkit accessibles (a label's, a button's, an entry's) answer no
// state set at all once their widget is gone. Each such class's own answer
// is wrapped by a function of its own, so that chaining up to a parent's
// wrapped answer still reaches the parent's, never the child's again.
using StateSetAnswer = AtkStateSet* (*)(AtkObject*);
constexpr std::size_t kMostWrappedClasses = 192;
std::array<StateSetAnswer, kMostWrappedClasses> wrappedAnswers{};

template <std::size_t N>
AtkStateSet* answerEvenWhenDefunct(AtkObject* obj) {
    AtkStateSet* set = wrappedAnswers[N](obj);
    return set ? set : defunctStateSet();
}

template <std::size_t... N>
constexpr std::array<StateSetAnswer, sizeof...(N)> makeWrappers(std::index_sequence<N...>) {
    return {&answerEvenWhenDefunct<N>...};
}
constexpr auto kWrappers = makeWrappers(std::make_index_sequence<kMostWrappedClasses>{});

void wrapStateSets(GType type, std::size_t& used) {
    auto* klass = ATK_OBJECT_CLASS(g_type_class_ref(type));
    const StateSetAnswer answer = klass->ref_state_set;
    const bool wrapped = std::find(kWrappers.begin(), kWrappers.end(), answer) != kWrappers.end();
    if (answer && !wrapped && answer != refStateSet && used < kMostWrappedClasses) {
        wrappedAnswers[used] = answer;
        klass->ref_state_set = kWrappers[used++];
    }
    guint count = 0;
    GType* children = g_type_children(type, &count);
    for (guint i = 0; i < count; ++i) wrapStateSets(children[i], used);
    g_free(children);
}

void wrapToolkitStateSets() {
    // Registered first, so that the walk below finds each class, even one no
    // widget has used yet (a class made later copies its parent's wrapped
    // answer, unless it answers itself and then it was registered here).
    const GType known[] = {
        GTK_TYPE_LABEL_ACCESSIBLE,          GTK_TYPE_BUTTON_ACCESSIBLE,       GTK_TYPE_TOGGLE_BUTTON_ACCESSIBLE,
        GTK_TYPE_RADIO_BUTTON_ACCESSIBLE,   GTK_TYPE_LINK_BUTTON_ACCESSIBLE,  GTK_TYPE_LOCK_BUTTON_ACCESSIBLE,
        GTK_TYPE_MENU_BUTTON_ACCESSIBLE,    GTK_TYPE_SCALE_BUTTON_ACCESSIBLE, GTK_TYPE_MENU_ITEM_ACCESSIBLE,
        GTK_TYPE_CHECK_MENU_ITEM_ACCESSIBLE, GTK_TYPE_RADIO_MENU_ITEM_ACCESSIBLE, GTK_TYPE_ENTRY_ACCESSIBLE,
        GTK_TYPE_SPIN_BUTTON_ACCESSIBLE,    GTK_TYPE_EXPANDER_ACCESSIBLE,     GTK_TYPE_TEXT_VIEW_ACCESSIBLE,
        GTK_TYPE_COMBO_BOX_ACCESSIBLE,      GTK_TYPE_SWITCH_ACCESSIBLE,       GTK_TYPE_IMAGE_ACCESSIBLE,
        GTK_TYPE_NOTEBOOK_PAGE_ACCESSIBLE,  GTK_TYPE_LIST_BOX_ROW_ACCESSIBLE, GTK_TYPE_FLOW_BOX_CHILD_ACCESSIBLE,
        GTK_TYPE_SCALE_ACCESSIBLE,          GTK_TYPE_PROGRESS_BAR_ACCESSIBLE, GTK_TYPE_LEVEL_BAR_ACCESSIBLE,
        GTK_TYPE_WINDOW_ACCESSIBLE,         GTK_TYPE_CELL_ACCESSIBLE,
    };
    for (GType type : known) g_type_class_unref(g_type_class_ref(type));
    std::size_t used = 0;
    wrapStateSets(GTK_TYPE_ACCESSIBLE, used);
}

}  // namespace

void guardReleasedNodes() {
    static const bool done = [] {
        guardType(GTK_TYPE_POPOVER, "gtkmm__GtkPopover");
        guardType(GTK_TYPE_TEXT_VIEW, "gtkmm__GtkTextView");
        // A spin button's class gives it an accessible of its own, which must
        // derive from the entry's as the toolkit made it: made after the
        // entry's was replaced, the class would refuse it and the spin button
        // would lose its value.
        guardType(GTK_TYPE_SPIN_BUTTON, "gtkmm__GtkSpinButton");
        guardType(GTK_TYPE_ENTRY, "gtkmm__GtkEntry");
        wrapToolkitStateSets();
        return true;
    }();
    (void)done;
}

void nameEntryIcon(Gtk::Widget& entry, const std::string& name) {
    if (!GTK_IS_ENTRY(entry.gobj())) return;
    // The toolkit names an entry's icon by its icon name; the icons are the
    // entry's only accessible children, the primary first.
    AtkObject* acc = gtk_widget_get_accessible(entry.gobj());
    if (atk_object_get_n_accessible_children(acc) < 1) return;
    if (AtkObject* icon = atk_object_ref_accessible_child(acc, 0)) {
        atk_object_set_name(icon, name.c_str());
        g_object_unref(icon);
    }
}

void markIconGlyph(Gtk::Widget& widget) {
    g_object_set_qdata(G_OBJECT(widget.gobj()), iconQuark(), GINT_TO_POINTER(1));
    exclude(widget);
}

void setClickAction(Gtk::Widget& widget, std::function<void()> click) {
    GtkWidget* w = widget.gobj();
    Extra* e = extraOf(w, true);
    ensureOurAccessible(w);
    e->click = std::move(click);
}

void setRole(Gtk::Widget& widget, AtkRole role) { atk_object_set_role(atkOf(widget), role); }

void setName(Gtk::Widget& widget, const std::string& name) { atk_object_set_name(atkOf(widget), name.c_str()); }

namespace {
void nameToggleButtonsIn(GtkWidget* widget, const std::string& name) {
    if (!GTK_IS_CONTAINER(widget)) return;
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
            const std::string& n = *static_cast<const std::string*>(data);
            if (GTK_IS_TOGGLE_BUTTON(child)) atk_object_set_name(gtk_widget_get_accessible(child), n.c_str());
            nameToggleButtonsIn(child, n);
        },
        const_cast<std::string*>(&name));
}
}  // namespace

void nameDropDown(Gtk::Widget& dropDown, const std::string& name) {
    setName(dropDown, name);
    nameToggleButtonsIn(dropDown.gobj(), name);
}

void setDescription(Gtk::Widget& widget, const std::string& d) { atk_object_set_description(atkOf(widget), d.c_str()); }

void setKey(Gtk::Widget& widget, const std::string& key) {
    widget.set_name(key);
    atk_object_set_accessible_id(atkOf(widget), key.c_str());
}

void exclude(Gtk::Widget& widget) {
    AtkObject* obj = atkOf(widget);
    atk_object_set_role(obj, ATK_ROLE_REDUNDANT_OBJECT);
    atk_object_set_name(obj, "");
}

void merge(Gtk::Widget& widget, const std::string& name) {
    GtkWidget* w = widget.gobj();
    Extra* e = extraOf(w, true);
    ensureOurAccessible(w);
    e->merged = true;
    atk_object_set_name(atkOf(widget), name.c_str());
}

void setSelection(Gtk::Widget& widget, bool selectable, bool selected) {
    GtkWidget* w = widget.gobj();
    Extra* e = extraOf(w, true);
    ensureOurAccessible(w);
    e->selectable = selectable;
    e->selected = selectable && selected;
    atk_object_notify_state_change(atkOf(widget), ATK_STATE_SELECTED, e->selected);
}

void setExpanded(Gtk::Widget& widget, bool expanded) {
    GtkWidget* w = widget.gobj();
    Extra* e = extraOf(w, true);
    ensureOurAccessible(w);
    e->expandable = true;
    e->expanded = expanded;
    atk_object_notify_state_change(atkOf(widget), ATK_STATE_EXPANDED, expanded);
}

void setChecked(Gtk::Widget& widget, bool checked) {
    GtkWidget* w = widget.gobj();
    Extra* e = extraOf(w, true);
    ensureOurAccessible(w);
    e->checkable = true;
    e->checked = checked;
    atk_object_notify_state_change(atkOf(widget), ATK_STATE_CHECKED, checked);
}

void setLiveRegion(Gtk::Widget& widget, bool live) {
    GtkWidget* w = widget.gobj();
    Extra* e = extraOf(w, true);
    ensureOurAccessible(w);
    e->live = live;
    if (live && !e->mapHandler) {
        e->mapHandler = g_signal_connect(w, "map", G_CALLBACK(+[](GtkWidget* self, gpointer) {
                                             // Assistive technology reads a live region that appears.
                                             AtkObject* obj = gtk_widget_get_accessible(self);
                                             atk_object_notify_state_change(obj, ATK_STATE_SHOWING, TRUE);
                                             g_signal_emit_by_name(obj, "visible-data-changed");
                                         }),
                                         nullptr);
    }
}

void announce(Gtk::Widget& widget, const std::string& text) {
    if (text.empty()) return;
    AtkObject* obj = atkOf(widget);
    atk_object_set_name(obj, text.c_str());
    g_signal_emit_by_name(obj, "visible-data-changed");
}

}  // namespace quorvane::a11y
